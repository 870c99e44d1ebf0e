/*
 * Runs a SourceCheck over a list of sources and fills a five-column table, one row for each
 * sourceChecked answer, while a progress bar counts the answers against the number of sources.
 * start empties the table and resets the bar before passing the sources on. addResult appends a
 * row and moves the bar. done stops the check however the dialog closes, so no more requests are
 * sent after it is gone.
 */
#include "SourceCheckDialog.h"

#include "PlainText.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace sarnivo {

QString SourceCheckOutcomeText(const SourceCheckResult& result)
{
    switch (result.outcome) {
    case SourceCheckOutcome::Ok:
        return u"正常"_s;
    case SourceCheckOutcome::Empty:
        return u"无结果"_s;
    case SourceCheckOutcome::Blocked:
        return u"被拦截"_s;
    case SourceCheckOutcome::Unreadable:
        return u"无法识别："_s + result.reason;
    case SourceCheckOutcome::Failed:
        // Failed breaks out to the return after the switch, which also serves any value outside
        // the listed outcomes.
        break;
    }
    return u"失败："_s + result.reason;
}

SourceCheckDialog::SourceCheckDialog(QNetworkAccessManager* network, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(u"sourceCheckDialog"_s);
    setWindowTitle(u"检查搜索源"_s);
    m_check = new SourceCheck(network, this);
    m_check->setObjectName(u"sourceCheck"_s);
    connect(m_check, &SourceCheck::sourceChecked, this, &SourceCheckDialog::addResult);

    m_table = new QTableWidget(0, 5, this);
    m_table->setObjectName(u"sourceCheckTable"_s);
    m_table->setHorizontalHeaderLabels({u"搜索源"_s, u"应答"_s, u"结果"_s, u"条数"_s, u"用时"_s});
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->verticalHeader()->setVisible(false);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(SourceColumn, 110);
    m_table->setColumnWidth(AnsweredByColumn, 120);
    m_table->setColumnWidth(OutcomeColumn, 160);
    m_table->setColumnWidth(RowsColumn, 50);

    m_progress = new QProgressBar(this);
    m_progress->setObjectName(u"sourceCheckProgress"_s);
    m_progress->setFormat(u"%v / %m"_s);
    // A range of 0 to 0 shows Qt's busy indicator until start sets the real count.
    m_progress->setRange(0, 0);
    m_progress->setValue(0);

    m_closeButton = new QPushButton(u"关闭"_s, this);
    m_closeButton->setObjectName(u"closeButton"_s);
    connect(m_closeButton, &QPushButton::clicked, this, &QDialog::reject);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_progress, 1);
    bottom->addWidget(m_closeButton);
    auto* column = new QVBoxLayout(this);
    column->addWidget(m_table, 1);
    column->addLayout(bottom);
    resize(600, 420);
}

void SourceCheckDialog::start(const QList<SearchSource>& sources, const QString& keyword,
                              const QList<ConfiguredEngine>& engines)
{
    m_table->setRowCount(0);
    // With 7 sources the bar reads "0 / 7" and reaches "7 / 7" after the seventh answer; an empty
    // list gives 0 to 0 again, the busy look.
    m_progress->setRange(0, int(sources.size()));
    m_progress->setValue(0);
    // Copied before the check starts, so the answers from this run are named by these engines.
    m_engines = engines;
    m_check->start(sources, keyword, engines);
}

void SourceCheckDialog::addResult(const SourceCheckResult& result)
{
    // An engine by its caption, a site by its host.
    QString who = result.answeredBy;
    // When no engine id matches, the raw answeredBy value stays; if several engines share an id,
    // the last match's caption wins.
    for (const ConfiguredEngine& configured : std::as_const(m_engines)) {
        if (configured.engine.id() == result.answeredBy)
            who = configured.engine.caption();
    }
    const QStringList cells = {
        result.name,
        who,
        SourceCheckOutcomeText(result),
        QString::number(result.rows),
        u"%1 秒"_s.arg(result.elapsedMs / 1000.0, 0, 'f', 2),
    };
    // Rows are appended at the end, so they appear in the order the answers arrive.
    const int row = m_table->rowCount();
    m_table->insertRow(row);
    for (int column = 0; column < cells.size(); ++column) {
        auto* cell = new QTableWidgetItem(cells.at(column));
        // The name, the host and the reason come from the rules and the
        // server, and are cut at the column's edge: whole, as plain text,
        // a hover away.
        if (column <= OutcomeColumn)
            cell->setToolTip(ToolTipText(cells.at(column)));
        m_table->setItem(row, column, cell);
    }
    // Adds one to the bar's own value, so it counts the answers received since start.
    m_progress->setValue(m_progress->value() + 1);
}

void SourceCheckDialog::done(int result)
{
    // Closed any way: nothing more is asked.
    m_check->stop();
    QDialog::done(result);
}

} // namespace sarnivo
