// The window with a sources.json in its folder, driven like a user: a list
// source's pages come from one server on 127.0.0.1, the engine (Bing alone,
// as Config.ini orders) from another.
#define QTEST_QPA_MOUSE_HANDLING

#include "BingPage.h"
#include "MainWindow.h"
#include "ResultsView.h"
#include "SarnivoApplication.h"
#include "SourceCheckDialog.h"
#include "TestHttpServer.h"
#include "WindowFixture.h"
#include "results/ResultsModel.h"
#include "search/Search.h"
#include "settings/ConfigFile.h"
#include "settings/IniFile.h"
#include "sources/SourcesFile.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::TestHttpServer;
using sarnivo::test::WindowFixture;

namespace {

// One result as the list page prints it; the source's xpath reads the fields back from the row's
// first to fourth cells in this order.
struct ListPageRow
{
    QString title;
    QString hash;
    QString size;
    QString date;
};

// The list server sends these two rows for every request, whatever the keyword or page, so the
// tests can compare the window's title, size and date columns against them in this order.
const QList<ListPageRow> kListRows = {
    {u"Movie One 1080p"_s, u"1111111111111111111111111111111111111111"_s, u"1.4 GB"_s,
     u"2024-03-01"_s},
    {u"Movie Two 720p"_s, u"2222222222222222222222222222222222222222"_s, u"700 MB"_s,
     u"2023-11-20"_s},
};

// A magnet site's list page: a table row per result.
QByteArray listPage(const QList<ListPageRow>& rows)
{
    QString html = u"<html><body><table>"_s;
    for (const ListPageRow& row : rows) {
        // %1 appears twice, so the hash fills both the row's link and its magnet address; title,
        // size and date fill %2 to %4.
        html +=
            u"<tr class=\"row\"><td><a href=\"/t/%1\">%2</a></td>"
            u"<td><a href=\"magnet:?xt=urn:btih:%1\">m</a></td><td>%3</td><td>%4</td></tr>"_s.arg(
                row.hash, row.title, row.size, row.date);
    }
    html += u"</table></body></html>"_s;
    return html.toUtf8();
}

// One Bing result, linking straight to its page.
QByteArray bingPage()
{
    return test::BingPage({{u"Site row"_s, QString(), u"https://pan.example.org/s/1"_s}});
}

// RemovePath keeps only the scheme, host and port of the server's URL, so the preset path decides
// the request; for the keyword "movie" and page 1 it gives "/search/movie/1", as the first test
// expects.
QString listSourceJson(const QString& name, const QUrl& base)
{
    return u"{\"name\": \"%1\", \"url\": \"%2\", \"paths\": {\"preset\": \"/search/{k}/{p}\"},"
           u" \"xpath\": {\"group\": \"//tr[@class='row']\", \"name\": \"./td[1]/a\","
           u" \"magnet\": \"./td[2]/a/@href\", \"size\": \"./td[3]\", \"date\": \"./td[4]\"}}"_s
               .arg(name, base.toString(QUrl::RemovePath));
}

// The file goes into the current folder, which enterFreshFolder made for this test; Truncate drops
// anything written earlier, and the QFile closes at the end of the scope, before the window or a
// reload reads it.
void writeSources(const QString& json)
{
    QFile file(QDir::current().filePath(SourcesFileName()));
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(file.write(json.toUtf8()) > 0);
}

} // namespace

// Each test starts in a fresh folder with three new servers, writes its sources.json if it needs
// one, and only then creates the window, which reads that file.
class TestMainWindowSources : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void addedListSource_followsTheBuiltInsAndShowsSizeAndDate();
    void replacedSource_keepsItsPlaceAndSearchesItsDomain();
    // QTest runs the test below once for each row this function adds.
    void faultyFile_isNamedInThePanelAndTheBuiltInsStillWork_data();
    void faultyFile_isNamedInThePanelAndTheBuiltInsStillWork();
    void reload_readsTheChangedFileAndKeepsTheSelection();
    void manySources_eachCaptionStaysReadable_data();
    void manySources_eachCaptionStaysReadable();
    void checkDialog_listsEachSourceAsItAnswers();
    void checkDialog_closingStopsTheCheck();

private:
    // Looks a widget or object up by its object name through the fixture, which owns the window.
    template <typename T>
    T* child(const QString& name) const
    {
        return m_fixture.child<T>(name);
    }
    ResultsView* view() const { return child<ResultsView>(u"resultsView"_s); }
    QLabel* statePanel() const { return child<QLabel>(u"stateLabel"_s); }
    // Buttons are numbered in caption order from 0; a source shown only in the drop-down list has
    // no button, and the lookup then gives null.
    QRadioButton* sourceItem(int i) const
    {
        return child<QRadioButton>(u"sourceButton%1"_s.arg(i));
    }
    void clickSource(int i);
    QStringList captions() const;
    MainWindow* window() const { return m_fixture.window(); }
    QStringList titles() const;
    QStringList column(int column) const;

    WindowFixture m_fixture;
    // Serves the list source; every path gets the same page of kListRows.
    std::unique_ptr<TestHttpServer> m_list;
    std::unique_ptr<TestHttpServer> m_bing;
    std::unique_ptr<TestHttpServer> m_proxy; // everything else, the magnet site's pages
    // The Bing handler reads this at each request, so a test sets it before creating the window to
    // slow every answer; init resets it because the test object outlives each test.
    int m_bingDelayMs = 0;
};

void TestMainWindowSources::init()
{
    m_fixture.enterFreshFolder();
    m_list = std::make_unique<TestHttpServer>([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(listPage(kListRows), "text/html; charset=utf-8");
    });
    // Reset before the Bing server is built, since its handler captures this and reads the field
    // at each request.
    m_bingDelayMs = 0;
    m_bing = std::make_unique<TestHttpServer>([this](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(bingPage(), "text/html; charset=utf-8");
        out.delayMs = m_bingDelayMs;
    });
    m_proxy = std::make_unique<TestHttpServer>([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html("<html><body></body></html>", "text/html; charset=utf-8");
    });
    qputenv("http_proxy", m_proxy->url().toEncoded());
    qputenv("no_proxy", "127.0.0.1");
    qunsetenv("NO_PROXY");
    WindowFixture::askBingFirstAt(m_bing->url());
}

void TestMainWindowSources::cleanup()
{
    m_fixture.leave();
    m_list.reset();
    m_bing.reset();
    m_proxy.reset();
}

// Types the keyword (once) and clicks the source, which searches it, then
// waits until the panel no longer says the search is under way.
void TestMainWindowSources::clickSource(int i)
{
    auto* keywordBox = child<QLineEdit>(u"keywordEdit"_s);
    // The keyword is typed only when the box is empty, so later clicks in the same test search the
    // same word instead of appending to it.
    if (keywordBox->text().isEmpty())
        QTest::keyClicks(keywordBox, u"movie"_s);
    QRadioButton* item = sourceItem(i);
    QVERIFY(item);
    // The press lands 8 pixels from the left edge at mid-height, inside the button whatever the
    // length of its caption.
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
    QVERIFY(item->isChecked());
    // The test waits on the panel's text rather than on the search object; QTRY_VERIFY retries
    // until the text no longer starts with the in-progress wording, or the default timeout runs
    // out.
    QTRY_VERIFY(!statePanel()->text().startsWith(u"正在搜索"_s));
}

// The loop's condition is the lookup itself, so it stops at the first missing number and collects
// button captions only, never entries of the drop-down list.
QStringList TestMainWindowSources::captions() const
{
    QStringList texts;
    for (int i = 0;
         QRadioButton* item = window()->findChild<QRadioButton*>(u"sourceButton%1"_s.arg(i)); ++i)
        texts.append(item->text());
    return texts;
}

// Reads the view's model, so the cells come in the order and number of the rows as shown.
QStringList TestMainWindowSources::column(int column) const
{
    QStringList cells;
    for (int row = 0; row < view()->model()->rowCount(); ++row)
        cells.append(view()->model()->index(row, column).data().toString());
    return cells;
}

QStringList TestMainWindowSources::titles() const
{
    return column(ResultsModel::TitleColumn);
}

void TestMainWindowSources::addedListSource_followsTheBuiltInsAndShowsSizeAndDate()
{
    writeSources(u"[%1]"_s.arg(listSourceJson(u"磁力列表"_s, m_list->url())));
    m_fixture.createWindow();

    QStringList expected;
    for (const SearchSource& source : BuiltInSources())
        expected.append(source.caption);
    expected.append(u"磁力列表"_s);
    QCOMPARE(captions(), expected);
    // The added source comes after every built-in, so its index is the last one.
    const int added = int(expected.size()) - 1;
    // Twenty sources fill five columns of four; the added one starts a sixth.
    QCOMPARE(sourceItem(added)->y(), sourceItem(0)->y());
    // With twenty built-ins the added source has index 20, and index 16 is the top of the fifth
    // column; a larger x on the same row means a new column.
    QVERIFY(sourceItem(added)->x() > sourceItem(added - 4)->x());

    clickSource(added);
    // A list source asks its own site directly: one request for page 1, and none to Bing.
    QCOMPARE(m_list->requests().size(), 1);
    QCOMPARE(m_list->requests().first().target, QByteArray("/search/movie/1"));
    QCOMPARE(m_bing->requests().size(), 0);
    QStringList names, sizes, dates;
    for (const ListPageRow& row : kListRows) {
        names << row.title;
        sizes << row.size;
        dates << row.date;
    }
    QCOMPARE(titles(), names);
    QCOMPARE(column(ResultsModel::SizeColumn), sizes);
    QCOMPARE(column(ResultsModel::DateColumn), dates);
    QCOMPARE(view()->model()->headerData(ResultsModel::SizeColumn, Qt::Horizontal).toString(),
             u"大小"_s);
    QVERIFY(!view()->isColumnHidden(ResultsModel::SizeColumn));
    QVERIFY(!view()->isColumnHidden(ResultsModel::DateColumn));
    QVERIFY(view()->columnWidth(ResultsModel::SizeColumn) > 0);
    // A list source's panel names the host and port of its address, here the loopback server.
    QCOMPARE(statePanel()->text(), u"来自 127.0.0.1:%1"_s.arg(m_list->port()));
    QCOMPARE(child<QLabel>(u"foundLabel"_s)->text(), FoundCountText(kListRows.size()));

    // A site source's rows have no size or date: the columns go.
    clickSource(0);
    // This count covers the whole test, so one request means the list search before it never
    // reached Bing.
    QCOMPARE(m_bing->requests().size(), 1);
    QCOMPARE(titles(), QStringList{u"Site row"_s});
    QVERIFY(view()->isColumnHidden(ResultsModel::SizeColumn));
    QVERIFY(view()->isColumnHidden(ResultsModel::DateColumn));
    QCOMPARE(statePanel()->text(), u"来自 必应"_s);
}

void TestMainWindowSources::replacedSource_keepsItsPlaceAndSearchesItsDomain()
{
    // Any built-in would do; the file's entry matches it by caption, so it replaces the built-in
    // in place instead of being added.
    const int place = 3;
    const QString caption = BuiltInSources().at(place).caption;
    writeSources(
        u"[{\"name\": \"%1\", \"kind\": \"site\", \"domain\": \"mended.example.net\"}]"_s.arg(
            caption));
    m_fixture.createWindow();

    QCOMPARE(captions().size(), BuiltInSources().size());
    QCOMPARE(sourceItem(place)->text(), caption);
    // An empty panel shows the entry was taken without a fault message, and that nothing has been
    // searched yet.
    QCOMPARE(statePanel()->text(), QString());

    clickSource(place);
    QCOMPARE(m_bing->requests().size(), 1);
    // The request target is percent-encoded; decoding it lets the site: operator with the replaced
    // domain be found in the query.
    const QString query = QUrl::fromPercentEncoding(m_bing->requests().first().target);
    QVERIFY2(query.contains(u"site:mended.example.net"_s), qPrintable(query));
    QCOMPARE(titles(), QStringList{u"Site row"_s});
}

void TestMainWindowSources::faultyFile_isNamedInThePanelAndTheBuiltInsStillWork_data()
{
    QTest::addColumn<QString>("json");
    QTest::addColumn<int>("faults");

    // Truncated JSON spoils the whole file and counts as one fault.
    QTest::newRow("not JSON") << u"[{\"name\": "_s << 1;
    // The first entry lacks a domain and the last a name; the middle one is valid, so two faults.
    QTest::newRow("two bad entries beside a good one")
        << u"[{\"name\": \"无域名\", \"kind\": \"site\"},"
           u" {\"name\": \"好的\", \"kind\": \"site\", \"domain\": \"good.example.com\"},"
           u" {\"kind\": \"site\", \"domain\": \"nameless.example.com\"}]"_s
        << 2;
}

void TestMainWindowSources::faultyFile_isNamedInThePanelAndTheBuiltInsStillWork()
{
    QFETCH(QString, json);
    QFETCH(int, faults);
    writeSources(json);
    m_fixture.createWindow();

    // The loader is called again on the same file, so the panel's tooltip can be compared line by
    // line with its own messages.
    const QStringList messages = LoadSources(QDir::current().filePath(SourcesFileName())).messages;
    QCOMPARE(messages.size(), faults);
    QCOMPARE(statePanel()->text(), u"sources.json：%1 项有误，已跳过"_s.arg(faults));
    QCOMPARE(statePanel()->toolTip(), messages.join(u'\n'));
    QStringList builtIns;
    for (const SearchSource& source : BuiltInSources())
        builtIns.append(source.caption);
    // The built-ins lead the captions whatever the file holds; a valid entry follows them.
    QCOMPARE(captions().mid(0, builtIns.size()), builtIns);

    // The message stands until the next search, which the built-ins answer.
    clickSource(1);
    QCOMPARE(m_bing->requests().size(), 1);
    QCOMPARE(titles(), QStringList{u"Site row"_s});
    QCOMPARE(statePanel()->text(), u"来自 必应"_s);
    // The tooltip is replaced along with the text, so the fault list goes with it.
    QCOMPARE(statePanel()->toolTip(), u"来自 必应"_s);
}

void TestMainWindowSources::reload_readsTheChangedFileAndKeepsTheSelection()
{
    m_fixture.createWindow();
    const int builtIns = int(BuiltInSources().size());
    QCOMPARE(captions().size(), builtIns);
    clickSource(2);
    const QString selected = sourceItem(2)->text();
    // The spy is made after the first search, so it counts only searches started from here on.
    QSignalSpy searched(child<Search>(u"search"_s), &Search::started);

    // An added source and a faulty entry: the group grows, the panel says so.
    writeSources(u"[%1, {\"name\": \"坏的\"}]"_s.arg(listSourceJson(u"新列表"_s, m_list->url())));
    child<QAction>(u"reloadSourcesAction"_s)->trigger();
    QCOMPARE(captions().size(), builtIns + 1);
    QCOMPARE(captions().last(), u"新列表"_s);
    QVERIFY(sourceItem(2)->isChecked());
    QCOMPARE(sourceItem(2)->text(), selected);
    // Beside it, still, who answered the last search: the magnet site.
    QCOMPARE(statePanel()->text(), u"sources.json：1 项有误，已跳过  来自 www.cilimao.info"_s);
    // Reading the file searches nothing.
    QCOMPARE(searched.size(), 0);
    QCOMPARE(m_list->requests().size(), 0);

    // The added source searches at once; after it goes, the first is selected.
    clickSource(builtIns);
    QCOMPARE(m_list->requests().size(), 1);
    QCOMPARE(titles().size(), kListRows.size());
    // Kept to show that the next reload starts no search.
    const qsizetype searches = searched.size();
    QVERIFY(QFile::remove(QDir::current().filePath(SourcesFileName())));
    child<QAction>(u"reloadSourcesAction"_s)->trigger();
    QCOMPARE(captions().size(), builtIns);
    QVERIFY(sourceItem(0)->isChecked());
    QCOMPARE(searched.size(), searches);
}

void TestMainWindowSources::manySources_eachCaptionStaysReadable_data()
{
    QTest::addColumn<int>("added");
    QTest::addColumn<int>("buttons"); // the rest are in the drop-down list
    // Four added makes 24 in all, which still fit as buttons.
    QTest::newRow("24 in all: six columns of buttons") << 4 << 24;
    // Sixty in all: the first 20 stay buttons and the other 40 go to the list.
    QTest::newRow("40 added") << 40 << 20;
    QTest::newRow("100 added") << 100 << 20;
    // The file gives at most 500 sources of its own; the rest are left out.
    QTest::newRow("2,000 written, 500 taken") << 2000 << 20;
}

void TestMainWindowSources::manySources_eachCaptionStaysReadable()
{
    QFETCH(int, added);
    QFETCH(int, buttons);
    QStringList entries;
    QStringList expected;
    for (const SearchSource& source : BuiltInSources())
        expected.append(source.caption);
    for (int k = 1; k <= added; ++k) {
        entries.append(
            u"{\"name\": \"添加源%1\", \"kind\": \"site\", \"domain\": \"s%1.example.com\"}"_s.arg(
                k));
        // Mirrors the loader's cap: entries past the 500th are written but must not appear.
        if (k <= 500)
            expected.append(u"添加源%1"_s.arg(k));
    }
    writeSources(u"["_s + entries.join(u", "_s) + u"]"_s);
    m_fixture.createWindow();

    // Each button shows its whole caption, inside the group.
    auto* group = child<QGroupBox>(u"sourceGroup"_s);
    QCOMPARE(captions(), expected.mid(0, buttons));
    for (int i = 0; i < buttons; ++i) {
        QRadioButton* item = sourceItem(i);
        QVERIFY(item->isVisible());
        // A button narrower than its size hint would cut its caption short.
        QVERIFY2(item->width() >= item->sizeHint().width(), qPrintable(item->text()));
        QVERIFY(group->rect().contains(item->geometry()));
    }
    auto* list = group->findChild<QComboBox*>(u"moreSourcesBox"_s);
    // When every source has a button, no list is made at all.
    if (buttons == expected.size()) {
        QVERIFY(!list);
        return;
    }

    // The rest are in the list, in order, none chosen yet.
    QVERIFY(list && list->isVisible());
    QVERIFY(list->width() >= 80);
    QVERIFY(group->rect().contains(list->geometry()));
    QCOMPARE(list->count(), expected.size() - buttons);
    for (int k = 0; k < list->count(); ++k)
        QCOMPARE(list->itemText(k), expected.at(buttons + k));
    // An index of -1 means no list entry is selected.
    QCOMPARE(list->currentIndex(), -1);

    // The last one chosen from the keyboard searches its own domain.
    QTest::keyClicks(child<QLineEdit>(u"keywordEdit"_s), u"movie"_s);
    list->setFocus();
    // End on the focused list moves to its last entry, which the window takes as a choice of
    // source and searches.
    QTest::keyClick(list, Qt::Key_End);
    // The search runs asynchronously, so the test waits for Bing's first request.
    QTRY_COMPARE(m_bing->requests().size(), 1);
    const QString query = QUrl::fromPercentEncoding(m_bing->requests().first().target);
    // The last source taken is numbered qMin(added, 500): 40 for 40 added, 500 for 2,000 written.
    QVERIFY2(query.contains(u"site:s%1.example.com"_s.arg(qMin(added, 500))), qPrintable(query));
    QCOMPARE(list->currentText(), expected.last());
    // A choice from the list leaves every button unchecked.
    for (int i = 0; i < buttons; ++i)
        QVERIFY(!sourceItem(i)->isChecked());

    // A button again: the list chooses none.
    clickSource(1);
    QCOMPARE(list->currentIndex(), -1);
    QCOMPARE(m_bing->requests().size(), 2);
}

void TestMainWindowSources::checkDialog_listsEachSourceAsItAnswers()
{
    writeSources(u"[%1]"_s.arg(listSourceJson(u"磁力列表"_s, m_list->url())));
    m_fixture.createWindow();
    const QStringList sources = captions();

    child<QAction>(u"checkSourcesAction"_s)->trigger();
    auto* dialog = child<QDialog>(u"sourceCheckDialog"_s);
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    auto* table = dialog->findChild<QTableWidget*>(u"sourceCheckTable"_s);
    auto* progress = dialog->findChild<QProgressBar*>(u"sourceCheckProgress"_s);
    // The bar counts one step per source, list and site sources alike.
    QCOMPARE(progress->maximum(), sources.size());
    QStringList headers;
    for (int column = 0; column < table->columnCount(); ++column)
        headers << table->horizontalHeaderItem(column)->text();
    QCOMPARE(headers, (QStringList{u"搜索源"_s, u"应答"_s, u"结果"_s, u"条数"_s, u"用时"_s}));

    // Answers come in one by one; the test waits up to 30 seconds for a row per source.
    QTRY_COMPARE_WITH_TIMEOUT(table->rowCount(), int(sources.size()), 30'000);
    QCOMPARE(progress->value(), progress->maximum());
    QHash<QString, QStringList> rows; // by source
    for (int row = 0; row < table->rowCount(); ++row) {
        QStringList cells;
        // The three cells from the answering service through the row count, compared below as
        // three-element lists.
        for (int column = SourceCheckDialog::AnsweredByColumn;
             column <= SourceCheckDialog::RowsColumn; ++column)
            cells << table->item(row, column)->text();
        // Rows are keyed by caption, so a source listed twice would collapse into one entry; the
        // size check below rules that out.
        rows.insert(table->item(row, SourceCheckDialog::SourceColumn)->text(), cells);
        QVERIFY(table->item(row, SourceCheckDialog::TimeColumn)->text().endsWith(u" 秒"_s));
    }
    QCOMPARE(rows.size(), sources.size()); // each source once
    // Every site source through the one engine served, with its one row; the
    // list site with its two; the magnet site's page without rows.
    QCOMPARE(rows.value(u"磁力列表"_s),
             (QStringList{u"127.0.0.1:%1"_s.arg(m_list->port()), u"正常"_s, u"2"_s}));
    QCOMPARE(rows.value(sources.first()), (QStringList{u"必应"_s, u"正常"_s, u"1"_s}));
    QCOMPARE(rows.value(u"电影磁力下载"_s).at(1), u"无结果"_s);
    // Every source except the list source and the magnet site goes through Bing.
    QCOMPARE(m_bing->requests().size(), sources.size() - 2);
    // The keyword of the check, 电影.
    QVERIFY(m_bing->requests().first().target.contains("%E7%94%B5%E5%BD%B1"));
}

void TestMainWindowSources::checkDialog_closingStopsTheCheck()
{
    // Slow answers: the check is far from done when the user closes it.
    m_bingDelayMs = 150;
    m_fixture.createWindow();
    child<QAction>(u"checkSourcesAction"_s)->trigger();
    auto* dialog = child<QDialog>(u"sourceCheckDialog"_s);
    QVERIFY(dialog);
    auto* table = dialog->findChild<QTableWidget*>(u"sourceCheckTable"_s);
    // At least one answer shows the check had started before the dialog is closed.
    QTRY_VERIFY(table->rowCount() >= 1);

    // The QPointer turns null once the dialog is deleted, which the wait below relies on.
    QPointer<QDialog> closing = dialog;
    QTest::mouseClick(dialog->findChild<QPushButton*>(u"closeButton"_s), Qt::LeftButton);
    QTRY_VERIFY(closing.isNull());
    const qsizetype asked = m_bing->requests().size();
    // With only the built-ins, all but the magnet site ask Bing; fewer requests than that means
    // the check stopped early.
    QVERIFY(asked < captions().size() - 1);
    // What was still to be asked is not.
    QTest::qWait(3 * m_bingDelayMs);
    QCOMPARE(m_bing->requests().size(), asked);
}

int main(int argc, char** argv)
{
    // The application object must exist before the test object, since every test creates widgets;
    // qExec then runs the slots in declaration order, each between init and cleanup.
    SarnivoApplication app(argc, argv);
    TestMainWindowSources test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_sources.moc"
