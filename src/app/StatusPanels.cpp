/*
 * Builds a status bar of three plain-text labels: two fixed-width panels for the counts and the
 * elapsed time, and a stretching third that joins four state parts. The count setters store their
 * row figures and rebuild the first panel through showCounts, which widens it when the text needs
 * more than kPanelWidth. Each state setter stores its part and rebuilds the third panel through
 * showStateText. showSourceFaults puts its note into the state part and keeps the messages for the
 * tooltip while that note is still the state. A left double-click on the third panel is caught by
 * an event filter and emits stateDoubleClicked.
 */
#include "StatusPanels.h"

#include "PlainText.h"
#include "results/ResultsModel.h"

#include <QLabel>

#include <QMouseEvent>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace sarnivo {

StatusPanels::StatusPanels(QWidget* parent) : QStatusBar(parent)
{
    setObjectName(u"statusBar"_s);
    setSizeGripEnabled(false);
    m_found = new QLabel(this);
    m_found->setObjectName(u"foundLabel"_s);
    m_elapsed = new QLabel(this);
    m_elapsed->setObjectName(u"elapsedLabel"_s);
    m_stateLabel = new QLabel(this);
    m_stateLabel->setObjectName(u"stateLabel"_s);
    for (QLabel* panel : {m_found, m_elapsed, m_stateLabel})
        panel->setTextFormat(Qt::PlainText);
    for (QLabel* panel : {m_found, m_elapsed}) {
        panel->setFixedWidth(kPanelWidth);
        addWidget(panel);
    }
    // Stretch 1 gives the state panel all the width the two fixed panels leave.
    addWidget(m_stateLabel, 1);
    // The filter lets the bar see the label's double-clicks without a subclass of QLabel.
    m_stateLabel->installEventFilter(this);
}

void StatusPanels::showFound(qsizetype rows)
{
    m_foundRows = rows;
    showCounts();
}

void StatusPanels::showShown(qsizetype rows)
{
    m_shownRows = rows;
    // Until a found count arrives, a shown count is only stored; the next showFound uses it.
    if (m_foundRows >= 0)
        showCounts();
}

void StatusPanels::showCounts()
{
    // A shown count of -1 means every row is shown, so only the found count appears.
    const QString text =
        m_shownRows < 0 ? FoundCountText(m_foundRows) : ShownCountText(m_shownRows, m_foundRows);
    m_found->setText(text);
    // The panel widens for a count that does not fit, rather than cut it.
    const QMargins margins = m_found->contentsMargins();
    // Example: with zero margins, a count 100 px wide needs 104, under 130, so the panel stays
    // 130; a 140 px count needs 144 and the panel widens to that.
    const int needed = m_found->fontMetrics().horizontalAdvance(text) + margins.left()
                       + margins.right() + 2 * m_found->margin() + 4;
    m_found->setFixedWidth(std::max(kPanelWidth, needed));
}

void StatusPanels::showElapsed(double seconds)
{
    m_elapsed->setText(ElapsedText(seconds));
}

void StatusPanels::setState(const QString& text)
{
    m_state = text;
    showStateText();
}

void StatusPanels::setEngine(const QString& text)
{
    m_engine = text;
    showStateText();
}

void StatusPanels::setUnread(const QString& text)
{
    m_unread = text;
    showStateText();
}

void StatusPanels::setShares(const QString& text)
{
    m_shares = text;
    showStateText();
}

void StatusPanels::showSourceFaults(const QString& fileName, const QStringList& messages)
{
    const QString note = messages.isEmpty()
                             ? QString()
                             : u"%1：%2 项有误，已跳过"_s.arg(fileName).arg(messages.size());
    // A new note replaces the state. With no faults, the old note is cleared only while it is
    // still the state, so a state set since then stays.
    if (!note.isEmpty())
        m_state = note;
    else if (!m_sourcesNote.isEmpty() && m_state == m_sourcesNote)
        m_state.clear();
    m_sourcesNote = note;
    m_sourceFaults = messages;
    showStateText();
}

void StatusPanels::showStateText()
{
    QStringList parts;
    // The parts keep this order; empty ones are skipped, so no double separators appear.
    for (const QString& part : {m_state, m_engine, m_unread, m_shares}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    const QString text = parts.join(u"  "_s);
    m_stateLabel->setText(text);
    // A long message is cut at the window's edge; the whole of it stays a
    // hover away, and so does each fault of the sources file.
    const bool sourcesNote = !m_sourcesNote.isEmpty() && m_state == m_sourcesNote;
    // The fault list is the tooltip only while the note is what the state says; otherwise the
    // tooltip is the joined text.
    m_stateLabel->setToolTip(ToolTipText(sourcesNote ? m_sourceFaults.join(u'\n') : text));
}

bool StatusPanels::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_stateLabel && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
        emit stateDoubleClicked();
    // The event is passed on, never consumed, so the label still gets it.
    return QStatusBar::eventFilter(watched, event);
}

QString ShownCountText(qsizetype shown, qsizetype found)
{
    return u"显示 %1 / "_s.arg(shown) + FoundCountText(found);
}

} // namespace sarnivo
