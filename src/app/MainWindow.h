#pragma once

#include "LinkOpener.h"
#include "WindowPlacement.h"
#include "engines/EngineSettings.h"
#include "engines/SearchRequest.h"
#include "extract/SearchResult.h"
#include "results/ResultsModel.h"
#include "settings/WindowOptions.h"
#include "shares/ShareState.h"
#include "sources/SourcesFile.h"

#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <memory>

class QAction;
class QActionGroup;
class QButtonGroup;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QNetworkAccessManager;
class QPushButton;
class QStatusBar;

namespace sarnivo {

class EngineRest;
class PageLoader;
class ResultsView;
class Search;
class ShareChecker;
class SourceCheckDialog;

// The main window: its controls, wired to a Search and a ResultsModel, and
// its options, kept in the settings file through WindowOptions.
class MainWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit MainWindow(QWidget* parent = nullptr);
    ~MainWindow() override;

    // Replaces what a result's link is handed to (tests record it instead).
    void setLinkOpener(LinkOpener opener);

    // Puts the window in or out of the band of windows that stay on top,
    // without hiding, re-creating or activating it.
    void setStayOnTop(bool onTop);
    bool isStayOnTop() const;

    // The skin on screen, e.g. "01TheFrog (internal)".
    QString skinName() const;

    // What checks the rows' cloud-disk shares (tests shorten its pacing).
    ShareChecker* shareChecker() const { return m_shareChecker; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void onSearchClicked();
    void onSourceChanged();
    void onSearchStarted();
    void onResultsReady(const sarnivo::SearchRequest& request,
                        const sarnivo::SearchResults& results, double elapsedSeconds,
                        const QString& answeredBy);
    void onSearchFailed(const sarnivo::SearchRequest& request, const QString& reason);
    void onSearchBlocked(const sarnivo::SearchRequest& request, const QUrl& address,
                         const QString& who);
    void onPageNotUnderstood(const sarnivo::SearchRequest& request, const QString& who);
    void onRowPressed(int row);
    void onRowDoubleClicked(int row);
    void onStayOnTopTriggered();
    void onOpenModeTriggered();
    void onSkinTriggered(int number);
    void onGoToRowTriggered();
    void onGoToFirstTriggered();
    void onGoToLastTriggered();
    void onPlacementTriggered(sarnivo::Placement place);
    void onEngineTriggered(const QString& id);
    void onCheckSharesTriggered();
    void onHideDeadTriggered();
    void onShareChecked(const QString& link, sarnivo::ShareState state);
    void onReloadSourcesTriggered();
    void onCheckSourcesTriggered();

private:
    void createControls();
    void createMenus();
    void createSearch();
    void loadSources();
    void fillSourceGroup(const QString& selectedCaption);
    void showSourceMessages();
    void showEngineOrder();
    void showEngineRest();
    QAction* addCheckItem(QMenu* menu, const QString& name, const QString& caption,
                          QActionGroup* radioGroup = nullptr);
    template <typename Handler>
    QAction* addCommand(QMenu* menu, const QString& name, const QString& caption, Handler handler);
    template <typename Handler>
    void whenTriggered(QAction* item, Handler handler);
    void setCheck(QAction* item, bool checked);
    void restoreCheckMarks();
    void loadOptions();
    void showSkin(int number);
    void showSearchState(const QString& text);
    void showStored(bool stored);
    void runSearch();
    void openLink(int row);
    void copyLink();
    void copyAllLinks();
    void checkShares();
    void showRowsOnScreenFirst();
    void hideDeadRows();
    void showPanelText();

    WindowOptions m_options;

    QGroupBox* m_sourceGroup = nullptr;
    QButtonGroup* m_sourceButtons = nullptr;
    QPushButton* m_searchButton = nullptr;
    QLineEdit* m_keywordEdit = nullptr;
    QStatusBar* m_statusBar = nullptr;
    QLabel* m_foundLabel = nullptr;
    QLabel* m_elapsedLabel = nullptr;
    QLabel* m_stateLabel = nullptr;
    ResultsView* m_resultsView = nullptr;

    QAction* m_stayOnTopAction = nullptr;
    QAction* m_singleClickAction = nullptr;
    QAction* m_doubleClickAction = nullptr;
    QList<QAction*> m_skinActions; // skin k is entry k - 1
    QMenu* m_goToMenu = nullptr;
    QMenu* m_engineMenu = nullptr;
    QHash<QString, QAction*> m_engineActions; // by engine id
    QActionGroup* m_engineGroup = nullptr;
    QAction* m_checkSharesAction = nullptr;
    QAction* m_hideDeadAction = nullptr;
    QAction* m_reloadSourcesAction = nullptr;
    QAction* m_checkSourcesAction = nullptr;
    QPointer<SourceCheckDialog> m_checkDialog;

    // Check marks as the handlers last set them. Qt toggles a checkable item
    // before its handler runs; putting these back first lets every handler
    // decide from the state before the click.
    QHash<QAction*, bool> m_checkMarks;

    int m_skin = 1;
    ResultsModel m_results;
    QNetworkAccessManager* m_network = nullptr;
    PageLoader* m_pageLoader = nullptr;
    Search* m_search = nullptr;
    // The sources of the group, one for each item, in its order.
    SourceSet m_sources;
    // What the panel says of a faulty sources file, while it says so.
    QString m_sourcesNote;
    bool m_fillingSources = false;      // the group is rebuilt: no click searches
    QList<ConfiguredEngine> m_engines;  // in the order they are tried
    std::unique_ptr<EngineRest> m_rest; // engines at rest, shared with the command line
    ShareChecker* m_shareChecker = nullptr;
    QHash<QString, QList<int>> m_shareRows; // the rows of each share link checked
    QUrl m_blockedAddress;
    // The third panel: what the search is doing, which engine answered, the shares.
    QString m_stateText;
    QString m_engineText;
    QString m_unreadText; // the engines whose pages this search did not understand
    LinkOpener m_openLink;
};

} // namespace sarnivo
