#pragma once

#include "LinkOpener.h"
#include "WindowPlacement.h"
#include "engines/EngineSettings.h"
#include "engines/SearchRequest.h"
#include "extract/SearchResult.h"
#include "results/ResultsModel.h"
#include "results/ShareRows.h"
#include "settings/SearchHistory.h"
#include "settings/WindowOptions.h"
#include "shares/ShareState.h"
#include "sources/SourcesFile.h"

#include <QMainWindow>
#include <QPointer>
#include <QUrl>

#include <memory>

class QLineEdit;
class QMenu;
class QNetworkAccessManager;
class QPushButton;

namespace sarnivo {

class CheckItems;
class EngineMenu;
class EngineRest;
class FilterBar;
class KeywordHistory;
class PageLoader;
class ResultsView;
class Search;
class ShareChecker;
class SourceCheckDialog;
class SourceChooser;
class StatusPanels;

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

private slots:
    void runSearch();
    void askMore();
    void onSearchStarted(const sarnivo::SearchRequest& request);
    void onResultsReady(const sarnivo::SearchRequest& request,
                        const sarnivo::SearchResults& results, double elapsedSeconds,
                        const QString& answeredBy);
    void onSearchFailed(const sarnivo::SearchRequest& request, const QString& reason);
    void onSearchBlocked(const sarnivo::SearchRequest& request, const QUrl& address,
                         const QString& who);
    void onPageNotUnderstood(const sarnivo::SearchRequest& request, const QString& who);
    void onNoMoreResults();
    void onBlockedNoticeOpened();
    void onRowPressed(int row);
    void onRowDoubleClicked(int row);
    void onStayOnTopTriggered();
    void onOpenModeTriggered();
    void onSkinTriggered(int index);
    void onGoToRowTriggered();
    void onGoToFirstTriggered();
    void onGoToLastTriggered();
    void onEngineTriggered(const QString& id);
    void onCheckSharesTriggered();
    void onHideDeadTriggered();
    void onShareChecked(const QString& link, sarnivo::ShareState state);
    void showRowsOnScreenFirst();
    void onReloadSourcesTriggered();
    void onCheckSourcesTriggered();
    void copyLink();
    void copyAllLinks();
    void exportResults();
    void onHistoryChosen(const sarnivo::HistoryEntry& entry);
    void onClearHistoryTriggered();
    void onFilterChanged();
    void showShownCount();

private:
    void createSearch();
    void createControls();
    void createMenus();
    void loadSources();
    void fillSourceGroup(const QString& selectedCaption);
    void showSourceMessages();
    void loadOptions();
    void showSkin(int number);
    void showStored(bool stored);
    void showNoRows();
    void showPaging(const QString& caption);
    void appendRows(const SearchResults& results, double elapsedSeconds);
    void showShareColumns();
    void openLink(int row);
    void checkShares();
    void placeWindow(Placement place);
    void createShortcuts();
    QString suggestedExportPath() const;

    WindowOptions m_options;

    SourceChooser* m_sourceGroup = nullptr;
    QPushButton* m_searchButton = nullptr;
    QLineEdit* m_keywordEdit = nullptr;
    StatusPanels* m_panels = nullptr;
    FilterBar* m_filterBar = nullptr;
    ResultsView* m_resultsView = nullptr;
    QPushButton* m_moreButton = nullptr; // under the list: the next page
    KeywordHistory* m_history = nullptr;

    CheckItems* m_stayOnTop = nullptr;
    CheckItems* m_openMode = nullptr; // single click, double click
    CheckItems* m_checkShares = nullptr;
    CheckItems* m_hideDead = nullptr;
    CheckItems* m_skins = nullptr; // skin k is item k - 1
    EngineMenu* m_engineMenu = nullptr;
    QMenu* m_goToMenu = nullptr;
    QPointer<SourceCheckDialog> m_checkDialog;

    int m_skin = 1;
    ResultsModel m_results;
    ShareRows m_shareRows{m_results};
    QNetworkAccessManager* m_network = nullptr;
    PageLoader* m_pageLoader = nullptr;
    Search* m_search = nullptr;
    // The sources of the group, one for each item, in its order.
    SourceSet m_sources;
    QList<ConfiguredEngine> m_engines;  // in the order they are tried
    std::unique_ptr<EngineRest> m_rest; // engines at rest, shared with the command line
    QStringList m_unreadEngines;        // whose pages this search did not understand
    ShareChecker* m_shareChecker = nullptr;
    QUrl m_blockedAddress;
    LinkOpener m_openLink;
    bool m_listFilled = false; // the list holds a search's rows, not the empty start
    QString m_listKeyword;     // what the rows were searched for
    QString m_exportFolder;    // where the last export went
};

} // namespace sarnivo
