// The check window on its own: the words of each outcome, and a row for a
// list site where nothing listens.
#include "RenderedText.h"
#include "SourceCheckDialog.h"
#include "TestHttpServer.h"

#include <QApplication>
#include <QNetworkAccessManager>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::RenderedText;
using sarnivo::test::TestHttpServer;

// Registers SourceCheckOutcome as a metatype so QTest::addColumn and QFETCH can carry it through
// the data table.
Q_DECLARE_METATYPE(sarnivo::SourceCheckOutcome)

class TestSourceCheckDialog : public QObject
{
    Q_OBJECT

private slots:
    void outcomeText_data();
    void outcomeText();
    void unreachableListSite_isAFailedRowWithItsReason();
    void cells_showTheRuleFilesTextAsWritten();
};

void TestSourceCheckDialog::outcomeText_data()
{
    QTest::addColumn<SourceCheckOutcome>("outcome");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("text");

    QTest::newRow("rows") << SourceCheckOutcome::Ok << QString() << u"正常"_s;
    QTest::newRow("a page without rows") << SourceCheckOutcome::Empty << QString() << u"无结果"_s;
    // The reason here is an address, and it does not appear in the text: only the Failed row shows
    // its reason after the colon.
    QTest::newRow("checked for a human")
        << SourceCheckOutcome::Blocked << u"https://www.bing.com/search?q=x"_s << u"被拦截"_s;
    QTest::newRow("no page") << SourceCheckOutcome::Failed << u"Connection refused"_s
                             << u"失败：Connection refused"_s;
}

void TestSourceCheckDialog::outcomeText()
{
    QFETCH(SourceCheckOutcome, outcome);
    QFETCH(QString, reason);
    QFETCH(QString, text);
    // Only outcome and reason are set; the rest of the result keeps its defaults, which is enough
    // for SourceCheckOutcomeText here.
    SourceCheckResult result;
    result.outcome = outcome;
    result.reason = reason;
    QCOMPARE(SourceCheckOutcomeText(result), text);
}

void TestSourceCheckDialog::unreachableListSite_isAFailedRowWithItsReason()
{
    qputenv("no_proxy", "127.0.0.1");
    QNetworkAccessManager network;
    SourceCheckDialog dialog(&network);
    SearchSource source{u"无人站"_s, SourceKind::ListSearch, QString()};
    source.list.baseAddress = TestHttpServer::refusedUrl();
    source.list.request.path = u"/search/{k}/{p}"_s;
    source.list.results.xpath.group = u"//tr"_s;
    source.list.results.xpath.title = u"./td[1]"_s;
    source.list.results.xpath.link = u"./td[2]/a/@href"_s;
    // The spy is made before start, so a finished signal sent while the check runs is not missed.
    QSignalSpy finished(dialog.check(), &SourceCheck::finished);

    dialog.start({source}, u"电影"_s, {});
    // Waits up to 20 seconds, running the event loop meanwhile, for the single source's check to
    // end.
    QVERIFY(finished.wait(20'000));
    auto* table = dialog.findChild<QTableWidget*>(u"sourceCheckTable"_s);
    auto* progress = dialog.findChild<QProgressBar*>(u"sourceCheckProgress"_s);
    QCOMPARE(table->rowCount(), 1);
    // Progress is 1 of 1: the one source was counted as checked.
    QCOMPARE(progress->value(), 1);
    QCOMPARE(progress->maximum(), 1);
    QCOMPARE(table->item(0, SourceCheckDialog::SourceColumn)->text(), u"无人站"_s);
    const QString outcome = table->item(0, SourceCheckDialog::OutcomeColumn)->text();
    // The prefix "失败：" is three characters, so a longer text means a reason follows it; on failure
    // the actual text is printed.
    QVERIFY2(outcome.startsWith(u"失败："_s) && outcome.size() > 3, qPrintable(outcome));
    // A failed check found no rows.
    QCOMPARE(table->item(0, SourceCheckDialog::RowsColumn)->text(), u"0"_s);
}

void TestSourceCheckDialog::cells_showTheRuleFilesTextAsWritten()
{
    qputenv("no_proxy", "127.0.0.1");
    QNetworkAccessManager network;
    SourceCheckDialog dialog(&network);
    // A name as sources.json may hold it.
    SearchSource source{u"<img width=30000 height=30000 src=x><h1>无人站</h1>"_s,
                        SourceKind::ListSearch, QString()};
    // Same refused list site as above, so this check also ends as a failed row and the caption is
    // what is under test.
    source.list.baseAddress = TestHttpServer::refusedUrl();
    source.list.request.path = u"/search/{k}/{p}"_s;
    source.list.results.xpath.group = u"//tr"_s;
    source.list.results.xpath.title = u"./td[1]"_s;
    source.list.results.xpath.link = u"./td[2]/a/@href"_s;
    QSignalSpy finished(dialog.check(), &SourceCheck::finished);

    dialog.start({source}, u"电影"_s, {});
    QVERIFY(finished.wait(20'000));
    auto* table = dialog.findChild<QTableWidget*>(u"sourceCheckTable"_s);
    QCOMPARE(table->rowCount(), 1);
    for (const int column : {SourceCheckDialog::SourceColumn, SourceCheckDialog::OutcomeColumn}) {
        const QTableWidgetItem* cell = table->item(0, column);
        // The tooltip, turned by RenderedText into what a reader sees, must match the cell's text,
        // so markup in the caption or reason is not rendered in the tooltip.
        QCOMPARE(RenderedText(cell->toolTip()), cell->text());
    }
    // The cell shows the caption character for character, markup included.
    QCOMPARE(table->item(0, SourceCheckDialog::SourceColumn)->text(), source.caption);
}

QTEST_MAIN(TestSourceCheckDialog)

#include "tst_sourcecheckdialog.moc"
