#pragma once

#include "extract/SearchResult.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class QTextStream;

namespace sarnivo {

enum class RowFormat {
    Text, // one row per line: number, title, link, separated by tabs
    Json, // one object with the count, the rows and both status panels' texts
    Csv,  // the window's export columns, one record per row, for programs
};

// A cell as one tab-separated field that a page cannot use to drive the
// terminal: tab, newline, carriage return and backslash are written \t, \n,
// \r and \\; every other control character (U+0000 to U+001F, U+007F and
// U+0080 to U+009F) is written \xHH, its code in two lowercase hex digits.
QString EscapeField(const QString& field);

// The text as a JSON string literal, quotes included, as QJsonDocument
// writes it, with DEL and the C1 controls written \u007f to \u009f.
QString JsonString(const QString& text);

struct PrintOptions
{
    RowFormat format = RowFormat::Text;
    // The parse's time, written in the JSON form only; negative: no parse
    // at all (a page that did not load), which leaves the elapsed text empty.
    double elapsedSeconds = 0;
    QString engine;      // the engine whose page it was, named in the JSON object when set
    bool shares = false; // each row's share state: a fourth field, "share" in JSON, 状态 in CSV
    // The rows go to a terminal. CSV keeps every field exactly for the
    // programs it is meant for; on a terminal it writes the controls that
    // could drive it (all but tab and line feed) as EscapeField writes them.
    bool terminal = false;
};

// Rows written one at a time as they come, in the form the options name:
// nothing is held but a buffer of the output. Row k (from 1) carries the
// number k when it has a link, an empty number otherwise, as the window's
// result list shows it. A failed write shows in the stream's status.
class RowWriter
{
public:
    // The JSON form names the count after the rows, so no row need be held
    // until the end.
    RowWriter(QTextStream& out, const PrintOptions& options);
    ~RowWriter();
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;

    // False once a write has failed.
    bool ok() const;
    // Row `index` (from 0), with its share state word (ShareStateWord, empty
    // for no share) when the options ask for shares.
    void write(qsizetype index, const SearchResult& row, const QString* share = nullptr);
    // What the parse took, when it is known only after the rows were written
    // (options.elapsedSeconds otherwise); negative: nothing was parsed.
    void setElapsedSeconds(double seconds);
    // Ends the output (JSON: what follows the rows) and hands everything to
    // the stream. The destructor does it if it was not done.
    void finish();

private:
    class Output;
    std::unique_ptr<Output> m_output;
};

// The rows of a list, as RowWriter writes them; `shares` holds row i's share
// state word at i when options.shares.
void PrintRows(QTextStream& out, const SearchResults& results, const PrintOptions& options,
               const QStringList& shares = {});

// The same with only the elapsed time and the form given.
void PrintRows(QTextStream& out, const SearchResults& results, double elapsedSeconds,
               RowFormat format);

} // namespace sarnivo
