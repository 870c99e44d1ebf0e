#pragma once

#include <QString>

class QTextStream;

namespace sarnivo {

class ResultsTable;

enum class RowFormat {
    Text, // one row per line: number, title, link, separated by tabs
    Json, // one object with the count, the rows and both status panels
};

// A cell as one tab-separated field: tab, newline, carriage return and
// backslash written as \t, \n, \r and \\, so every row stays one line.
QString EscapeField(const QString& field);

// The text as a JSON string literal, quotes included.
QString JsonString(const QString& text);

// The rows the table shows (1 to RowCount() - 1). `count` is the number of
// titles the parse appended, written in the JSON form only.
void PrintRows(QTextStream& out, const ResultsTable& table, int count, RowFormat format);

} // namespace sarnivo
