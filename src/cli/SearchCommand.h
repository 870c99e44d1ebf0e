#pragma once

#include "CommandLine.h"
#include "RowPrinter.h"

#include "engines/Engine.h"
#include "engines/EngineSettings.h"

#include <QString>

class QTextStream;

namespace sarnivo {

struct SearchSource;

// How a search is asked and its rows printed.
struct SearchOptions
{
    RowFormat format = RowFormat::Text;
    // Each row's link (its destination where the row has one) is checked as
    // a share of the cloud disk before the rows are printed, and every row
    // carries its share state.
    bool checkLinks = false;
    // Only this engine is asked, whatever its rest, with no fallback.
    QString engineId;
    // The rows go to a terminal (see PrintOptions).
    bool terminal = false;
    // With more than 1, the pages after the first follow as the window's
    // 更多结果 asks for them (Search::more(): the engine that answered, at
    // least a second after its page before, rows already printed left out),
    // until this many pages came or the results end; all rows are printed
    // as one list, numbered on. A later page that fails or is blocked ends
    // the paging with a note on the errors; the rows so far are printed and
    // the status is the first page's.
    int pages = 1;
};

// The most pages `search --pages` asks for.
inline constexpr int kMaxSearchPages = 10;

// Searches `source` for `keywordText` with the page loader and search the
// window uses, waits for the outcome and prints the rows as `parse` prints
// them. Returns 0; or kSearchFailedStatus with the reason written to
// `errors` when no page answered (none loaded, or none was understood); or
// kSearchBlockedStatus with the window's message and the search address (to
// pass the check in a browser) written to `errors` when an engine answered
// with its verification page; or kUsageStatus when the keyword is blank and
// nothing was requested. An engine whose page was not understood is named
// on `errors` as the search goes on. Every message is escaped (Complain). A
// search that gives no rows prints none (the JSON form prints its object
// with no rows and an empty elapsed text, CSV its header line).
// The engines are `engines` as Config.ini in the working directory orders
// and places them ([Engines] Order= and base addresses), tried in that order
// until one answers, those at rest skipped (the rest of EngineRest's default
// file, shared with the window).
int RunSearch(const SearchSource& source, const QString& keywordText, const SearchOptions& options,
              QTextStream& out, QTextStream& errors, const QList<Engine>& engines);

// The share state of each row, as the rows show it: the state word of the
// row's link (its destination where it has one), empty for a row without a
// link and for a link that is no share. Checks the links at the checker's
// pace against the service Config.ini names.
QStringList ShareStates(const SearchResults& rows);

// The engines a search tries out of `engines`: the one named (none when the
// id is unknown), else the order and addresses of Config.ini in the working
// directory.
QList<ConfiguredEngine> EnginesToTry(const QList<Engine>& engines, const QString& engineId);

} // namespace sarnivo
