/*
 * Ties the rows of a ResultsModel to share checks: m_rows maps each distinct share address to the
 * rows that open it, so one check per address answers all of those rows. start clears the map and,
 * when checking, takes in every row; append takes in rows added later, but only after a start with
 * checking. The lists returned hold the addresses still to be asked about, each once. answer
 * spreads a result to all rows of a link, and waitingAmong gathers the addresses still Checking
 * among given rows.
 */
#include "ShareRows.h"

#include "ResultsModel.h"
#include "shares/ShareLink.h"

#include <QSet>

namespace sarnivo {

ShareRows::ShareRows(ResultsModel& results) : m_results(results) {}

QStringList ShareRows::start(bool checking)
{
    m_rows.clear();
    m_checking = checking;
    // Rows whose address is no share, and every row when not checking, stay Unsupported.
    QList<ShareState> states(m_results.rowCount(), ShareState::Unsupported);
    const QStringList links = checking ? takeIn(0, states) : QStringList();
    m_results.setShareStates(std::move(states));
    return links;
}

QStringList ShareRows::append(int first)
{
    if (!m_checking || first < 0 || first >= m_results.rowCount())
        return {};
    // Starting from the current states keeps earlier rows' answers; takeIn only writes rows from
    // `first` on.
    QList<ShareState> states = m_results.shareStates();
    const QStringList links = takeIn(first, states);
    m_results.setShareStates(std::move(states));
    return links;
}

QStringList ShareRows::takeIn(int first, QList<ShareState>& states)
{
    QStringList links;
    const int rows = m_results.rowCount();
    for (int row = first; row < rows; ++row) {
        const QString address = m_results.openAddress(row);
        if (!ParseShareLink(address))
            continue;
        QList<int>& holding = m_rows[address];
        // If rows 2 and 5 share an address, row 2 returns it and becomes Checking, and row 5
        // copies row 2's state, which may already be answered.
        if (holding.isEmpty()) {
            links.append(address);
            states[row] = ShareState::Checking;
        } else {
            // The share is asked about, or answered, already.
            states[row] = states.at(holding.first());
        }
        holding.append(row);
    }
    return links;
}

bool ShareRows::answer(const QString& link, ShareState state)
{
    const auto holding = m_rows.constFind(link);
    // A link never taken in since the last start changes nothing and reports false.
    if (holding == m_rows.cend())
        return false;
    for (const int row : *holding)
        m_results.setShareState(row, state);
    return true;
}

QStringList ShareRows::waitingAmong(const QList<int>& rows) const
{
    QStringList links;
    QSet<QString> seen;
    for (const int row : rows) {
        if (m_results.shareState(row) != ShareState::Checking)
            continue;
        const QString link = m_results.openAddress(row);
        // `seen` lists an address once even when several waiting rows open it.
        if (m_rows.contains(link) && !seen.contains(link)) {
            seen.insert(link);
            links.append(link);
        }
    }
    return links;
}

QString ShareRows::countsText() const
{
    // Empty text until some share row has been taken in since the last start.
    return m_rows.isEmpty() ? QString() : ShareCountsText(m_results.shareStates());
}

} // namespace sarnivo
