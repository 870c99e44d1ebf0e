#include "SearchCommand.h"

#include "results/ResultsTable.h"
#include "search/PageLoader.h"
#include "search/SearchCycle.h"
#include "search/SourceCatalogue.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QTextStream>

namespace sarnivo {

namespace {

// The command line's answer to what the window's keyword box and source
// group say.
class FixedInputs : public SearchInputs
{
public:
    FixedInputs(const QString& keyword, const QString& caption)
        : m_keyword(keyword), m_caption(caption)
    {
    }
    QString KeywordText() const override { return m_keyword; }
    QString SelectedCaption() const override { return m_caption; }

private:
    QString m_keyword;
    QString m_caption;
};

} // namespace

int RunSearch(const SearchSource& source, const QString& keywordText, RowFormat format,
              QTextStream& out, QTextStream& errors)
{
    QNetworkAccessManager network;
    PageLoader loader(&network);
    ResultsTable table;
    table.InitResultsTable();
    const FixedInputs inputs(keywordText, source.caption);
    SearchCycle cycle(loader, table, inputs);

    // The loader always ends its load (its time limits see to that), and
    // with one request there is always a finish to wait for.
    QEventLoop loop;
    QString failureReason;
    QObject::connect(&cycle, &SearchCycle::SearchFinished, &loop,
                     [&](const QString& reason) {
                         failureReason = reason;
                         loop.quit();
                     });
    cycle.StartSearch();
    if (!loader.Busy())
        return 2;
    loop.exec();

    PrintRows(out, table, cycle.TitlesAppended(), format);
    out.flush();
    const QUrl blocked = cycle.BlockedAddress();
    if (!blocked.isEmpty()) {
        errors << "sarnivo-cli: " << SearchBlockedMessage() << '\n'
               << "sarnivo-cli: " << blocked.toString(QUrl::FullyEncoded) << '\n';
        return kSearchBlockedStatus;
    }
    if (failureReason.isEmpty())
        return 0;
    errors << "sarnivo-cli: " << failureReason << '\n';
    return kSearchFailedStatus;
}

} // namespace sarnivo
