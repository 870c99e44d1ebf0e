/*
 * Builds the two modal export prompts: a save dialog whose default suffix follows the chosen
 * filter, and a Yes/No warning box about replacing a file that defaults to No.
 */
#include "ExportDialog.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

const QString kCsvFilter = u"CSV 表格 (*.csv)"_s;
const QString kJsonFilter = u"JSON 数据 (*.json)"_s;

} // namespace

QString AskExportPath(QWidget* parent, const QString& suggestedPath)
{
    QFileDialog dialog(parent, u"导出结果"_s);
    dialog.setObjectName(u"exportDialog"_s);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters({kCsvFilter, kJsonFilter});
    dialog.setDefaultSuffix(u"csv"_s);
    // A name typed without an ending is of the kind chosen below it.
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
                     [&dialog](const QString& filter) {
                         // The filter text is compared exactly: any filter other than the JSON one
                         // gives "csv".
                         dialog.setDefaultSuffix(filter == kJsonFilter ? u"json"_s : u"csv"_s);
                     });
    const QFileInfo suggested(suggestedPath);
    // The suggested path is split so that the dialog opens in its folder with only the file name
    // in the name box; absolutePath() resolves a relative path against the working directory.
    dialog.setDirectory(suggested.absolutePath());
    dialog.selectFile(suggested.fileName());
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

bool AskReplaceExportFile(QWidget* parent, const QString& path)
{
    QMessageBox box(QMessageBox::Warning, u"导出结果"_s,
                    u"%1 已存在。\n要替换它吗？"_s.arg(QDir::toNativeSeparators(path)),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setObjectName(u"replaceExportBox"_s);
    // Plain text keeps a path holding markup-like characters from being shown as rich text.
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace sarnivo
