#include "RowPrinter.h"

#include "results/ResultsModel.h"

#include <QTextStream>

#include <algorithm>

namespace sarnivo {

namespace {

// What a terminal may read as a command rather than a character.
bool isControl(char16_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f);
}

bool needsJsonEscape(QChar c)
{
    return c.unicode() < 0x20 || c == QLatin1Char('"') || c == QLatin1Char('\\');
}

// The rows go out one field at a time into the stream's buffer: no row, and
// no field without anything to escape, is copied on the way.
void writeJsonString(QTextStream& out, const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), needsJsonEscape))
        out << '"' << text << '"';
    else
        out << JsonString(text);
}

void printText(QTextStream& out, const PrintedRows& rows, bool shares)
{
    for (qsizetype i = 0; i < rows.size() && out.status() == QTextStream::Ok; ++i) {
        const PrintedRow& row = rows.at(i);
        if (!row.link.isEmpty())
            out << i + 1;
        out << '\t' << EscapeField(row.title) << '\t' << EscapeField(row.link);
        if (shares)
            out << '\t' << EscapeField(row.share);
        out << '\n';
    }
}

void printJson(QTextStream& out, const PrintedRows& rows, const PrintOptions& options)
{
    // Written by hand so the keys keep the documented order.
    out << "{\"count\": " << rows.size() << ", \"rows\": [";
    for (qsizetype i = 0; i < rows.size() && out.status() == QTextStream::Ok; ++i) {
        const PrintedRow& row = rows.at(i);
        if (i > 0)
            out << ", ";
        out << "{\"row\": " << i + 1 << ", \"number\": \"";
        if (!row.link.isEmpty())
            out << i + 1;
        out << "\", \"title\": ";
        writeJsonString(out, row.title);
        out << ", \"link\": ";
        writeJsonString(out, row.link);
        out << ", \"target\": ";
        writeJsonString(out, row.target);
        if (options.shares) {
            out << ", \"share\": ";
            writeJsonString(out, row.share);
        }
        out << '}';
    }
    const double elapsedSeconds = options.elapsedSeconds;
    const bool parsed = elapsedSeconds >= 0;
    out << "], \"found\": " << JsonString(FoundCountText(rows.size()))
        << ", \"elapsed\": " << JsonString(parsed ? ElapsedText(elapsedSeconds) : QString())
        << ", \"found_count\": " << rows.size()
        << ", \"elapsed_ms\": " << QString::number(parsed ? elapsedSeconds * 1000.0 : 0.0, 'f', 3);
    if (!options.engine.isEmpty())
        out << ", \"engine\": " << JsonString(options.engine);
    out << "}\n";
}

} // namespace

QString EscapeField(const QString& field)
{
    // Nearly every field has nothing to escape and is handed back as it is,
    // without a copy.
    qsizetype first = 0;
    while (first < field.size() && !isControl(field.at(first).unicode())
           && field.at(first) != QLatin1Char('\\'))
        ++first;
    if (first == field.size())
        return field;

    QString escaped;
    escaped.reserve(field.size() + 8);
    escaped.append(QStringView(field).first(first));
    for (qsizetype i = first; i < field.size(); ++i) {
        const char16_t c = field.at(i).unicode();
        switch (c) {
        case u'\t':
            escaped += QLatin1String("\\t");
            break;
        case u'\n':
            escaped += QLatin1String("\\n");
            break;
        case u'\r':
            escaped += QLatin1String("\\r");
            break;
        case u'\\':
            escaped += QLatin1String("\\\\");
            break;
        default:
            if (isControl(c))
                escaped += QStringLiteral("\\x%1").arg(uint(c), 2, 16, QLatin1Char('0'));
            else
                escaped += QChar(c);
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
        case u'"':
            json += QLatin1String("\\\"");
            break;
        case u'\\':
            json += QLatin1String("\\\\");
            break;
        case u'\b':
            json += QLatin1String("\\b");
            break;
        case u'\f':
            json += QLatin1String("\\f");
            break;
        case u'\n':
            json += QLatin1String("\\n");
            break;
        case u'\r':
            json += QLatin1String("\\r");
            break;
        case u'\t':
            json += QLatin1String("\\t");
            break;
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

PrintedRows PrintedRowsOf(SearchResults&& results)
{
    PrintedRows rows;
    rows.reserve(results.size());
    for (SearchResult& result : results)
        rows.append({std::move(result.title), std::move(result.link), QString(), QString()});
    results.clear();
    return rows;
}

PrintedRows PrintedRowsOf(const EngineResults& results)
{
    PrintedRows rows;
    rows.reserve(results.size());
    for (const EngineResult& result : results)
        rows.append({result.title, result.link, result.target, QString()});
    return rows;
}

void PrintRows(QTextStream& out, const PrintedRows& rows, const PrintOptions& options)
{
    if (options.format == RowFormat::Json)
        printJson(out, rows, options);
    else
        printText(out, rows, options.shares);
}

void PrintRows(QTextStream& out, const SearchResults& results, double elapsedSeconds,
               RowFormat format)
{
    PrintOptions options;
    options.format = format;
    options.elapsedSeconds = elapsedSeconds;
    PrintRows(out, PrintedRowsOf(SearchResults(results)), options);
}

} // namespace sarnivo
