#pragma once

#include "engines/EngineSettings.h"
#include "engines/SearchRequest.h"
#include "sources/SourceCheck.h"

#include <QDialog>
#include <QList>

class QNetworkAccessManager;
class QProgressBar;
class QPushButton;
class QTableWidget;

namespace sarnivo {

// Searches every source once and lists how each answered, row by row as the
// answers come; closing it gives up what is still to be asked. It does not
// block the window: the checks go on while it is open.
class SourceCheckDialog : public QDialog
{
    Q_OBJECT

public:
    enum Column { SourceColumn, AnsweredByColumn, OutcomeColumn, RowsColumn, TimeColumn };

    SourceCheckDialog(QNetworkAccessManager* network, QWidget* parent = nullptr);

    // Starts the check of `sources` with `keyword`, through `engines` in order.
    void start(const QList<SearchSource>& sources, const QString& keyword,
               const QList<ConfiguredEngine>& engines);

    SourceCheck* check() const { return m_check; }

protected:
    void done(int result) override;

private:
    void addResult(const SourceCheckResult& result);

    SourceCheck* m_check = nullptr;
    QList<ConfiguredEngine> m_engines; // to name the engine that answered
    QTableWidget* m_table = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_closeButton = nullptr;
};

// What the dialog says of an outcome: 正常, 无结果, 被拦截, 失败：<reason>.
QString SourceCheckOutcomeText(const SourceCheckResult& result);

} // namespace sarnivo
