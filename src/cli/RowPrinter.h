#pragma once

#include "extract/SearchResult.h"

#include <QString>

class QTextStream;

namespace sarnivo {

enum class RowFormat {
    Text, // one row per line: number, title, link, separated by tabs
    Json, // one object with the count, the rows and both status panels' texts
};

// A cell as one tab-separated field that a page cannot use to drive the
// terminal: tab, newline, carriage return and backslash are written \t, \n,
// \r and \\; every other control character (U+0000 to U+001F, U+007F and
// U+0080 to U+009F) is written \xHH, its code in two lowercase hex digits.
QString EscapeField(const QString& field);

// The text as a JSON string literal, quotes included.
QString JsonString(const QString& text);

// Rows as the window's result list shows them: row k (from 1) carries the
// number k when it has a link, an empty number otherwise. `elapsedSeconds`
// is the parse's time, written in the JSON form only; a negative value
// stands for no parse at all (a search whose page did not load) and leaves
// the elapsed text empty.
void PrintRows(QTextStream& out, const SearchResults& results, double elapsedSeconds,
               RowFormat format);

} // namespace sarnivo
