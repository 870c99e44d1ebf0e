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
};

// A cell as one tab-separated field that a page cannot use to drive the
// terminal: tab, newline, carriage return and backslash are written \t, \n,
// \r and \\; every other control character (U+0000 to U+001F, U+007F and
// U+0080 to U+009F) is written \xHH, its code in two lowercase hex digits.
QString EscapeField(const QString& field);

// The text as a JSON string literal, quotes included.
QString JsonString(const QString& text);

// Text rows written one at a time, in the form PrintRows writes them, for a
// parse that hands its rows over as it makes them. A failed write shows in
// the stream's status.
class TextRowWriter
{
public:
    explicit TextRowWriter(QTextStream& out);
    ~TextRowWriter();
    TextRowWriter(const TextRowWriter&) = delete;
    TextRowWriter& operator=(const TextRowWriter&) = delete;

    // False once a write has failed.
    bool ok() const;
    // Row `index` (from 0), with its share state word as a fourth field when given.
    void write(qsizetype index, const SearchResult& row, const QString* share = nullptr);
    // Hands what is gathered to the stream's device.
    void finish();

private:
    struct Bytes;
    QTextStream& m_out;
    std::unique_ptr<Bytes> m_bytes;
};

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
// The same straight from the parse's results, without a copy of a long
// list; `shares` holds row i's share state word at i when options.shares.
void PrintRows(QTextStream& out, const SearchResults& results, const PrintOptions& options,
               const QStringList& shares = {});

// Rows as the window's result list shows them: row k (from 1) carries the
// number k when it has a link, an empty number otherwise. `elapsedSeconds`
// is the parse's time, written in the JSON form only; a negative value
// stands for no parse at all (a search whose page did not load) and leaves
// the elapsed text empty.
void PrintRows(QTextStream& out, const SearchResults& results, double elapsedSeconds,
               RowFormat format);

} // namespace sarnivo
