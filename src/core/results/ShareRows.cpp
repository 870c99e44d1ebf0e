#include "ShareRows.h"

#include "ResultsModel.h"
#include "shares/ShareLink.h"

#include <QSet>

namespace sarnivo {

ShareRows::ShareRows(ResultsModel& results) : m_results(results) {}

QStringList ShareRows::start(bool checking)
{
    m_rows.clear();
    QStringList links;
    const int rows = m_results.rowCount();
    QList<ShareState> states(rows, ShareState::Unsupported);
    if (checking) {
        for (int row = 0; row < rows; ++row) {
            const QString address = m_results.openAddress(row);
            if (!ParseShareLink(address))
                continue;
            QList<int>& holding = m_rows[address];
            if (holding.isEmpty())
                links.append(address);
            holding.append(row);
            states[row] = ShareState::Checking;
        }
    }
    m_results.setShareStates(std::move(states));
    return links;
}

bool ShareRows::answer(const QString& link, ShareState state)
{
    const auto holding = m_rows.constFind(link);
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
        if (m_rows.contains(link) && !seen.contains(link)) {
            seen.insert(link);
            links.append(link);
        }
    }
    return links;
}

QString ShareRows::countsText() const
{
    return m_rows.isEmpty() ? QString() : ShareCountsText(m_results.shareStates());
}

} // namespace sarnivo
