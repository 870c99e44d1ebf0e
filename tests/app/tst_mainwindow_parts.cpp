// The window's parts on their own: outside text made safe for a tooltip,
// the status panels, and menu items whose marks only the program sets.
#include "CheckItems.h"
#include "PlainText.h"
#include "RenderedText.h"
#include "StatusPanels.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;

using namespace sarnivo;
using sarnivo::test::RenderedText;

namespace {

// Reads every item's mark in index order, so one comparison checks both which item is marked and
// that no other one is.
QList<bool> marks(const CheckItems& items)
{
    QList<bool> checked;
    for (int i = 0; i < items.count(); ++i)
        checked.append(items.item(i)->isChecked());
    return checked;
}

} // namespace

// Each slot builds its own widgets, so nothing carries over from one test to the next.
class TestMainWindowParts : public QObject
{
    Q_OBJECT

private slots:
    void toolTipText_showsTheCharactersItWasGiven_data();
    void toolTipText_showsTheCharactersItWasGiven();
    void toolTipText_showsAtMostItsLength();
    void statusPanels_joinTheThirdPanelsParts();
    void statusPanels_sourceFaultsStandUntilReplaced();
    void statusPanels_showOutsideTextPlain();
    void checkItems_handlerSeesTheMarksOfBeforeTheClick_data();
    void checkItems_handlerSeesTheMarksOfBeforeTheClick();
};

// The asItIs column is true only for rows whose text should come back unchanged; the other rows
// hold markup, entities, runs of spaces or one long line.
void TestMainWindowParts::toolTipText_showsTheCharactersItWasGiven_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("asItIs"); // short plain lines are handed over untouched

    QTest::newRow("an address") << u"https://pan.baidu.com/s/1abc"_s << true;
    // Qt::mightBeRichText only looks for a tag before the first line break, so a tooltip shows
    // this text as plain and it can pass through unchanged.
    QTest::newRow("markup after the first line") << u"第 1 项有误\n<h1>x</h1>"_s << true;
    QTest::newRow("an image to a fifo")
        << u"http://www.baidu.com/link?url=<img src=file:///some/fifo>"_s << false;
    QTest::newRow("a heading") << u"https://example.org/<h1>big</h1>"_s << false;
    QTest::newRow("a huge image in a magnet link")
        << u"magnet:?xt=urn:btih:<img width=30000 height=30000 src=x>"_s << false;
    QTest::newRow("an entity") << u"a &lt;b&gt; &amp; c"_s << false;
    QTest::newRow("a doctype") << u"<!DOCTYPE html><p>x</p>"_s << false;
    QTest::newRow("spaces and lines kept") << u"<b>a</b>  b\n\n  c "_s << false;
    QTest::newRow("one long line") << u"https://example.org/"_s + QString(400, u'a') << false;
    // Each repetition is four UTF-16 units (a surrogate pair, "e" and a combining acute), 320 in
    // all, so any cut or break point must fall between whole letters.
    QTest::newRow("long line of pairs and marks") << QString(u"😀e\u0301"_s).repeated(80) << false;
}

// Three checks for each row: whether the text passed through unchanged, that what the user sees is
// exactly the text, and that its width stays bounded.
void TestMainWindowParts::toolTipText_showsTheCharactersItWasGiven()
{
    QFETCH(QString, text);
    QFETCH(bool, asItIs);
    const QString tip = ToolTipText(text);
    // A row not marked asItIs must come back changed, and the next check still requires it to
    // render to the same characters.
    QCOMPARE(tip == text, asItIs);
    QCOMPARE(RenderedText(tip), text);
    // No pair split, no mark cut off its letter.
    QVERIFY(tip.isValidUtf16());
    // A zero-width space just before the combining acute would mean a break was put between a
    // letter and its mark.
    QVERIFY(!tip.contains(u"\u200b\u0301"_s));
    // As a tooltip lays it out: a long line wraps within a sane width.
    QLabel label;
    // Wraps only when the tip would be laid out as rich text, so a long plain line or rich text
    // with no break point fails the 900-pixel bound.
    label.setWordWrap(Qt::mightBeRichText(tip));
    label.setText(tip);
    QVERIFY2(label.sizeHint().width() < 900, qPrintable(QString::number(label.sizeHint().width())));
}

void TestMainWindowParts::toolTipText_showsAtMostItsLength()
{
    // The text starts with a tag and is three times the limit; what shows must be its first
    // kToolTipLength characters, with "<i>" counted as three of them, followed by "…".
    const QString text = u"<i>"_s + QString(3 * kToolTipLength, u'x');
    QCOMPARE(RenderedText(ToolTipText(text)), text.left(kToolTipLength) + u'…');
    // Many short plain lines that add up to 2 × (kToolTipLength / 2) characters, at most the
    // limit, must pass through untouched.
    const QString fits = u"x\n"_s.repeated(kToolTipLength / 2);
    QCOMPARE(ToolTipText(fits), fits);
}

void TestMainWindowParts::statusPanels_joinTheThirdPanelsParts()
{
    StatusPanels panels;
    auto* state = panels.findChild<QLabel*>(u"stateLabel"_s);
    panels.showFound(12);
    panels.showElapsed(0.5);
    QCOMPARE(panels.findChild<QLabel*>(u"foundLabel"_s)->text(), u"找到 12 条结果"_s);
    QVERIFY(panels.findChild<QLabel*>(u"elapsedLabel"_s)->text().startsWith(u"用时 0"_s));

    // The third panel joins state, engine and shares in that order, two spaces apart, and drops
    // any empty part together with its separator.
    panels.setState(u"正在搜索…"_s);
    QCOMPARE(state->text(), u"正在搜索…"_s);
    panels.setState(QString());
    panels.setEngine(u"来自 必应"_s);
    panels.setShares(u"网盘链接：有效 1，需提取码 0，失效 0，未知 0"_s);
    QCOMPARE(state->text(), u"来自 必应  网盘链接：有效 1，需提取码 0，失效 0，未知 0"_s);
    // The tooltip repeats the joined text, so a line too long for the panel can still be read
    // whole.
    QCOMPARE(state->toolTip(), state->text());
    panels.setState(u"设置无法保存"_s);
    panels.setShares(QString());
    QCOMPARE(state->text(), u"设置无法保存  来自 必应"_s);

    QSignalSpy opened(&panels, &StatusPanels::stateDoubleClicked);
    // Only the left double-click counts, so the spy records exactly one signal.
    QTest::mouseDClick(state, Qt::RightButton);
    QTest::mouseDClick(state, Qt::LeftButton);
    QCOMPARE(opened.size(), 1);
}

void TestMainWindowParts::statusPanels_sourceFaultsStandUntilReplaced()
{
    StatusPanels panels;
    auto* state = panels.findChild<QLabel*>(u"stateLabel"_s);
    const QStringList faults = {u"第 1 项：缺少 url"_s, u"第 3 项：缺少 name"_s};
    panels.showSourceFaults(u"sources.json"_s, faults);
    // The panel names the file and counts the faults, and its tooltip puts each fault on a line of
    // its own.
    QCOMPARE(state->text(), u"sources.json：2 项有误，已跳过"_s);
    QCOMPARE(state->toolTip(), faults.join(u'\n'));

    // The file mended: its note goes.
    panels.showSourceFaults(u"sources.json"_s, {});
    // An empty fault list removes the note while the note is still what the panel shows.
    QCOMPARE(state->text(), QString());

    // A state that replaced the note stays when the file is mended.
    panels.showSourceFaults(u"sources.json"_s, faults);
    panels.setState(u"网络错误"_s);
    QCOMPARE(state->toolTip(), u"网络错误"_s);
    // The note was already replaced by "网络错误", so mending the file leaves that state alone.
    panels.showSourceFaults(u"sources.json"_s, {});
    QCOMPARE(state->text(), u"网络错误"_s);
}

void TestMainWindowParts::statusPanels_showOutsideTextPlain()
{
    StatusPanels panels;
    // Every label is plain text, so markup in outside text shows as the characters typed.
    for (QLabel* label : panels.findChildren<QLabel*>())
        QCOMPARE(label->textFormat(), Qt::PlainText);

    // A server's reason, a sources.json message quoting a url.
    const QString reason = u"<h1>502</h1>"_s;
    panels.setState(reason);
    auto* state = panels.findChild<QLabel*>(u"stateLabel"_s);
    QCOMPARE(state->text(), reason);
    QCOMPARE(RenderedText(state->toolTip()), reason);
    const QStringList faults = {
        u"第 1 项（坏源）：url “<img width=30000 height=30000 src=x>” 不是 http 或 https 地址"_s};
    panels.showSourceFaults(u"sources.json"_s, faults);
    // The fault quotes an image 30,000 pixels square; the tooltip must render to the quoted
    // characters rather than lay out the image.
    QCOMPARE(RenderedText(state->toolTip()), faults.first());
}

void TestMainWindowParts::checkItems_handlerSeesTheMarksOfBeforeTheClick_data()
{
    QTest::addColumn<CheckItems::Look>("look");
    QTest::newRow("check items") << CheckItems::Look::Check;
    QTest::newRow("radio items") << CheckItems::Look::Radio;
}

// Qt flips a checkable action's mark before it emits triggered; CheckItems is expected to undo
// that, so the handler sees the old marks and only its own checkOnly call changes them.
void TestMainWindowParts::checkItems_handlerSeesTheMarksOfBeforeTheClick()
{
    QFETCH(CheckItems::Look, look);
    QMenu menu;
    CheckItems items(look);
    for (int i = 0; i < 3; ++i)
        items.add(&menu, u"item%1"_s.arg(i), u"第 %1 项"_s.arg(i));
    items.checkOnly(0);
    QList<bool> seen;
    int chosen = -1;
    bool setMarks = false;
    // The handler records the marks and index at signal time, and marks the chosen item only when
    // setMarks is true.
    connect(&items, &CheckItems::chosen, this, [&](int index) {
        seen = marks(items);
        chosen = index;
        if (setMarks)
            items.checkOnly(index);
    });

    // A handler that sets nothing leaves the marks as they were.
    items.item(1)->trigger();
    QCOMPARE(chosen, 1);
    QCOMPARE(seen, (QList<bool>{true, false, false}));
    QCOMPARE(marks(items), (QList<bool>{true, false, false}));
    items.item(0)->trigger(); // Qt would clear the mark
    QCOMPARE(seen, (QList<bool>{true, false, false}));
    QCOMPARE(marks(items), (QList<bool>{true, false, false}));

    // The handler's marks are the ones that stay.
    setMarks = true;
    // The handler still sees item 0 marked, and its checkOnly(2) leaves item 2 as the only mark.
    items.item(2)->trigger();
    QCOMPARE(seen, (QList<bool>{true, false, false}));
    QCOMPARE(marks(items), (QList<bool>{false, false, true}));
    QVERIFY(items.isChecked(2) && !items.isChecked(0));
}

int main(int argc, char** argv)
{
    // QLabel and QMenu need a QApplication, not only a core application.
    QApplication app(argc, argv);
    TestMainWindowParts test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainwindow_parts.moc"
