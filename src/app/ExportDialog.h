#pragma once

#include <QString>

class QWidget;

namespace sarnivo {

// The save dialog of 导出结果…: Qt's own dialog (the same on every desktop,
// and one a test can answer), object name "exportDialog", starting at
// `suggestedPath`, with a filter for CSV and one for JSON. A name typed
// without an ending gets the one of the filter chosen, ".csv" at first; the
// dialog asks before it replaces a file of the name it gives back. Empty
// when cancelled.
QString AskExportPath(QWidget* parent, const QString& suggestedPath);

// Asks whether the existing file at `path` may be replaced (a message box
// named "replaceExportBox"); for a name the export gave an ending to, which
// the save dialog did not see.
bool AskReplaceExportFile(QWidget* parent, const QString& path);

} // namespace sarnivo
