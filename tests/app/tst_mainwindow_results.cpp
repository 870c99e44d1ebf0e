// The result list narrowed, sorted and exported, driven like a user. A list
// source's rows (titles, sizes, dates) come from a server on 127.0.0.1 that
// sources.json names; the search engine's page comes from another that the
// page loader reaches as its HTTP proxy.
#define QTEST_QPA_MOUSE_HANDLING

#include "CsvReader.h"
#include "FilterBar.h"
#include "MainWindow.h"
#include "ModalHook.h"
#include "ResultsView.h"
#include "SarnivoApplication.h"
#include "TestData.h"
#include "TestHttpServer.h"
#include "WindowFixture.h"
#include "results/ResultsFilter.h"
#include "results/ResultsModel.h"
#include "search/Search.h"
#include "sources/SourcesFile.h"

#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QInputDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::CsvRecords;
using sarnivo::test::HttpRequest;
using sarnivo::test::HttpResponse;
using sarnivo::test::ModalHook;
using sarnivo::test::ReadCsv;
using sarnivo::test::ReadFileBytes;
using sarnivo::test::TestHttpServer;
using sarnivo::test::TypeText;
using sarnivo::test::WindowFixture;
using sarnivo::test::WriteFileBytes;

namespace {

struct ListRow
{
    QString title;
    QString size;
    QString date;
};

// The list source's rows, numbered 1 to 6: a full-width title, sizes and
// dates in several forms, and a size and date that are none.
const QList<ListRow> kListRows = {
    {u"Movie One 1080p"_s, u"1.4 GB"_s, u"2024-03-01"_s},
    {u"ＭＯＶＩＥ Two 720p"_s, u"700 MB"_s, u"2023-11-20"_s},
    {u"Song Album"_s, u"12.8 GiB"_s, u"2025年7月14日"_s},
    {u"movie three"_s, u"未知"_s, u"昨天"_s},
    {u"Other Film"_s, u"1,024 KB"_s, u"2024-03-01 08:30"_s},
    {u"Movie Four"_s, u"512 B"_s, u"2024/3/2"_s},
};

// Row k's magnet link: its hash is the digit k forty times.
QString magnetOf(int k)
{
    return u"magnet:?xt=urn:btih:"_s + QString(40, QChar(u'0' + k));
}

QByteArray listPage()
{
    QString html = u"<html><body><table>"_s;
    for (int k = 1; k <= kListRows.size(); ++k) {
        const ListRow& row = kListRows.at(k - 1);
        html += u"<tr class=\"row\"><td><a href=\"/t/%1\">%2</a></td>"
                u"<td><a href=\"%3\">m</a></td><td>%4</td><td>%5</td></tr>"_s.arg(k)
                    .arg(row.title, magnetOf(k), row.size, row.date);
    }
    html += u"</table></body></html>"_s;
    return html.toUtf8();
}

// The engine's rows for the export: titles holding a comma, quotes, a line
// break and a spreadsheet formula; all but row 3 hold "win7".
const QStringList kSiteTitles = {
    u"Win7, 64位 \"旗舰版\""_s,
    u"第一行\n第二行 win7"_s,
    u"other"_s,
    u"=1+1 win7"_s,
    u"Plain WIN7"_s,
};

QString siteLink(int k)
{
    return u"http://www.baidu.com/link?url=e%1"_s.arg(k);
}

// A web search result page with the titles in its data-tools attributes,
// escaped as JSON there.
QByteArray sitePage()
{
    QString html = u"<html><body>\n"_s;
    for (int k = 1; k <= kSiteTitles.size(); ++k) {
        QString json = kSiteTitles.at(k - 1);
        json.replace(u"\\"_s, u"\\\\"_s).replace(u"\""_s, u"\\\""_s).replace(u"\n"_s, u"\\n"_s);
        html += u"<div class=\"result\" data-tools='{\"title\":\"%1\",\"url\":\"%2\"}'>"
                u"<a href=\"%2\">%3</a></div>\n"_s.arg(json.toHtmlEscaped(), siteLink(k),
                                                       kSiteTitles.at(k - 1).toHtmlEscaped());
    }
    html += u"</body></html>\n"_s;
    return html.toUtf8();
}

const QString kCsvHeader = u"序号,资源名称,链接,目标,大小,日期,状态"_s;

} // namespace

class TestMainWindowResults : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void filterBox_narrowsTheRowsAsOneTypes_data();
    void filterBox_narrowsTheRowsAsOneTypes();
    void filterBox_comesWithRowsAndCtrlF();
    void filterBox_clearButtonBringsEveryRowBack();
    void headerPresses_sortAndTheNumberBringsBackThePagesOrder();
    void commands_followTheRowsAsShown();
    void export_writesTheRowsShownAfterTheFilter_data();
    void export_writesTheRowsShownAfterTheFilter();
    void export_asksBeforeReplacingAndSaysWhenItFails();

private:
    template <typename T>
    T* child(const QString& name) const
    {
        return m_fixture.child<T>(name);
    }
    MainWindow* window() const { return m_fixture.window(); }
    ResultsView* view() const { return child<ResultsView>(u"resultsView"_s); }
    QLineEdit* filterBox() const { return child<QLineEdit>(u"filterEdit"_s); }
    QString foundPanel() const { return child<QLabel>(u"foundLabel"_s)->text(); }
    QString statePanel() const { return child<QLabel>(u"stateLabel"_s)->text(); }
    // The numbers of the rows shown, top down.
    QList<int> shownNumbers() const;
    void searchList();
    void searchSite();
    void pressHeader(int column);
    QString exportFolder() const { return QDir::current().filePath(u"export"_s); }
    // Ctrl+S, then the file name typed into the save dialog (after choosing
    // its JSON filter when asked); `replace` answers the question whether
    // an existing file may be replaced, which must come exactly when given.
    void exportAs(const QString& typed, bool jsonFilter, std::optional<bool> replace = {});

    WindowFixture m_fixture;
    std::unique_ptr<TestHttpServer> m_list;
    std::unique_ptr<TestHttpServer> m_engine;
};

void TestMainWindowResults::init()
{
    m_fixture.enterFreshFolder();
    m_fixture.askBaiduOverHttp();
    m_list = std::make_unique<TestHttpServer>([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(listPage(), "text/html; charset=utf-8");
    });
    m_engine = std::make_unique<TestHttpServer>([](const HttpRequest&, HttpResponse& out) {
        out = HttpResponse::html(sitePage(), "text/html; charset=utf-8");
    });
    qputenv("http_proxy", m_engine->url().toEncoded());
    qputenv("no_proxy", "127.0.0.1");
    qunsetenv("NO_PROXY");
    const QString json =
        u"[{\"name\": \"磁力列表\", \"url\": \"%1\", \"paths\": {\"preset\": \"/search/{k}/{p}\"},"
        u" \"xpath\": {\"group\": \"//tr[@class='row']\", \"name\": \"./td[1]/a\","
        u" \"magnet\": \"./td[2]/a/@href\", \"size\": \"./td[3]\", \"date\": \"./td[4]\"}}]"_s.arg(
            m_list->url().toString(QUrl::RemovePath));
    QVERIFY(WriteFileBytes(QDir::current().filePath(SourcesFileName()), json.toUtf8()));
    QVERIFY(QDir::current().mkdir(u"export"_s));
}

void TestMainWindowResults::cleanup()
{
    m_fixture.leave();
    m_list.reset();
    m_engine.reset();
}

QList<int> TestMainWindowResults::shownNumbers() const
{
    QList<int> numbers;
    const QAbstractItemModel* rows = view()->model();
    for (int row = 0; row < rows->rowCount(); ++row)
        numbers.append(rows->index(row, ResultsModel::NumberColumn).data().toInt());
    return numbers;
}

// "movie" sent to the list source, the one after the twenty built-in sources.
void TestMainWindowResults::searchList()
{
    auto* keywordBox = child<QLineEdit>(u"keywordEdit"_s);
    keywordBox->clear();
    QTest::keyClicks(keywordBox, u"movie"_s);
    auto* item = child<QRadioButton>(u"sourceButton20"_s);
    QVERIFY(item);
    QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
    QTRY_VERIFY(!child<Search>(u"search"_s)->isRunning());
    QCOMPARE(shownNumbers(), (QList<int>{1, 2, 3, 4, 5, 6}));
}

// "win7" sent to the first source, which the engine's page answers.
void TestMainWindowResults::searchSite()
{
    auto* keywordBox = child<QLineEdit>(u"keywordEdit"_s);
    keywordBox->clear();
    QTest::keyClicks(keywordBox, u"win7"_s);
    auto* item = child<QRadioButton>(u"sourceButton0"_s);
    if (item->isChecked())
        QTest::keyClick(keywordBox, Qt::Key_Return);
    else
        QTest::mouseClick(item, Qt::LeftButton, {}, QPoint(8, item->height() / 2));
    QTRY_VERIFY(!child<Search>(u"search"_s)->isRunning());
    QCOMPARE(view()->rowFilter()->resultsModel()->rowCount(), kSiteTitles.size());
}

void TestMainWindowResults::pressHeader(int column)
{
    QHeaderView* header = view()->horizontalHeader();
    QVERIFY(!header->isSectionHidden(column));
    const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                    header->height() / 2);
    QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, {},
                      m_fixture.inWindow(header->viewport(), at));
}

void TestMainWindowResults::exportAs(const QString& typed, bool jsonFilter,
                                     std::optional<bool> replace)
{
    ModalHook dialogHook(ModalHook::Kind::Dialog, u"exportDialog"_s, [&](QWidget* widget) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        QVERIFY(dialog);
        QVERIFY(dialog->testOption(QFileDialog::DontUseNativeDialog));
        QCOMPARE(dialog->acceptMode(), QFileDialog::AcceptSave);
        QCOMPARE(dialog->nameFilters(),
                 (QStringList{u"CSV 表格 (*.csv)"_s, u"JSON 数据 (*.json)"_s}));
        QCOMPARE(dialog->defaultSuffix(), u"csv"_s);
        if (jsonFilter) {
            auto* types = dialog->findChild<QComboBox*>(u"fileTypeCombo"_s);
            QVERIFY(types);
            types->setFocus();
            QTest::keyClick(types, Qt::Key_Down);
            QCOMPARE(dialog->defaultSuffix(), u"json"_s);
        }
        auto* name = dialog->findChild<QLineEdit*>(u"fileNameEdit"_s);
        QVERIFY(name);
        name->setText(QDir(exportFolder()).filePath(typed));
        QTest::keyClick(name, Qt::Key_Return);
    });
    ModalHook replaceHook(ModalHook::Kind::Dialog, u"replaceExportBox"_s, [&](QWidget* widget) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        QVERIFY(box);
        box->button(*replace ? QMessageBox::Yes : QMessageBox::No)->click();
    });
    // The keys go to the active window; after a dialog the offscreen
    // platform leaves that to the program, where a desktop hands it back.
    window()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window()));
    QTest::keyClick(view(), Qt::Key_S, Qt::ControlModifier);
    QVERIFY(dialogHook.answered());
    QCOMPARE(replaceHook.answered(), replace.has_value());
}

void TestMainWindowResults::filterBox_narrowsTheRowsAsOneTypes_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QList<int>>("shown");

    QTest::newRow("a word, any case, full-width title too") << u"MOVIE"_s << QList<int>{1, 2, 4, 6};
    QTest::newRow("every word must match") << u"movie 1080"_s << QList<int>{1};
    QTest::newRow("full-width typed, ideographic space")
        << u"ＭＯＶＩＥ　ｏｎｅ"_s << QList<int>{1};
    QTest::newRow("full-width title, half-width word") << u"two"_s << QList<int>{2};
    QTest::newRow("a word of the address") << u"55555"_s << QList<int>{5};
    QTest::newRow("no row") << u"movie song"_s << QList<int>{};
    QTest::newRow("blank: every row") << u"   "_s << QList<int>{1, 2, 3, 4, 5, 6};
}

void TestMainWindowResults::filterBox_narrowsTheRowsAsOneTypes()
{
    QFETCH(QString, typed);
    QFETCH(QList<int>, shown);

    m_fixture.createWindow();
    searchList();
    filterBox()->setFocus(Qt::MouseFocusReason);
    TypeText(filterBox(), typed);

    // Each row keeps its number; the panel counts what is shown of what was found.
    QCOMPARE(shownNumbers(), shown);
    const bool narrowed = !typed.trimmed().isEmpty();
    QCOMPARE(foundPanel(),
             narrowed ? u"显示 %1 / 找到 6 条结果"_s.arg(shown.size()) : u"找到 6 条结果"_s);
    // Wider than the panel's usual width, the count is shown whole.
    auto* found = child<QLabel>(u"foundLabel"_s);
    QVERIFY(found->width() >= found->fontMetrics().horizontalAdvance(foundPanel()));

    // Esc clears the box: every row again, counted as before.
    QTest::keyClick(filterBox(), Qt::Key_Escape);
    QCOMPARE(filterBox()->text(), QString());
    QCOMPARE(shownNumbers(), (QList<int>{1, 2, 3, 4, 5, 6}));
    QCOMPARE(foundPanel(), u"找到 6 条结果"_s);
    QCOMPARE(found->width(), 130);
}

void TestMainWindowResults::filterBox_comesWithRowsAndCtrlF()
{
    m_fixture.createWindow();
    auto* bar = child<FilterBar>(u"filterBar"_s);
    // The window starts as it always has; the rows bring the box.
    QVERIFY(!bar->isVisible());
    searchList();
    QVERIFY(bar->isVisible());
    QVERIFY(!child<QWidget>(u"shareFilterButton"_s)->isVisible()); // no share among the rows
    QCOMPARE(bar->geometry().bottom() + 1, view()->geometry().top());

    // Ctrl+F from anywhere puts the cursor in the box, its text selected.
    QTest::keyClicks(filterBox(), u"movie"_s);
    view()->setFocus();
    QTest::keyClick(view(), Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(QApplication::focusWidget(), filterBox());
    QCOMPARE(filterBox()->selectedText(), u"movie"_s);
    QTest::keyClicks(filterBox(), u"song"_s);
    QCOMPARE(shownNumbers(), QList<int>{3});

    // A new search keeps the words: its rows are narrowed as they come.
    searchSite();
    QCOMPARE(shownNumbers(), QList<int>{});
    QCOMPARE(foundPanel(), u"显示 0 / 找到 5 条结果"_s);
}

void TestMainWindowResults::filterBox_clearButtonBringsEveryRowBack()
{
    m_fixture.createWindow();
    searchList();
    filterBox()->setFocus(Qt::MouseFocusReason);
    TypeText(filterBox(), u"movie"_s);
    QCOMPARE(shownNumbers(), (QList<int>{1, 2, 4, 6}));

    // A click on the box's own button.
    QVERIFY(filterBox()->isClearButtonEnabled());
    const auto* clear = filterBox()->findChild<QAction*>(u"_q_qlineeditclearaction"_s);
    QToolButton* button = nullptr;
    for (QToolButton* side : filterBox()->findChildren<QToolButton*>()) {
        if (clear && side->defaultAction() == clear)
            button = side;
    }
    QVERIFY(button && button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(filterBox()->text(), QString());
    QCOMPARE(shownNumbers(), (QList<int>{1, 2, 3, 4, 5, 6}));
}

void TestMainWindowResults::headerPresses_sortAndTheNumberBringsBackThePagesOrder()
{
    m_fixture.createWindow();
    searchList();
    QHeaderView* header = view()->horizontalHeader();

    // Sizes as sizes and dates as dates; what is neither goes last both ways.
    pressHeader(ResultsModel::SizeColumn);
    QCOMPARE(shownNumbers(), (QList<int>{6, 5, 2, 1, 3, 4}));
    QVERIFY(header->isSortIndicatorShown());
    QCOMPARE(header->sortIndicatorSection(), int(ResultsModel::SizeColumn));
    pressHeader(ResultsModel::SizeColumn);
    QCOMPARE(shownNumbers(), (QList<int>{3, 1, 2, 5, 6, 4}));
    QCOMPARE(header->sortIndicatorOrder(), Qt::DescendingOrder);
    pressHeader(ResultsModel::DateColumn);
    QCOMPARE(shownNumbers(), (QList<int>{2, 1, 5, 6, 3, 4}));
    pressHeader(ResultsModel::TitleColumn);
    QCOMPARE(shownNumbers().first(), 6); // "Movie Four"

    // 序号 gives the page's order back.
    pressHeader(ResultsModel::NumberColumn);
    QCOMPARE(shownNumbers(), (QList<int>{1, 2, 3, 4, 5, 6}));
    QVERIFY(!header->isSortIndicatorShown());

    // Sorted and narrowed at once; the words narrow the sorted rows.
    pressHeader(ResultsModel::SizeColumn);
    filterBox()->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(filterBox(), u"movie"_s);
    QCOMPARE(shownNumbers(), (QList<int>{6, 2, 1, 4}));

    // A site source's rows have no size: the page's order, without an indicator.
    searchSite();
    QVERIFY(view()->isColumnHidden(ResultsModel::SizeColumn));
    QVERIFY(!header->isSortIndicatorShown());
    QCOMPARE(view()->rowFilter()->sortColumn(), -1);
}

void TestMainWindowResults::commands_followTheRowsAsShown()
{
    m_fixture.createWindow();
    searchList();
    pressHeader(ResultsModel::SizeColumn);
    filterBox()->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(filterBox(), u"movie"_s);
    QCOMPARE(shownNumbers(), (QList<int>{6, 2, 1, 4}));
    const auto currentNumber = [this] { return view()->currentRow() + 1; };

    // First and last as the list shows them.
    child<QAction>(u"goToFirstAction"_s)->trigger();
    QCOMPARE(currentNumber(), 6);
    child<QAction>(u"goToLastAction"_s)->trigger();
    QCOMPARE(currentNumber(), 4);

    // Row n is result n; one the filter leaves out is not gone to.
    for (const auto& entry : {std::pair{u"1"_s, 1}, std::pair{u"3"_s, 1}}) {
        const QString typed = entry.first;
        const int after = entry.second;
        ModalHook hook(ModalHook::Kind::Dialog, [&](QWidget* widget) {
            auto* line = widget->findChild<QLineEdit*>();
            line->setText(typed);
            QTest::keyClick(line, Qt::Key_Return);
        });
        child<QAction>(u"goToRowAction"_s)->trigger();
        QVERIFY(hook.answered());
        QCOMPARE(currentNumber(), after);
    }

    // A double-click opens the row under the mouse, whatever its place.
    const QRect top = view()->visualRect(view()->model()->index(0, ResultsModel::TitleColumn));
    QTest::mouseDClick(window()->windowHandle(), Qt::LeftButton, {},
                       m_fixture.inWindow(view()->viewport(), top.center()));
    QCOMPARE(m_fixture.opened, QList<QUrl>{QUrl(magnetOf(6))});
    QCOMPARE(currentNumber(), 6);

    // Copying every link copies the rows shown, in their order.
    child<QAction>(u"copyAllLinksAction"_s)->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringList({magnetOf(6), magnetOf(2), magnetOf(1), magnetOf(4)}).join(u'\n'));

    // So does the export, sizes and dates as the list shows them.
    exportAs(u"sorted.json"_s, false);
    const QJsonArray rows =
        QJsonDocument::fromJson(ReadFileBytes(QDir(exportFolder()).filePath(u"sorted.json"_s)))
            .array();
    QStringList exported;
    for (const QJsonValue& row : rows) {
        const QJsonObject object = row.toObject();
        exported << object.value(u"number").toString() + u'|' + object.value(u"size").toString()
                        + u'|' + object.value(u"date").toString();
    }
    QCOMPARE(exported, (QStringList{u"6|512 B|2024/3/2"_s, u"2|700 MB|2023-11-20"_s,
                                    u"1|1.4 GB|2024-03-01"_s, u"4|未知|昨天"_s}));
}

void TestMainWindowResults::export_writesTheRowsShownAfterTheFilter_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("jsonFilter");
    QTest::addColumn<QString>("written");

    QTest::newRow("CSV by its ending") << u"found.csv"_s << false << u"found.csv"_s;
    QTest::newRow("JSON by its ending, any case") << u"found.JSON"_s << false << u"found.JSON"_s;
    QTest::newRow("no ending: the CSV filter's") << u"found"_s << false << u"found.csv"_s;
    QTest::newRow("no ending: the JSON filter's") << u"found"_s << true << u"found.json"_s;
    QTest::newRow("another ending: CSV added") << u"found.txt"_s << false << u"found.txt.csv"_s;
}

void TestMainWindowResults::export_writesTheRowsShownAfterTheFilter()
{
    QFETCH(QString, typed);
    QFETCH(bool, jsonFilter);
    QFETCH(QString, written);

    m_fixture.createWindow();
    searchSite();
    filterBox()->setFocus(Qt::MouseFocusReason);
    QTest::keyClicks(filterBox(), u"win7"_s);
    QCOMPARE(shownNumbers(), (QList<int>{1, 2, 4, 5}));
    // The rows' destinations as the engine's page gave them.
    const ResultsModel* found = view()->rowFilter()->resultsModel();
    QStringList targets;
    for (int row = 0; row < found->rowCount(); ++row)
        targets << found->results().at(row).target;

    exportAs(typed, jsonFilter);

    QCOMPARE(QDir(exportFolder()).entryList(QDir::Files), QStringList{written});
    const QString path = QDir(exportFolder()).filePath(written);
    QCOMPARE(statePanel(),
             u"已导出 4 条结果到 %1  来自 百度"_s.arg(QDir::toNativeSeparators(path)));
    const QByteArray bytes = ReadFileBytes(path);
    CsvRecords expected;
    for (const int k : {1, 2, 4, 5}) {
        expected.append({QString::number(k), kSiteTitles.at(k - 1), siteLink(k), targets.at(k - 1),
                         QString(), QString(), QString()});
    }
    if (written.endsWith(u".csv"_s)) {
        // UTF-8 with a byte order mark; a cell that a spreadsheet would run
        // as a formula is marked as text.
        QVERIFY(bytes.startsWith("\xef\xbb\xbf"));
        const std::optional<CsvRecords> read = ReadCsv(QString::fromUtf8(bytes.mid(3)));
        QVERIFY(read);
        expected[2][1] = u"'=1+1 win7"_s;
        expected.prepend(kCsvHeader.split(u','));
        QCOMPARE(*read, expected);
    } else {
        const QJsonDocument document = QJsonDocument::fromJson(bytes);
        QVERIFY(document.isArray());
        CsvRecords read;
        for (const QJsonValue& row : document.array()) {
            const QJsonObject object = row.toObject();
            QStringList cells;
            for (const char16_t* key :
                 {u"number", u"title", u"link", u"target", u"size", u"date", u"state"})
                cells << object.value(QStringView(key)).toString();
            read << cells;
        }
        QCOMPARE(read, expected);
    }
}

void TestMainWindowResults::export_asksBeforeReplacingAndSaysWhenItFails()
{
    m_fixture.createWindow();
    // Nothing found yet: nothing to export, and no dialog.
    {
        ModalHook hook(ModalHook::Kind::Dialog, [](QWidget* widget) { widget->close(); });
        QTest::keyClick(view(), Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!hook.answered());
        QCOMPARE(statePanel(), u"没有可导出的结果"_s);
    }
    searchSite();

    // The dialog saw "kept.txt"; the file written would be "kept.txt.csv",
    // which is there: the window asks, and No leaves it.
    const QString kept = QDir(exportFolder()).filePath(u"kept.txt.csv"_s);
    QVERIFY(WriteFileBytes(kept, "earlier"));
    exportAs(u"kept.txt"_s, false, false);
    QCOMPARE(ReadFileBytes(kept), QByteArray("earlier"));
    QCOMPARE(statePanel(), u"来自 百度"_s);
    exportAs(u"kept.txt"_s, false, true);
    QVERIFY(ReadFileBytes(kept).startsWith("\xef\xbb\xbf序号"));

    // A file that cannot be written (a folder has its name) is said so.
    const QString folder = QDir(exportFolder()).filePath(u"taken.txt.csv"_s);
    QVERIFY(QDir().mkdir(folder));
    exportAs(u"taken.txt"_s, false, true);
    QCOMPARE(statePanel(),
             u"导出失败：无法写入 %1  来自 百度"_s.arg(QDir::toNativeSeparators(folder)));
    QVERIFY(QFileInfo(folder).isDir());
}

int main(int argc, char** argv)
{
    SarnivoApplication app(argc, argv);
    TestMainWindowResults test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_results.moc"
