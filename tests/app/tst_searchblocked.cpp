// The window when the search engine stops a search with its check for a
// human: pages come from a server on 127.0.0.1 that the page loader reaches
// as its HTTP proxy; links that would open are recorded instead.
#include "MainWindow.h"
#include "SarnivoApplication.h"
#include "TestData.h"
#include "TestHttpServer.h"
#include "WindowFixture.h"
#include "results/ResultsModel.h"
#include "search/Search.h"
#include "settings/ConfigFile.h"
#include "settings/IniFile.h"

#include <QAbstractItemView>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::TestHttpServer;
using sarnivo::test::WindowFixture;

using sarnivo::test::ReadTestData;

namespace {

const QByteArray kSearchAddress =
    "http://www.baidu.com/s?word=win7+site:pan.baidu.com&rn=100&lm=0&ct=0";

} // namespace

class TestSearchBlocked : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void checkPage_saysSoAndItsPanelOpensTheSearch_data();
    void checkPage_saysSoAndItsPanelOpensTheSearch();

private:
    WindowFixture m_fixture;
    std::unique_ptr<TestHttpServer> m_server;
};

void TestSearchBlocked::init()
{
    // No Config.ini of ours in the way, and none left behind.
    m_fixture.enterFreshFolder();
    m_server = std::make_unique<TestHttpServer>();
    qputenv("http_proxy", m_server->url().toEncoded());
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    // Baidu alone: no other engine takes the search over.
    QVERIFY(IniFile(ConfigFilePath()).setValue(u"Engines"_s, u"Order"_s, u"baidu"_s));
    WindowFixture::askBaiduOverHttp();
    m_fixture.createWindow();
}

void TestSearchBlocked::cleanup()
{
    m_fixture.leave();
    m_server.reset();
}

void TestSearchBlocked::checkPage_saysSoAndItsPanelOpensTheSearch_data()
{
    QTest::addColumn<QByteArray>("redirect"); // where the search address sends the loader
    QTest::addColumn<QByteArray>("page");     // what the last address serves
    QTest::addColumn<bool>("blocked");

    const QByteArray checkPage = ReadTestData("baidu-security-verify-2020-06.html");
    QTest::newRow("the check page") << QByteArray() << checkPage << true;
    QTest::newRow("redirect to the verification host")
        << "http://wappass.baidu.com/static/captcha/tuxing.html?ak=1&backurl=x"_ba
        << "<html><body></body></html>"_ba << true;
    QTest::newRow("a results page")
        << QByteArray() << ReadTestData("baidu-serp-2022-12-wd-worldcup.html") << false;
}

void TestSearchBlocked::checkPage_saysSoAndItsPanelOpensTheSearch()
{
    QFETCH(QByteArray, redirect);
    QFETCH(QByteArray, page);
    QFETCH(bool, blocked);

    // The list's row from before the search must go.
    auto* list = m_fixture.child<QAbstractItemView>(u"resultsView"_s);
    QCOMPARE(list->model()->rowCount(), 1);
    m_server->setHandler([&](const HttpRequest& request, HttpResponse& out) {
        if (!redirect.isEmpty() && request.target == kSearchAddress)
            out = HttpResponse::redirect(302, redirect);
        else
            out = HttpResponse::html(page, "text/html; charset=utf-8");
    });
    auto* keywordBox = m_fixture.child<QLineEdit>(u"keywordEdit"_s);
    auto* found = m_fixture.child<QLabel>(u"foundLabel"_s);
    auto* state = m_fixture.child<QLabel>(u"stateLabel"_s);
    QVERIFY(keywordBox && found && state);

    QTest::keyClicks(keywordBox, u"win7"_s);
    QTest::keyClick(keywordBox, Qt::Key_Return);
    QTRY_VERIFY(!m_fixture.child<Search>(u"search"_s)->isRunning());
    QCOMPARE(m_server->requests().first().target, kSearchAddress);

    if (blocked) {
        QTRY_COMPARE(state->text(),
                     u"百度安全验证：搜索被拦截，请稍后再试，或双击此处在浏览器中打开"_s);
        QCOMPARE(state->toolTip(), state->text());
        QCOMPARE(found->text(), u"找到 0 条结果"_s);
        QCOMPARE(list->model()->rowCount(), 0);
    } else {
        QTRY_COMPARE(found->text(), u"找到 9 条结果"_s);
        QCOMPARE(state->text(), u"来自 百度"_s);
    }

    // Only a left double-click opens, and only the stopped search.
    QTest::mouseDClick(state, Qt::RightButton);
    QCOMPARE(m_fixture.opened, QList<QUrl>());
    QTest::mouseDClick(state, Qt::LeftButton);
    QCOMPARE(m_fixture.opened,
             blocked ? QList<QUrl>{QUrl::fromEncoded(kSearchAddress)} : QList<QUrl>());
}

int main(int argc, char** argv)
{
    SarnivoApplication app(argc, argv);
    TestSearchBlocked test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_searchblocked.moc"
