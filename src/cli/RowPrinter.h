#pragma once

#include "engines/SearchEngines.h"
#include "extract/SearchResult.h"

#include <QList>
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

// One row as the tool prints it.
struct PrintedRow
{
    QString title;
    QString link;
    QString target; // the destination the page gives for the link, else empty
    QString share;  // the state word of the link's share; empty when it is no share
};

using PrintedRows = QList<PrintedRow>;

// Takes the results' strings over, so that a long list is not held twice.
PrintedRows PrintedRowsOf(SearchResults&& results);
PrintedRows PrintedRowsOf(const EngineResults& results);

struct PrintOptions
{
    RowFormat format = RowFormat::Text;
    // The parse's time, written in the JSON form only; negative: no parse
    // at all (a page that did not load), which leaves the elapsed text empty.
    double elapsedSeconds = 0;
    QString engine;      // the engine whose page it was, named in the JSON object when set
    bool shares = false; // each row's share state: a fourth field, "share" in JSON
};

// Rows as the window's result list shows them: row k (from 1) carries the
// number k when it has a link, an empty number otherwise.
void PrintRows(QTextStream& out, const PrintedRows& rows, const PrintOptions& options);

// Rows as the window's result list shows them: row k (from 1) carries the
// number k when it has a link, an empty number otherwise. `elapsedSeconds`
// is the parse's time, written in the JSON form only; a negative value
// stands for no parse at all (a search whose page did not load) and leaves
// the elapsed text empty.
void PrintRows(QTextStream& out, const SearchResults& results, double elapsedSeconds,
               RowFormat format);

} // namespace sarnivo
