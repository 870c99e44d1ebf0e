#pragma once

#include "extract/SearchResult.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace sarnivo {

// One row as the list shows it, for the export: the number in the list's
// first column (empty for a row that has none), the row itself, and what
// the state column says of its share (ShareStateCaption, empty when none).
struct ExportRow
{
    QString number;
    SearchResult result;
    QString state;

    friend bool operator==(const ExportRow&, const ExportRow&) = default;
};

using ExportRows = QList<ExportRow>;

// The columns of an export, in order: 序号, 资源名称, 链接, 目标, 大小, 日期,
// 状态 (number, title, link, target, size, date, state).
QStringList ExportColumnCaptions();

enum class ExportFormat { Csv, Json };

// Where an export goes and in which form.
struct ExportTarget
{
    QString path;
    ExportFormat format = ExportFormat::Csv;
};

// The file the user chose in the save dialog, told by its ending: ".json"
// in any letter case is JSON; ".csv" in any case is CSV; any other name is
// CSV and gets ".csv" added, so that the file written is always named for
// what it holds and opens in the right program (no export is refused). The
// dialog's own overwrite question covers only the name it gave back: with
// QFileDialog::setDefaultSuffix("csv") a name without an ending is covered;
// a name with another ending ("a.txt" becomes "a.txt.csv") is not, and the
// caller asks if it cares. An empty path stays empty.
ExportTarget ExportTargetFor(const QString& chosenPath);

// How CSV text is written.
//
// The file the window exports is meant for spreadsheet programs, so both
// are on by default:
// - byteOrderMark: a UTF-8 byte order mark first; without it spreadsheet
//   programs read the Chinese as the local code page. Programs that read
//   a pipe take it for part of the first column's name, so the command line
//   leaves it out.
// - guardFormulas: titles come from any web page, and a spreadsheet runs a
//   cell that starts with '=', '+', '-' or '@' as a formula (a link that
//   sends the sheet's cells away, or a command through DDE); so does one
//   that starts with a tab, CR or LF after some programs' import trims it.
//   Such a cell gets a "'" in front, which spreadsheets take as "this is
//   text". The cell then reads with that mark; the JSON export keeps every
//   text exactly, and so does CSV with the guard off (for scripts).
struct CsvOptions
{
    bool byteOrderMark = true;
    bool guardFormulas = true;
};

// CSV as RFC 4180 has it: UTF-8, the header line of ExportColumnCaptions(),
// then one line per row; each line ends with CR LF; a field that holds a
// comma, a double quote, CR or LF is put in double quotes, and a double
// quote in it doubled. Nothing else in a field is changed.
QByteArray ExportCsv(const ExportRows& rows, const CsvOptions& options = {});

// A JSON array with one object per row, keys number, title, link, target,
// size, date and state (each a string, as the list shows it), indented.
QByteArray ExportJson(const ExportRows& rows);

// The rows in the target's form, written to a new file beside it that is
// synced and renamed over it: a failed export leaves any earlier file as it
// was and no part of a new one. False when that could not be done.
bool WriteExportFile(const ExportTarget& target, const ExportRows& rows);

// CSV written a row at a time, as ExportCsv writes it, for output that is
// not held in memory whole (the command line's rows, printed as they come).
// The byte order mark and header line go out when it is made. A QTextStream
// user flushes the stream before and hands its device().
class CsvRowWriter
{
public:
    explicit CsvRowWriter(QIODevice* device, const CsvOptions& options = {});

    void write(const ExportRow& row);
    // False once the device took less than a whole line.
    bool ok() const { return m_ok; }

private:
    void put(const QByteArray& bytes);

    QIODevice* m_device;
    CsvOptions m_options;
    bool m_ok = true;
};

} // namespace sarnivo
