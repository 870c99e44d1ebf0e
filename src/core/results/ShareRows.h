#pragma once

#include "shares/ShareState.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace sarnivo {

class ResultsModel;

// Which rows of the list hold which cloud-disk share, for the rows the list
// holds now: the share states the rows show come from here, and so do the
// links to ask about and the order to ask in. Answers for rows of an
// earlier list find no row and change nothing.
class ShareRows
{
public:
    // `results` must outlive this object.
    explicit ShareRows(ResultsModel& results);

    // Starts over with the rows `results` holds now. When `checking`, every
    // row whose address names a share shows that it is being checked, and
    // the shares to ask about come back, each once, top down; otherwise no
    // row shows a state and nothing is to be asked.
    QStringList start(bool checking);

    // Takes in the rows appended to the list from model row `first` on,
    // checked or not as start() said: each of them whose address names a
    // share shows what its share's rows above show, or else that it is being
    // checked; the shares new to the list come back, each once, top down.
    QStringList append(int first);

    // The answer for `link`: each row holding it shows `state`. False when
    // no row holds it.
    bool answer(const QString& link, ShareState state);

    // The shares still unanswered among `rows` (the model's rows, in the
    // order given, e.g. those on screen), each once: what to ask next.
    QStringList waitingAmong(const QList<int>& rows) const;

    // Whether any row holds a share being checked or answered.
    bool isEmpty() const { return m_rows.isEmpty(); }
    // The rows holding `link`, top down; none for a link of no row.
    QList<int> rowsOf(const QString& link) const { return m_rows.value(link); }

    // The panel's summary of the answers so far; empty when no row holds a share.
    QString countsText() const;

private:
    // Marks the rows from `first` on that hold a share and gives the shares
    // first met among them.
    QStringList takeIn(int first, QList<ShareState>& states);

    ResultsModel& m_results;
    QHash<QString, QList<int>> m_rows; // by link
    bool m_checking = false;
};

} // namespace sarnivo
