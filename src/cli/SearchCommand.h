#pragma once

#include "RowPrinter.h"

#include <QString>

class QTextStream;

namespace sarnivo {

struct SearchSource;

// Exit status of a search whose page did not load.
inline constexpr int kSearchFailedStatus = 3;
// Exit status of a search that the engine stopped with its verification page.
inline constexpr int kSearchBlockedStatus = 4;

// Searches `source` for `keywordText` with the page loader and search the
// window uses, waits for the outcome and prints the rows as `parse` prints
// them. Returns 0; or kSearchFailedStatus with the loader's reason written
// to `errors` when the page did not load; or kSearchBlockedStatus with the
// window's message and the search address (to pass the check in a browser)
// written to `errors` when the engine answered with its verification page;
// or 2 when the keyword is blank and nothing was requested. A search that
// gives no rows prints none (the JSON form prints its object with no rows
// and an empty elapsed text). With `checkLinks`, each row's link (its
// destination where the row has one) is checked as a share of the cloud disk
// before the rows are printed, and every row carries its share state.
int RunSearch(const SearchSource& source, const QString& keywordText, RowFormat format,
              QTextStream& out, QTextStream& errors, bool checkLinks = false);

// The id of the engine the site sources are searched with.
QString BuiltInEngineId();

// The share state of each row, as the rows show it: the state word of the
// row's link (its destination where it has one), empty for a row without a
// link and for a link that is no share. Checks the links at the checker's
// pace against the service Config.ini names.
void AddShareStates(PrintedRows& rows);

} // namespace sarnivo
