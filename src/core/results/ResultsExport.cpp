/*
 * Turns export rows into CSV or JSON bytes and writes them out, either as one whole file or a row
 * at a time to a device. Both CSV paths share csvStart for the optional byte order mark and the
 * caption line, and csvLine, which joins the cells from cellsOf in column order and quotes or
 * guards each one through appendField. WriteExportFile builds the whole text first, then writes it
 * through a QSaveFile, so only a complete, synced file replaces the target. CsvRowWriter sends the
 * start when it is made and one line per write(); after its first short write it writes nothing
 * more.
 */
#include "ResultsExport.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <unistd.h>

namespace sarnivo {

namespace {

constexpr QByteArrayView kUtf8Bom("\xEF\xBB\xBF");

// Only the first character decides. Example: "=1+1" and "-5" are guarded, "a=b" is not, and a
// one-character cell such as "-" or "=" is never guarded.
bool startsLikeFormula(const QString& cell)
{
    // One such character alone ("-" for an unknown size) is no formula.
    if (cell.size() < 2)
        return false;
    switch (cell.front().unicode()) {
    case u'=':
    case u'+':
    case u'-':
    case u'@':
    case u'\t':
    case u'\r':
    case u'\n':
        return true;
    default:
        return false;
    }
}

// The guard mark goes inside the opening quote, so the spreadsheet still sees it as the cell's
// first character. Example: =a,b needs both and is written as "'=a,b" with the surrounding quotes.
void appendField(QString& line, const QString& cell, bool guardFormulas)
{
    const bool guard = guardFormulas && startsLikeFormula(cell);
    const bool quote =
        cell.contains(u',') || cell.contains(u'"') || cell.contains(u'\r') || cell.contains(u'\n');
    if (quote)
        line += u'"';
    if (guard)
        line += u'\'';
    if (quote) {
        // The doubling runs on a copy because replace() changes the string it is called on, and
        // cell is const.
        QString doubled = cell;
        line += doubled.replace(u'"', QStringLiteral("\"\""));
        line += u'"';
    } else {
        line += cell;
    }
}

// The line is built as UTF-16 and encoded once at the end, so every field reaches the output as
// UTF-8. Every line ends with CR LF, the last one included.
QByteArray csvLine(const QStringList& cells, bool guardFormulas)
{
    QString line;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        if (i > 0)
            line += u',';
        appendField(line, cells.at(i), guardFormulas);
    }
    line += QStringLiteral("\r\n");
    return line.toUtf8();
}

// This order must stay the same as ExportColumnCaptions and the JSON keys in ExportJson. Otherwise
// the cells land under the wrong captions.
QStringList cellsOf(const ExportRow& row)
{
    const SearchResult& r = row.result;
    return {row.number, r.title, r.link, r.target, r.size, r.date, row.state};
}

// The caption line is always written with the guard off, whatever the options say.
QByteArray csvStart(const CsvOptions& options)
{
    QByteArray start = options.byteOrderMark ? kUtf8Bom.toByteArray() : QByteArray();
    return start + csvLine(ExportColumnCaptions(), false);
}

} // namespace

QStringList ExportColumnCaptions()
{
    return {QStringLiteral("序号"), QStringLiteral("资源名称"), QStringLiteral("链接"),
            QStringLiteral("目标"), QStringLiteral("大小"),     QStringLiteral("日期"),
            QStringLiteral("状态")};
}

// Example: "a.JSON" stays as it is and becomes JSON, and "list" becomes "list.csv" as CSV.
ExportTarget ExportTargetFor(const QString& chosenPath)
{
    if (chosenPath.isEmpty())
        return {};
    if (chosenPath.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        return {chosenPath, ExportFormat::Json};
    if (chosenPath.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
        return {chosenPath, ExportFormat::Csv};
    return {chosenPath + QStringLiteral(".csv"), ExportFormat::Csv};
}

QByteArray ExportCsv(const ExportRows& rows, const CsvOptions& options)
{
    QByteArray csv = csvStart(options);
    for (const ExportRow& row : rows)
        csv += csvLine(cellsOf(row), options.guardFormulas);
    return csv;
}

QByteArray ExportJson(const ExportRows& rows)
{
    QJsonArray array;
    for (const ExportRow& row : rows) {
        const SearchResult& r = row.result;
        array.append(QJsonObject{
            {QStringLiteral("number"), row.number},
            {QStringLiteral("title"), r.title},
            {QStringLiteral("link"), r.link},
            {QStringLiteral("target"), r.target},
            {QStringLiteral("size"), r.size},
            {QStringLiteral("date"), r.date},
            {QStringLiteral("state"), row.state},
        });
    }
    return QJsonDocument(array).toJson(QJsonDocument::Indented);
}

bool WriteExportFile(const ExportTarget& target, const ExportRows& rows)
{
    // An empty path, which ExportTargetFor returns for an empty choice, writes nothing.
    if (target.path.isEmpty())
        return false;
    // CSV goes out with the default options here, so the byte order mark and the formula guard are
    // both on.
    const QByteArray bytes =
        target.format == ExportFormat::Json ? ExportJson(rows) : ExportCsv(rows);
    // QSaveFile commits whatever part of the text reached the disk and
    // ignores a failed sync: write unbuffered and check each step; leaving
    // without commit() removes the temporary file.
    QSaveFile file(target.path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return false;
    if (file.write(bytes) != bytes.size())
        return false;
    if (::fsync(file.handle()) != 0)
        return false;
    return file.commit();
}

// The start goes out at once. With a null device, ok() is already false when the constructor
// returns.
CsvRowWriter::CsvRowWriter(QIODevice* device, const CsvOptions& options)
    : m_device(device), m_options(options)
{
    put(csvStart(options));
}

void CsvRowWriter::write(const ExportRow& row)
{
    put(csvLine(cellsOf(row), m_options.guardFormulas));
}

// Once a write comes up short, m_ok stays false and every later line is dropped. So ok() reports
// the first failure, not the last one.
void CsvRowWriter::put(const QByteArray& bytes)
{
    if (m_ok)
        m_ok = m_device && m_device->write(bytes) == bytes.size();
}

} // namespace sarnivo
