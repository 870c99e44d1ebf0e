#include "RowPrinter.h"

#include "results/ResultsTable.h"

#include <QTextStream>

namespace sarnivo {

namespace {

void printText(QTextStream& out, const ResultsTable& table)
{
    for (int row = 1; row < table.RowCount(); ++row) {
        out << EscapeField(table.CellText(ResultsTable::kNumberColumn, row)) << '\t'
            << EscapeField(table.CellText(ResultsTable::kTitleColumn, row)) << '\t'
            << EscapeField(table.CellText(ResultsTable::kLinkColumn, row)) << '\n';
    }
}

void printJson(QTextStream& out, const ResultsTable& table, int count)
{
    // Written by hand so the keys keep the documented order.
    out << "{\"count\": " << count << ", \"rows\": [";
    for (int row = 1; row < table.RowCount(); ++row) {
        if (row > 1)
            out << ", ";
        out << "{\"row\": " << row
            << ", \"number\": " << JsonString(table.CellText(ResultsTable::kNumberColumn, row))
            << ", \"title\": " << JsonString(table.CellText(ResultsTable::kTitleColumn, row))
            << ", \"link\": " << JsonString(table.CellText(ResultsTable::kLinkColumn, row))
            << '}';
    }
    out << "], \"found\": " << JsonString(table.PanelText(ResultsTable::kFoundPanel))
        << ", \"elapsed\": " << JsonString(table.PanelText(ResultsTable::kElapsedPanel))
        << "}\n";
}

} // namespace

QString EscapeField(const QString& field)
{
    QString escaped;
    escaped.reserve(field.size());
    for (const QChar c : field) {
        switch (c.unicode()) {
        case u'\t': escaped += QLatin1String("\\t"); break;
        case u'\n': escaped += QLatin1String("\\n"); break;
        case u'\r': escaped += QLatin1String("\\r"); break;
        case u'\\': escaped += QLatin1String("\\\\"); break;
        default: escaped += c;
        }
    }
    return escaped;
}

QString JsonString(const QString& text)
{
    QString json;
    json.reserve(text.size() + 2);
    json += QLatin1Char('"');
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'"': json += QLatin1String("\\\""); break;
        case u'\\': json += QLatin1String("\\\\"); break;
        case u'\b': json += QLatin1String("\\b"); break;
        case u'\f': json += QLatin1String("\\f"); break;
        case u'\n': json += QLatin1String("\\n"); break;
        case u'\r': json += QLatin1String("\\r"); break;
        case u'\t': json += QLatin1String("\\t"); break;
        default:
            if (c.unicode() < 0x20)
                json += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
            else
                json += c;
        }
    }
    json += QLatin1Char('"');
    return json;
}

void PrintRows(QTextStream& out, const ResultsTable& table, int count, RowFormat format)
{
    if (format == RowFormat::Json)
        printJson(out, table, count);
    else
        printText(out, table);
}

} // namespace sarnivo
