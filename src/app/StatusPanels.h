#pragma once

#include <QStatusBar>
#include <QString>
#include <QStringList>

class QLabel;

namespace sarnivo {

// The status bar's three panels: how many rows were found, how long it
// took, and a third that says what the search is doing, who answered and
// what the rows' shares are, side by side. Every text shows as the
// characters it holds, whatever a page or file put in it; a message too
// long for the panel is whole in its tooltip.
class StatusPanels : public QStatusBar
{
    Q_OBJECT

public:
    static constexpr int kPanelWidth = 130;

    explicit StatusPanels(QWidget* parent = nullptr);

    // The first panel: the rows found, and while the list leaves some out
    // how many it shows ("显示 12 / 找到 100 条结果"). Nothing shows until
    // the first count of rows found.
    void showFound(qsizetype rows);
    // The rows the list shows; -1 when it shows every row found.
    void showShown(qsizetype rows);
    void showElapsed(double seconds);

    // The third panel's parts, each empty when it has nothing to say.
    void setState(const QString& text);
    QString state() const { return m_state; }
    void setEngine(const QString& text);
    // The engines whose pages the search did not understand.
    void setUnread(const QString& text);
    void setShares(const QString& text);

    // The faults of the sources file `fileName`, one message each: the panel
    // names their count while no other state replaces it, and its tooltip
    // lists them. None: a count it still shows goes.
    void showSourceFaults(const QString& fileName, const QStringList& messages);

signals:
    // The third panel was double-clicked with the left button.
    void stateDoubleClicked();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void showStateText();
    void showCounts();

    QLabel* m_found = nullptr;
    QLabel* m_elapsed = nullptr;
    QLabel* m_stateLabel = nullptr;
    qsizetype m_foundRows = -1; // none counted yet
    qsizetype m_shownRows = -1; // every row shown
    QString m_state;
    QString m_engine;
    QString m_unread;
    QString m_shares;
    QString m_sourcesNote; // what the panel says of a faulty sources file
    QStringList m_sourceFaults;
};

// The first panel while the list shows only some of the rows found.
QString ShownCountText(qsizetype shown, qsizetype found);

} // namespace sarnivo
