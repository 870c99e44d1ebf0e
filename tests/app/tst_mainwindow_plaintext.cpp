// Text from pages and from sources.json reaches the window's tooltips as
// the characters it holds: markup in a result's link, its destination or a
// rule file's url is shown, never laid out (an <img> there would make the
// window read a file or paint a 30,000-pixel picture on hover).
#include "MainWindow.h"
#include "RenderedText.h"
#include "ResultsView.h"
#include "SarnivoApplication.h"
#include "TestHttpServer.h"
#include "WindowFixture.h"
#include "results/ResultsModel.h"
#include "search/Search.h"
#include "settings/ConfigFile.h"
#include "settings/IniFile.h"
#include "sources/SourcesFile.h"

#include <QDir>
#include <QFile>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::RenderedText;
using sarnivo::test::TestHttpServer;
using sarnivo::test::WindowFixture;

namespace {

// A web search result page: a row whose link holds an image of a FIFO, and
// one whose destination holds a heading.
QByteArray baiduPage()
{
    // The markup is written as entities inside attributes, so the parsed link reads "<img
    // src=...>"; the first row carries it in data-tools and href, the second in its mu attribute.
    return "<html><body>\n"
           "<div class=\"result\" data-tools='{\"title\":\"Fifo row\",\"url\":"
           "\"http://www.baidu.com/link?url=&lt;img src=file:///some/fifo&gt;\"}'>"
           "<a href=\"http://www.baidu.com/link?url=&lt;img src=file:///some/fifo&gt;\">"
           "Fifo row</a></div>\n"
           "<div class=\"result\" mu=\"https://example.org/&lt;h1&gt;big&lt;/h1&gt;\" "
           "data-tools='{\"title\":\"Heading row\",\"url\":\"http://www.baidu.com/link?url=r2\"}'>"
           "<a href=\"http://www.baidu.com/link?url=r2\">Heading row</a></div>\n"
           "</body></html>";
}

// A list site's page whose magnet link holds a huge image.
QByteArray listPage()
{
    // The magnet href decodes to a link holding "<img width=30000 height=30000 src=x>".
    return "<html><body><table><tr class=\"row\"><td><a href=\"/t/1\">Film</a></td>"
           "<td><a href=\"magnet:?xt=urn:btih:&lt;img width=30000 height=30000 src=x&gt;\">m</a>"
           "</td></tr></table></body></html>";
}

// Truncate replaces any sources.json already in the folder, which init makes fresh for each test.
void writeSources(const QString& json)
{
    QFile file(QDir::current().filePath(SourcesFileName()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(json.toUtf8()) > 0);
}

} // namespace

// Each test writes sources.json and only then creates the window, and the state panel is expected
// to show the file's faults as soon as the window exists.
class TestMainWindowPlainText : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void rowTooltips_showWhereTheRowLeadsAsWritten_data();
    void rowTooltips_showWhereTheRowLeadsAsWritten();
    void statePanel_showsFaultyEntriesAsWritten();

private:
    template <typename T>
    T* child(const QString& name) const
    {
        return m_fixture.child<T>(name);
    }
    ResultsView* view() const { return child<ResultsView>(u"resultsView"_s); }

    WindowFixture m_fixture;
    std::unique_ptr<TestHttpServer> m_server; // the engine's pages, through the proxy
    std::unique_ptr<TestHttpServer> m_list;
};

// Enters the fresh folder first so that the config file and sources.json land there, and starts
// the servers before the proxy variables, since the proxy address needs m_server's port.
void TestMainWindowPlainText::init()
{
    m_fixture.enterFreshFolder();
    m_server = std::make_unique<TestHttpServer>([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(baiduPage(), "text/html; charset=utf-8");
    });
    m_list = std::make_unique<TestHttpServer>([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(listPage(), "text/html; charset=utf-8");
    });
    // Requests for the engine's pages go to m_server through the proxy, so the engine always
    // answers with baiduPage.
    qputenv("http_proxy", m_server->url().toEncoded());
    qputenv("no_proxy", "127.0.0.1");
    QVERIFY(IniFile(ConfigFilePath()).setValue(u"Main"_s, u"CheckShareLinks"_s, u"0"_s));
    m_fixture.askBaiduOverHttp();
}

void TestMainWindowPlainText::cleanup()
{
    // Hides any tooltip shown by a previous row, so QToolTip::text() cannot match one left over.
    QToolTip::hideText();
    m_fixture.leave();
    m_server.reset();
    m_list.reset();
}

void TestMainWindowPlainText::rowTooltips_showWhereTheRowLeadsAsWritten_data()
{
    QTest::addColumn<int>("source"); // 0: a site source, 20: the added list source
    QTest::addColumn<int>("rows");
    // The engine's page yields two rows and the list page one, each with markup in its address.
    QTest::newRow("web search page") << 0 << 2;
    QTest::newRow("list site page") << 20 << 1;
}

void TestMainWindowPlainText::rowTooltips_showWhereTheRowLeadsAsWritten()
{
    QFETCH(int, source);
    QFETCH(int, rows);
    // The list source's url is m_list's address with its path removed, and each row's magnet link
    // comes from the second cell's anchor.
    writeSources(u"[{\"name\": \"磁力列表\", \"url\": \"%1\", \"paths\": {\"preset\": "
                 u"\"/search/{k}/{p}\"}, \"xpath\": {\"group\": \"//tr[@class='row']\", "
                 u"\"name\": \"./td[1]/a\", \"magnet\": \"./td[2]/a/@href\"}}]"_s.arg(
                     m_list->url().toString(QUrl::RemovePath)));
    m_fixture.createWindow();
    child<QRadioButton>(u"sourceButton%1"_s.arg(source))->setChecked(true); // no keyword yet
    // The spy is made before the keyword is typed so that resultsReady cannot be missed.
    QSignalSpy ready(child<Search>(u"search"_s), &Search::resultsReady);
    auto* keyword = child<QLineEdit>(u"keywordEdit"_s);
    QTest::keyClicks(keyword, u"win7"_s);
    QTest::keyClick(keyword, Qt::Key_Return);
    QTRY_COMPARE(ready.size(), 1);
    QCOMPARE(view()->model()->rowCount(), rows);

    for (int row = 0; row < rows; ++row) {
        // The title cell's ToolTipRole holds the row's address, and the loop checks that it
        // arrives percent-encoded.
        const QModelIndex title = view()->model()->index(row, ResultsModel::TitleColumn);
        const QString address = title.data(Qt::ToolTipRole).toString();
        // The page's markup reached the row percent-encoded.
        QVERIFY2(!address.contains(u'<') && address.contains(u"%3C"_s, Qt::CaseInsensitive),
                 qPrintable(address));
        const QPoint at = view()->visualRect(title).center();
        // Sends the same help event a hover would, at the centre of the title cell, to the
        // viewport that handles tooltips.
        QHelpEvent hover(QEvent::ToolTip, at, view()->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view()->viewport(), &hover);
        // QTRY because the tooltip may appear only after events are processed; the rendered tip
        // must equal the address character for character.
        QTRY_COMPARE(RenderedText(QToolTip::text()), address);
    }
}

void TestMainWindowPlainText::statePanel_showsFaultyEntriesAsWritten()
{
    // The url is an img tag and not an http or https address, so the entry is skipped and its
    // message quotes the tag.
    writeSources(
        u"[{\"name\": \"坏源\", \"url\": \"<img width=30000 height=30000 src=x>\", \"paths\": "
        u"{\"preset\": \"/s/{k}\"}, \"xpath\": {\"group\": \"//tr\", \"name\": \"./td\", "
        u"\"magnet\": \"./a/@href\"}}]"_s);
    m_fixture.createWindow();
    // Loads the same file again apart from the window to get the exact message the window is
    // expected to show.
    const QStringList messages = LoadSources(QDir::current().filePath(SourcesFileName())).messages;
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().contains(u"<img"_s), qPrintable(messages.first()));
    auto* panel = child<QLabel>(u"stateLabel"_s);
    QCOMPARE(panel->text(), u"sources.json：1 项有误，已跳过"_s);
    // The tooltip must render to the message itself, with its img tag as characters, not as a
    // picture.
    QCOMPARE(RenderedText(panel->toolTip()), messages.first());
}

int main(int argc, char** argv)
{
    SarnivoApplication app(argc, argv);
    TestMainWindowPlainText test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_plaintext.moc"
