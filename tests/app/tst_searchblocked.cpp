// The window when the search engine stops a search with its check for a
// human: pages come from a server on 127.0.0.1 that the page loader reaches
// as its HTTP proxy; links that would open are recorded instead.
#include "MainFrm.h"
#include "SarnivoApplication.h"
#include "TestData.h"
#include "TestHttpServer.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::TestHttpServer;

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
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TestHttpServer> m_server;
    std::unique_ptr<TFrmMain> m_frm;
    QList<QUrl> m_opened;
};

void TestSearchBlocked::init()
{
    // No Config.ini of ours in the way, and none left behind.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    QVERIFY(QDir::setCurrent(m_dir->path()));
    m_server = std::make_unique<TestHttpServer>();
    qputenv("http_proxy", m_server->url().toEncoded());
    qunsetenv("no_proxy");
    qunsetenv("NO_PROXY");
    m_opened.clear();

    m_frm = std::make_unique<TFrmMain>();
    m_frm->SetLinkOpener([this](const QUrl& url) { m_opened.append(url); });
    m_frm->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_frm.get()));
}

void TestSearchBlocked::cleanup()
{
    m_frm.reset();
    m_server.reset();
    QDir::setCurrent(QDir::tempPath());
    m_dir.reset();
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

    // Rows of an earlier search stand in the table.
    m_frm->Table().AppendResultTitle(u"earlier"_s);
    m_frm->Table().ShowFoundCount(1);
    m_server->setHandler([&](const HttpRequest& request, HttpResponse& out) {
        if (!redirect.isEmpty() && request.target == kSearchAddress)
            out = HttpResponse::redirect(302, redirect);
        else
            out = HttpResponse::html(page, "text/html; charset=utf-8");
    });
    auto* keywordBox = m_frm->findChild<QLineEdit*>(u"edKeyword"_s);
    auto* found = m_frm->findChild<QLabel*>(u"stabarPanel0"_s);
    auto* state = m_frm->findChild<QLabel*>(u"stabarPanel2"_s);
    QVERIFY(keywordBox && found && state);

    QTest::keyClicks(keywordBox, u"win7"_s);
    QTest::keyClick(keywordBox, Qt::Key_Return);
    QTRY_VERIFY(!m_frm->Loader().Busy());
    QCOMPARE(m_server->requests().first().target, kSearchAddress);

    if (blocked) {
        QTRY_COMPARE(state->text(),
                     u"百度安全验证：搜索被拦截，请稍后再试，或双击此处在浏览器中打开"_s);
        QCOMPARE(state->toolTip(), state->text());
        QCOMPARE(found->text(), u"找到 0 条结果"_s);
        QCOMPARE(m_frm->Table().RowCount(), 1);
    } else {
        QTRY_COMPARE(found->text(), u"找到 9 条结果"_s);
        QCOMPARE(state->text(), QString());
    }

    // Only a left double-click opens, and only the stopped search.
    QTest::mouseDClick(state, Qt::RightButton);
    QCOMPARE(m_opened, QList<QUrl>());
    QTest::mouseDClick(state, Qt::LeftButton);
    QCOMPARE(m_opened, blocked ? QList<QUrl>{QUrl::fromEncoded(kSearchAddress)} : QList<QUrl>());
}

int main(int argc, char** argv)
{
    SarnivoApplication app(argc, argv);
    TestSearchBlocked test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_searchblocked.moc"
