#include "MainWindow.h"

#include "CheckItems.h"
#include "EngineMenu.h"
#include "ExportDialog.h"
#include "FilterBar.h"
#include "GoToPrompt.h"
#include "KeywordHistory.h"
#include "ResultsView.h"
#include "SarnivoApplication.h"
#include "Skins.h"
#include "SourceCheckDialog.h"
#include "SourceChooser.h"
#include "StartPosition.h"
#include "StatusPanels.h"
#include "StayOnTop.h"
#include "results/ResultsExport.h"
#include "results/ResultsFilter.h"
#include "search/EngineRest.h"
#include "search/PageLoader.h"
#include "search/Search.h"
#include "settings/ConfigFile.h"
#include "settings/IntegerText.h"
#include "shares/ShareChecker.h"
#include "shares/ShareService.h"

#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QShortcut>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

// The client area at start; the controls below keep their sizes in it and
// the result list takes whatever the window gains.
constexpr int kClientWidth = 624;
constexpr int kClientHeight = 442;
constexpr int kKeywordHeight = 24;
constexpr int kSearchButtonWidth = 75;
constexpr int kSearchButtonHeight = 25;
constexpr int kSourceGroupHeight = 96;
constexpr int kStatusBarHeight = 19;

// What the list has always said when asked for a row it does not have.
const QString kNoSuchRow = u"Grid index out of range."_s;

// The button under the list, by the state of the paging.
const QString kMoreResults = u"更多结果"_s;
const QString kLoadingMore = u"正在加载…"_s;
const QString kNoMoreResults = u"没有更多结果"_s;

const struct
{
    Placement place;
    const char16_t* name;
    const char16_t* caption;
} kPlacements[] = {
    {Placement::LeftTop, u"placeLeftTopAction", u"移动窗口：左上"},
    {Placement::LeftCenter, u"placeLeftCenterAction", u"移动窗口：左中"},
    {Placement::LeftBottom, u"placeLeftBottomAction", u"移动窗口：左下"},
    {Placement::CenterTop, u"placeCenterTopAction", u"移动窗口：中上"},
    {Placement::CenterCenter, u"placeCenterCenterAction", u"移动窗口：中中"},
    {Placement::CenterBottom, u"placeCenterBottomAction", u"移动窗口：中下"},
    {Placement::RightTop, u"placeRightTopAction", u"移动窗口：右上"},
    {Placement::RightCenter, u"placeRightCenterAction", u"移动窗口：右中"},
    {Placement::RightBottom, u"placeRightBottomAction", u"移动窗口：右下"},
};

template <typename Handler>
QAction* addCommand(QMenu* menu, const QString& name, const QString& caption, Handler handler)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    QObject::connect(item, &QAction::triggered, menu, handler);
    return item;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), m_options(ConfigFilePath()), m_openLink(DesktopLinkOpener())
{
    setObjectName(u"MainWindow"_s);
    setWindowTitle(u"Sarnivo V2.0"_s);
    // The stored skin before any control exists, so that every control is
    // polished once, in the look it is shown in. A number that names no skin
    // leaves the first one, its menu item unchecked.
    if (const int stored = m_options.skin(); stored >= 1 && stored <= WindowOptions::kSkinCount)
        m_skin = stored;
    ApplySkin(this, m_skin);

    createSearch();
    createControls();
    createMenus();
    createShortcuts();
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    showSourceMessages();
}

MainWindow::~MainWindow() = default;

void MainWindow::createSearch()
{
    m_network = new QNetworkAccessManager(this);
    m_pageLoader = new PageLoader(m_network, this);
    m_pageLoader->setObjectName(u"pageLoader"_s);
    m_search = new Search(*m_pageLoader, this);
    m_search->setObjectName(u"search"_s);
    connect(m_search, &Search::started, this, &MainWindow::onSearchStarted);
    connect(m_search, &Search::resultsReady, this, &MainWindow::onResultsReady);
    connect(m_search, &Search::searchFailed, this, &MainWindow::onSearchFailed);
    connect(m_search, &Search::searchBlocked, this, &MainWindow::onSearchBlocked);
    connect(m_search, &Search::pageNotUnderstood, this, &MainWindow::onPageNotUnderstood);
    connect(m_search, &Search::noMoreResults, this, &MainWindow::onNoMoreResults);
    m_rest = std::make_unique<EngineRest>();
    m_search->setRest(m_rest.get());
    loadSources();

    m_shareChecker =
        new ShareChecker(m_network, ShareServiceAddress(m_options.settingsPath()), this);
    m_shareChecker->setObjectName(u"shareChecker"_s);
    connect(m_shareChecker, &ShareChecker::checked, this,
            [this](const QString& link, ShareState state) { onShareChecked(link, state); });
}

void MainWindow::createControls()
{
    auto* client = new QWidget(this);
    client->setObjectName(u"client"_s);
    setCentralWidget(client);

    auto* separatorLine = new QFrame(client);
    separatorLine->setObjectName(u"separatorLine"_s);
    separatorLine->setFrameShape(QFrame::HLine);
    separatorLine->setFrameShadow(QFrame::Sunken);
    separatorLine->setFixedHeight(2);

    m_sourceGroup = new SourceChooser(client);
    // Choosing a source searches it.
    connect(m_sourceGroup, &SourceChooser::sourceChosen, this, &MainWindow::runSearch);

    m_searchButton = new QPushButton(u"搜索"_s, client);
    m_searchButton->setObjectName(u"searchButton"_s);
    m_searchButton->setDefault(true);
    connect(m_searchButton, &QPushButton::clicked, this, &MainWindow::runSearch);

    m_keywordEdit = new QLineEdit(client);
    m_keywordEdit->setObjectName(u"keywordEdit"_s);
    m_keywordEdit->setFont(TahomaFont(13));
    m_keywordEdit->setAccessibleName(u"关键词"_s);
    QPalette editColours = m_keywordEdit->palette();
    editColours.setColor(QPalette::Base, Qt::white);
    editColours.setColor(QPalette::Text, Qt::black);
    m_keywordEdit->setPalette(editColours);
    m_history = new KeywordHistory(m_keywordEdit, SearchHistory::defaultPath(), this);
    m_history->setKeeping(m_options.keepHistory());
    connect(m_history, &KeywordHistory::chosen, this, &MainWindow::onHistoryChosen);

    // Hidden until there are rows to narrow, so the window starts as it always has.
    m_filterBar = new FilterBar(client);
    m_filterBar->hide();
    connect(m_filterBar, &FilterBar::wordsChanged, this, &MainWindow::onFilterChanged);
    connect(m_filterBar, &FilterBar::shareChoicesChanged, this, &MainWindow::onFilterChanged);

    m_resultsView = new ResultsView(client);
    m_resultsView->setObjectName(u"resultsView"_s);
    // One empty row, current, until the first search.
    m_results.setResults({SearchResult{}});
    m_resultsView->setResultsModel(&m_results);
    m_resultsView->setCurrentRow(0);
    connect(m_resultsView, &ResultsView::rowPressed, this, &MainWindow::onRowPressed);
    connect(m_resultsView, &ResultsView::rowDoubleClicked, this, &MainWindow::onRowDoubleClicked);
    connect(m_resultsView, &ResultsView::copyRequested, this, &MainWindow::copyLink);
    connect(m_resultsView, &ResultsView::rowsOnScreenChanged, this,
            &MainWindow::showRowsOnScreenFirst);
    // A search's rows (not the empty row of the start): they can be narrowed
    // and exported from now on.
    connect(&m_results, &QAbstractItemModel::modelReset, this, [this] {
        m_listFilled = true;
        if (m_results.rowCount() > 0)
            m_filterBar->show();
    });
    // Rows the filter leaves out or brings back change the count shown, and
    // with the sorting they change the rows on screen, whose shares are
    // asked about first.
    const ResultsFilter* shown = m_resultsView->rowFilter();
    for (const auto change :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(shown, change, this, &MainWindow::showShownCount);
        connect(shown, change, this, &MainWindow::showRowsOnScreenFirst);
    }
    connect(shown, &QAbstractItemModel::modelReset, this, &MainWindow::showShownCount);
    connect(shown, &QAbstractItemModel::layoutChanged, this, &MainWindow::showRowsOnScreenFirst);

    // Under the list once it holds rows; it never takes the focus from it.
    m_moreButton = new QPushButton(kMoreResults, client);
    m_moreButton->setObjectName(u"moreButton"_s);
    m_moreButton->setFocusPolicy(Qt::NoFocus);
    m_moreButton->hide();
    connect(m_moreButton, &QPushButton::clicked, this, &MainWindow::askMore);
    connect(m_resultsView, &ResultsView::scrolledToEnd, this, &MainWindow::askMore);

    m_panels = new StatusPanels(client);
    // A search the engine stopped says so there; a double-click opens it.
    connect(m_panels, &StatusPanels::stateDoubleClicked, this, &MainWindow::onBlockedNoticeOpened);

    // The controls keep their sizes; a narrow window cuts them rather than
    // refusing to shrink.
    m_keywordEdit->setFixedHeight(kKeywordHeight);
    m_searchButton->setFixedSize(kSearchButtonWidth, kSearchButtonHeight);
    m_sourceGroup->setFixedHeight(kSourceGroupHeight);
    m_panels->setFixedHeight(kStatusBarHeight);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_keywordEdit), static_cast<QWidget*>(m_sourceGroup),
          static_cast<QWidget*>(m_panels), static_cast<QWidget*>(m_resultsView)})
        widget->setMinimumWidth(1);
    m_resultsView->setMinimumHeight(1);

    // The keyword box, the button and the source group overlap by two
    // pixels, as they always have: rows of 1, 22, 2 and 94 pixels, the box
    // over the middle two, the button over the first three, the group over
    // the last two.
    auto* top = new QGridLayout;
    top->setContentsMargins(3, 0, 3, 0);
    top->setSpacing(0);
    const int rowHeights[] = {1, 22, 2, 94};
    for (int row = 0; row < 4; ++row)
        top->setRowMinimumHeight(row, rowHeights[row]);
    top->setColumnStretch(0, 1);
    top->setColumnMinimumWidth(1, 8);
    top->setColumnMinimumWidth(3, 1);
    top->addWidget(m_keywordEdit, 1, 0, 2, 1);
    top->addWidget(m_searchButton, 0, 2, 3, 1);
    top->addWidget(m_sourceGroup, 2, 0, 2, 4);

    auto* column = new QVBoxLayout(client);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(2);
    column->addWidget(separatorLine);
    column->addSpacing(2);
    column->addLayout(top);
    column->addSpacing(3);
    column->addWidget(m_filterBar);
    column->addWidget(m_resultsView, 1);
    column->addWidget(m_moreButton);
    column->addWidget(m_panels);

    fillSourceGroup(QString());
}

void MainWindow::createMenus()
{
    // The check marks are the options: CheckItems hands each click over with
    // the marks as they were, and the handlers set them.
    QMenu* settingsMenu = menuBar()->addMenu(u"软件设置"_s);
    settingsMenu->setObjectName(u"settingsMenu"_s);
    m_stayOnTop = new CheckItems(CheckItems::Look::Check, this);
    m_stayOnTop->add(settingsMenu, u"stayOnTopAction"_s, u"置顶显示"_s);
    settingsMenu->addSeparator();
    m_openMode = new CheckItems(CheckItems::Look::Radio, this);
    m_openMode->add(settingsMenu, u"singleClickAction"_s, u"单击打开链接"_s);
    m_openMode->add(settingsMenu, u"doubleClickAction"_s, u"双击打开链接"_s);
    settingsMenu->addSeparator();
    m_checkShares = new CheckItems(CheckItems::Look::Check, this);
    m_checkShares->add(settingsMenu, u"checkShareLinksAction"_s, u"检查网盘链接"_s);
    settingsMenu->addSeparator();
    addCommand(settingsMenu, u"clearHistoryAction"_s, u"清除搜索历史"_s,
               [this] { onClearHistoryTriggered(); });
    settingsMenu->addSeparator();
    addCommand(settingsMenu, u"reloadSourcesAction"_s, u"重新载入搜索源"_s,
               [this] { onReloadSourcesTriggered(); });
    addCommand(settingsMenu, u"checkSourcesAction"_s, u"检查搜索源…"_s,
               [this] { onCheckSourcesTriggered(); });

    QMenu* styleMenu = menuBar()->addMenu(u"界面风格"_s);
    styleMenu->setObjectName(u"styleMenu"_s);
    m_skins = new CheckItems(CheckItems::Look::Radio, this);
    for (const Skin& skin : AllSkins())
        m_skins->add(styleMenu, skin.actionName, skin.caption);

    m_engineMenu = new EngineMenu(u"搜索引擎"_s, this);
    menuBar()->addMenu(m_engineMenu);
    m_engineMenu->showOrder(m_engines);
    // An engine at rest is skipped by searches until the time beside it.
    connect(m_engineMenu, &QMenu::aboutToShow, this, [this] { m_engineMenu->showRest(*m_rest); });

    m_goToMenu = new QMenu(this);
    m_goToMenu->setObjectName(u"goToMenu"_s);
    addCommand(m_goToMenu, u"goToRowAction"_s, u"前往：第 n 条记录"_s,
               [this] { onGoToRowTriggered(); });
    addCommand(m_goToMenu, u"goToFirstAction"_s, u"前往：第一条记录"_s,
               [this] { onGoToFirstTriggered(); });
    addCommand(m_goToMenu, u"goToLastAction"_s, u"前往：最后一条记录"_s,
               [this] { onGoToLastTriggered(); });
    for (int i = 0; i < int(std::size(kPlacements)); ++i) {
        if (i % 3 == 0)
            m_goToMenu->addSeparator(); // one group for each column of the screen
        const auto& entry = kPlacements[i];
        addCommand(m_goToMenu, QString::fromUtf16(entry.name), QString::fromUtf16(entry.caption),
                   [this, place = entry.place] { placeWindow(place); });
    }
    m_goToMenu->addSeparator();
    addCommand(m_goToMenu, u"copyLinkAction"_s, u"复制链接"_s, [this] { copyLink(); });
    addCommand(m_goToMenu, u"copyAllLinksAction"_s, u"复制全部链接"_s, [this] { copyAllLinks(); });
    addCommand(m_goToMenu, u"exportResultsAction"_s, u"导出结果…"_s, [this] { exportResults(); });
    m_hideDead = new CheckItems(CheckItems::Look::Check, this);
    m_hideDead->add(m_goToMenu, u"hideDeadLinksAction"_s, u"隐藏失效链接"_s);

    connect(m_stayOnTop, &CheckItems::chosen, this, &MainWindow::onStayOnTopTriggered);
    connect(m_openMode, &CheckItems::chosen, this, &MainWindow::onOpenModeTriggered);
    connect(m_checkShares, &CheckItems::chosen, this, &MainWindow::onCheckSharesTriggered);
    connect(m_hideDead, &CheckItems::chosen, this, &MainWindow::onHideDeadTriggered);
    connect(m_skins, &CheckItems::chosen, this, &MainWindow::onSkinTriggered);
    connect(m_engineMenu, &EngineMenu::engineChosen, this, &MainWindow::onEngineTriggered);
}

void MainWindow::createShortcuts()
{
    // Keys of their own rather than of the menu items, whose captions stay
    // as they are.
    auto* findKey = new QShortcut(QKeySequence::Find, this);
    findKey->setObjectName(u"filterShortcut"_s);
    connect(findKey, &QShortcut::activated, m_filterBar, &FilterBar::focusWords);
    auto* saveKey = new QShortcut(QKeySequence::Save, this);
    saveKey->setObjectName(u"exportShortcut"_s);
    connect(saveKey, &QShortcut::activated, this, &MainWindow::exportResults);
}

// ---------------------------------------------------------------------------
// Window

void MainWindow::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return; // restored from the taskbar, not shown by the program
    const QRect desktop = screen()->virtualGeometry();
    move(StartPosition(desktop, frameGeometry().size()));
    loadOptions();
}

void MainWindow::loadOptions()
{
    m_keywordEdit->setFocus();
    // A number that names no skin leaves the look the window was created
    // with. The window already wears the skin stored when it was created:
    // dressing it again would polish every control a second time.
    if (const int skin = m_options.skin(); skin >= 1 && skin <= WindowOptions::kSkinCount) {
        if (skin == m_skin)
            m_skins->checkOnly(skin - 1);
        else
            showSkin(skin);
    }
    const bool onTop = m_options.stayOnTop();
    m_stayOnTop->setChecked(0, onTop);
    setStayOnTop(onTop);
    m_openMode->checkOnly(m_options.doubleClickOpens() ? 1 : 0);
    m_checkShares->setChecked(0, m_options.checkShareLinks());
}

void MainWindow::keyPressEvent(QKeyEvent* event)
{
    // The search button is the window's default button: Enter that no
    // control wants for itself presses it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        m_searchButton->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void MainWindow::contextMenuEvent(QContextMenuEvent* event)
{
    // The go-to menu serves every part of the window without a menu of its
    // own; the menu bar is not part of the window's client area.
    const QWidget* target = childAt(mapFromGlobal(event->globalPos()));
    if (target && (target == menuBar() || menuBar()->isAncestorOf(target))) {
        event->ignore();
        return;
    }
    m_goToMenu->exec(event->globalPos());
    event->accept();
}

void MainWindow::setStayOnTop(bool onTop)
{
    SetStaysOnTop(this, onTop);
}

bool MainWindow::isStayOnTop() const
{
    return StaysOnTop(this);
}

void MainWindow::showStored(bool stored)
{
    if (!stored)
        m_panels->setState(u"设置无法保存"_s);
}

// ---------------------------------------------------------------------------
// Sources

void MainWindow::loadSources()
{
    m_sources = LoadSources(SourcesFilePath());
    // The engines' rules come with the sources (sources.json may mend them).
    m_engines = ReadEngineSettings(m_options.settingsPath(), m_sources.engines);
    m_search->setEngines(m_engines);
    if (m_engineMenu)
        m_engineMenu->showOrder(m_engines);
}

void MainWindow::fillSourceGroup(const QString& selectedCaption)
{
    QStringList captions;
    captions.reserve(m_sources.sources.size());
    for (const SearchSource& source : std::as_const(m_sources.sources))
        captions.append(source.caption);
    m_sourceGroup->setSources(captions, selectedCaption);

    setTabOrder(m_searchButton, m_keywordEdit);
    setTabOrder(m_sourceGroup->chainTabOrder(m_keywordEdit), m_resultsView);
}

void MainWindow::showSourceMessages()
{
    m_panels->showSourceFaults(SourcesFileName(), m_sources.messages);
}

void MainWindow::onReloadSourcesTriggered()
{
    const QString caption = m_sourceGroup->selectedCaption();
    loadSources();
    fillSourceGroup(caption);
    showSourceMessages();
}

void MainWindow::onCheckSourcesTriggered()
{
    // One check at a time; asking again brings it forward.
    if (m_checkDialog) {
        m_checkDialog->raise();
        m_checkDialog->activateWindow();
        return;
    }
    // Not modal: the window's event loop serves the check's requests.
    m_checkDialog = new SourceCheckDialog(m_network, this);
    m_checkDialog->setAttribute(Qt::WA_DeleteOnClose);
    m_checkDialog->check()->setRest(m_rest.get()); // it rests engines as a search does
    m_checkDialog->show();
    m_checkDialog->start(m_sources.sources, u"电影"_s, m_engines);
}

// ---------------------------------------------------------------------------
// Search

void MainWindow::runSearch()
{
    // A blank keyword starts nothing.
    const int index = m_sourceGroup->selected();
    if (index < 0 || index >= m_sources.sources.size())
        return;
    const SearchSource& source = m_sources.sources.at(index);
    const QString keyword = m_keywordEdit->text();
    if (m_search->start(SearchRequest{source, keyword}) == 0)
        return;
    m_listKeyword = keyword;
    m_history->remember(keyword, source.caption);
}

void MainWindow::onHistoryChosen(const HistoryEntry& entry)
{
    // A source no longer in the group leaves the one selected.
    m_keywordEdit->setText(entry.keyword);
    m_sourceGroup->selectCaption(entry.source);
    runSearch();
}

void MainWindow::onClearHistoryTriggered()
{
    m_history->clear();
}

void MainWindow::askMore()
{
    // One page at a time, of the search whose rows are listed; more()
    // itself refuses while a page is on its way.
    if (m_listFilled && m_search->canAskMore())
        m_search->more();
}

void MainWindow::onSearchStarted(const SearchRequest& request)
{
    m_blockedAddress.clear();
    if (request.page > 1) {
        // The rows, who answered and what was not understood stay; only
        // the last page's trouble goes.
        m_panels->setState(QString());
        showPaging(kLoadingMore);
        return;
    }
    m_panels->setEngine(QString());
    m_panels->setUnread(QString());
    m_unreadEngines.clear();
    m_panels->setState(u"正在搜索…"_s);
    showPaging(kMoreResults);
}

void MainWindow::showPaging(const QString& caption)
{
    m_moreButton->setText(caption);
    m_moreButton->setEnabled(m_search->canAskMore());
    m_moreButton->setVisible(m_listFilled && m_results.rowCount() > 0);
}

void MainWindow::onResultsReady(const SearchRequest& request, const SearchResults& results,
                                double elapsedSeconds, const QString& answeredBy)
{
    if (request.page > 1) {
        appendRows(results, elapsedSeconds);
        return;
    }
    m_results.setResults(results);
    // Only a list source's rows carry a size and a date.
    m_resultsView->setDetailColumnsShown(request.source.kind == SourceKind::ListSearch);
    m_panels->showFound(results.size());
    m_panels->showElapsed(elapsedSeconds);
    // An engine by its caption, a list site by its host.
    QString who = answeredBy;
    for (const ConfiguredEngine& configured : std::as_const(m_engines)) {
        if (configured.engine.id() == answeredBy)
            who = configured.engine.caption();
    }
    m_panels->setEngine(who.isEmpty() ? QString() : u"来自 "_s + who);
    m_panels->setState(QString());
    checkShares();
    // A page whose next one cannot be asked for is the last.
    showPaging(m_search->canAskMore() ? kMoreResults : kNoMoreResults);
}

void MainWindow::appendRows(const SearchResults& results, double elapsedSeconds)
{
    // Only rows new to the list come: numbered on from its last row, the
    // filter and the sort taking them in where they belong.
    const int first = m_results.rowCount();
    m_results.appendResults(results);
    m_panels->showFound(m_results.rowCount());
    m_panels->showElapsed(elapsedSeconds);
    m_panels->setState(QString());
    // Their shares wait behind those of the rows above, unless on screen.
    const QStringList links = m_shareRows.append(first);
    showShareColumns();
    m_shareChecker->check(links);
    showRowsOnScreenFirst();
    showPaging(m_search->canAskMore() ? kMoreResults : kNoMoreResults);
}

void MainWindow::onNoMoreResults()
{
    m_panels->setState(QString());
    showPaging(kNoMoreResults);
}

void MainWindow::showNoRows()
{
    m_results.setResults({});
    m_resultsView->setDetailColumnsShown(false);
    m_panels->showFound(0);
}

void MainWindow::onSearchFailed(const SearchRequest& request, const QString& reason)
{
    if (request.page > 1) {
        // The rows listed stay. A page that did not load may load when
        // asked again, with the button; one not understood ended the
        // paging and is named beside already.
        if (m_search->canAskMore())
            m_panels->setState(u"第 %1 页加载失败：%2"_s.arg(request.page).arg(reason));
        showPaging(kMoreResults);
        return;
    }
    // A page that did not load gives an empty list, counted and timed as such.
    showNoRows();
    m_panels->showElapsed(0.0);
    // Pages not understood are named already, all of them.
    m_panels->setState(m_unreadEngines.isEmpty() ? reason : QString());
    checkShares();
    showPaging(kMoreResults);
}

void MainWindow::onSearchBlocked(const SearchRequest& request, const QUrl& address,
                                 const QString& who)
{
    // No rows of an earlier search may stand beside the word that this one
    // was stopped; a further page's block leaves the rows of its search.
    if (request.page <= 1) {
        showNoRows();
        checkShares();
    }
    m_blockedAddress = address;
    m_panels->setState(SearchBlockedMessage(who));
    showPaging(kMoreResults);
}

void MainWindow::onPageNotUnderstood(const SearchRequest&, const QString& who)
{
    // Said beside whatever the search ends with: a markup change shows the
    // day it comes, even when the next engine answers.
    if (!m_unreadEngines.contains(who))
        m_unreadEngines.append(who);
    m_panels->setUnread(m_unreadEngines.join(u'、') + u"：页面无法识别"_s);
}

void MainWindow::onBlockedNoticeOpened()
{
    // The browser shows the engine's check, which the user can pass there.
    if (!m_blockedAddress.isEmpty() && m_openLink)
        m_openLink(m_blockedAddress);
}

// ---------------------------------------------------------------------------
// Engines

void MainWindow::onEngineTriggered(const QString& id)
{
    // The engine chosen is asked whatever its rest.
    m_search->setChosenEngine(id);
    qsizetype chosen = -1;
    for (qsizetype i = 0; i < m_engines.size(); ++i) {
        if (m_engines.at(i).engine.id() == id)
            chosen = i;
    }
    if (chosen <= 0)
        return; // already tried first
    m_engines.move(chosen, 0);
    m_search->setEngines(m_engines);
    m_engineMenu->showOrder(m_engines);
    QStringList ids;
    for (const ConfiguredEngine& configured : std::as_const(m_engines))
        ids.append(configured.engine.id());
    showStored(WriteEngineOrder(m_options.settingsPath(), ids));
}

// ---------------------------------------------------------------------------
// Shares

void MainWindow::checkShares()
{
    // The rows shown now are the only ones worth asking about: what waits for
    // older rows is dropped.
    const QStringList links = m_shareRows.start(m_checkShares->isChecked(0));
    showShareColumns();
    // Answers already kept come back at once, so the rows are known first.
    m_shareChecker->replaceQueue(links);
    showRowsOnScreenFirst();
}

void MainWindow::showShareColumns()
{
    const bool shares = !m_shareRows.isEmpty();
    m_resultsView->setStateColumnShown(shares);
    m_resultsView->setDiskColumnShown(shares);
    m_filterBar->setShareChoicesShown(shares);
    m_panels->setShares(m_shareRows.countsText());
}

void MainWindow::onShareChecked(const QString& link, ShareState state)
{
    // An answer for a row of an earlier list has no row here.
    if (m_shareRows.answer(link, state))
        m_panels->setShares(m_shareRows.countsText());
}

void MainWindow::showRowsOnScreenFirst()
{
    if (m_shareRows.isEmpty())
        return;
    const QStringList links = m_shareRows.waitingAmong(m_resultsView->rowsOnScreen());
    if (!links.isEmpty())
        m_shareChecker->prioritize(links);
}

void MainWindow::onCheckSharesTriggered()
{
    const bool check = !m_checkShares->isChecked(0);
    m_checkShares->setChecked(0, check);
    showStored(m_options.setCheckShareLinks(check));
    checkShares();
}

void MainWindow::onHideDeadTriggered()
{
    // Hidden rows keep their numbers: the list still counts them.
    const bool hide = !m_hideDead->isChecked(0);
    m_hideDead->setChecked(0, hide);
    m_resultsView->rowFilter()->setHideDead(hide);
    showShownCount();
}

// ---------------------------------------------------------------------------
// Filter

void MainWindow::onFilterChanged()
{
    ResultsFilter* filter = m_resultsView->rowFilter();
    filter->setFilterWords(m_filterBar->words());
    filter->setDisk(m_filterBar->disk());
    filter->setLiveSharesOnly(m_filterBar->liveSharesOnly());
    showShownCount();
}

void MainWindow::showShownCount()
{
    const ResultsFilter* filter = m_resultsView->rowFilter();
    m_panels->showShown(filter->isFiltering() ? filter->rowCount() : -1);
}

// ---------------------------------------------------------------------------
// Opening results

void MainWindow::setLinkOpener(LinkOpener opener)
{
    m_openLink = std::move(opener);
}

void MainWindow::onRowPressed(int row)
{
    if (m_openMode->isChecked(0))
        openLink(row);
}

void MainWindow::onRowDoubleClicked(int row)
{
    if (m_openMode->isChecked(1))
        openLink(row);
}

void MainWindow::openLink(int row)
{
    // The destination, where the engine gave one, rather than its redirect.
    const QUrl url = OpenableLinkUrl(m_results.openAddress(row));
    if (!url.isEmpty() && m_openLink)
        m_openLink(url);
}

void MainWindow::copyLink()
{
    const QString address = m_results.openAddress(m_resultsView->currentRow());
    if (!address.isEmpty())
        QGuiApplication::clipboard()->setText(address);
}

void MainWindow::copyAllLinks()
{
    // The rows as the list shows them: what it leaves out is not copied.
    QStringList addresses;
    for (const int row : m_resultsView->shownRows()) {
        if (const QString address = m_results.openAddress(row); !address.isEmpty())
            addresses.append(address);
    }
    if (!addresses.isEmpty())
        QGuiApplication::clipboard()->setText(addresses.join(u'\n'));
}

// ---------------------------------------------------------------------------
// Export

QString MainWindow::suggestedExportPath() const
{
    // Named for the search; a slash would make it a folder.
    QString name = m_listKeyword.trimmed();
    name.replace(u'/', u'_');
    if (name.isEmpty() || name.startsWith(u'.'))
        name = u"搜索结果"_s;
    const QString folder = m_exportFolder.isEmpty() ? QDir::homePath() : m_exportFolder;
    return QDir(folder).filePath(name + u".csv"_s);
}

void MainWindow::exportResults()
{
    // The rows on screen, in the order shown, as the list shows them.
    ExportRows rows;
    if (m_listFilled) {
        for (const int row : m_resultsView->shownRows()) {
            rows.append({m_results.index(row, ResultsModel::NumberColumn).data().toString(),
                         m_results.results().at(row),
                         ShareStateCaption(m_results.shareState(row))});
        }
    }
    if (rows.isEmpty()) {
        m_panels->setState(u"没有可导出的结果"_s);
        return;
    }
    const QString chosen = AskExportPath(this, suggestedExportPath());
    if (chosen.isEmpty())
        return;
    const ExportTarget target = ExportTargetFor(chosen);
    // The dialog asked about the name it gave back, not about one with an
    // ending added.
    if (QFileInfo(target.path).absoluteFilePath() != QFileInfo(chosen).absoluteFilePath()
        && QFileInfo::exists(target.path) && !AskReplaceExportFile(this, target.path))
        return;
    m_exportFolder = QFileInfo(target.path).absolutePath();
    const QString name = QDir::toNativeSeparators(target.path);
    if (WriteExportFile(target, rows))
        m_panels->setState(u"已导出 %1 条结果到 %2"_s.arg(rows.size()).arg(name));
    else
        m_panels->setState(u"导出失败：无法写入 %1"_s.arg(name));
}

void MainWindow::onOpenModeTriggered()
{
    // Either item switches the mode, the one already checked included.
    const bool doubleClick = m_openMode->isChecked(0);
    m_openMode->checkOnly(doubleClick ? 1 : 0);
    showStored(m_options.setDoubleClickOpens(doubleClick));
}

// ---------------------------------------------------------------------------
// Go-to commands

void MainWindow::onGoToFirstTriggered()
{
    // With no row on the list there is no first one, and the user is told.
    const int first = m_resultsView->firstShownRow();
    if (first < 0)
        ShowErrorMessage(kNoSuchRow);
    else
        m_resultsView->setCurrentRow(first);
}

void MainWindow::onGoToLastTriggered()
{
    // With no row on the list this asks for none, which is no error.
    m_resultsView->setCurrentRow(m_resultsView->lastShownRow());
}

void MainWindow::onGoToRowTriggered()
{
    const bool droppedOnTop = isStayOnTop();
    if (droppedOnTop)
        setStayOnTop(false);
    // Whatever the prompt's outcome, an on-top window goes back on top.
    const auto restoreOnTop = qScopeGuard([this, droppedOnTop] {
        if (droppedOnTop)
            setStayOnTop(true);
    });

    const QString text = AskGoToRowText(this, m_results.rowCount());
    if (text == u"0"_s)
        return;
    const std::optional<qint32> number = ParseIntegerText(text);
    if (!number)
        return;
    // Row n is result n; 0 is the header row, which leaves no row current.
    // A number outside the rows, or of a row the list hides, ends the
    // command quietly.
    const qint64 row = qint64(*number) - 1;
    if (row < -1 || row >= m_results.rowCount())
        return;
    m_resultsView->setCurrentRow(int(row));
}

// ---------------------------------------------------------------------------
// Always on top

void MainWindow::onStayOnTopTriggered()
{
    // The check mark decides, not the window: the go-to prompt takes the
    // window out of the band for a while without touching the mark.
    const bool onTop = !m_stayOnTop->isChecked(0);
    setStayOnTop(onTop);
    m_stayOnTop->setChecked(0, onTop);
    showStored(m_options.setStayOnTop(onTop));
}

// ---------------------------------------------------------------------------
// Placement

void MainWindow::placeWindow(Placement place)
{
    // The primary screen only, whatever screen the window is on now, and the
    // outer size of the window, frame and menu bar included.
    const QRect screenArea = QGuiApplication::primaryScreen()->geometry();
    const QPoint offset = PlacementPosition(place, screenArea.size(), frameGeometry().size());
    move(screenArea.topLeft() + offset);
}

// ---------------------------------------------------------------------------
// Skins

QString MainWindow::skinName() const
{
    return SkinName(m_skin);
}

void MainWindow::showSkin(int number)
{
    m_skin = number;
    ApplySkin(this, number);
    m_skins->checkOnly(number - 1);
}

void MainWindow::onSkinTriggered(int index)
{
    // Shown for this session also when it cannot be stored.
    const int number = index + 1;
    const bool stored = m_options.setSkin(number);
    showSkin(number);
    showStored(stored);
}

} // namespace sarnivo
