#include "MainWindow.h"

#include "GoToPrompt.h"
#include "ResultsView.h"
#include "SarnivoApplication.h"
#include "Skins.h"
#include "SourceCheckDialog.h"
#include "StartPosition.h"
#include "StayOnTop.h"
#include "search/EngineRest.h"
#include "search/PageLoader.h"
#include "search/Search.h"
#include "settings/ConfigFile.h"
#include "settings/IntegerText.h"
#include "shares/ShareChecker.h"
#include "shares/ShareLink.h"
#include "shares/ShareService.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QNetworkAccessManager>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QScreen>
#include <QStatusBar>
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
constexpr int kStatusPanelWidth = 130;
constexpr int kSourceRows = 4;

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

QFont tahoma(int pixelSize)
{
    QFont font(u"Tahoma"_s);
    font.setStyleHint(QFont::SansSerif); // elsewhere: the desktop's sans-serif
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

MainWindow::MainWindow(QWidget* parent)
    : QMainWindow(parent), m_options(ConfigFilePath()), m_openLink(DesktopLinkOpener())
{
    setObjectName(u"MainWindow"_s);
    setWindowTitle(u"Sarnivo V2.0"_s);
    setFont(tahoma(11));
    ApplySkin(this, m_skin); // the look the window is created with; no item checked

    createSearch();
    createControls();
    createMenus();
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
    showSourceMessages();
}

MainWindow::~MainWindow() = default;

void MainWindow::createSearch()
{
    auto* network = new QNetworkAccessManager(this);
    m_network = network;
    m_pageLoader = new PageLoader(network, this);
    m_pageLoader->setObjectName(u"pageLoader"_s);
    m_search = new Search(*m_pageLoader, this);
    m_search->setObjectName(u"search"_s);
    connect(m_search, &Search::started, this, &MainWindow::onSearchStarted);
    connect(m_search, &Search::resultsReady, this, &MainWindow::onResultsReady);
    connect(m_search, &Search::searchFailed, this, &MainWindow::onSearchFailed);
    connect(m_search, &Search::searchBlocked, this, &MainWindow::onSearchBlocked);
    connect(m_search, &Search::pageNotUnderstood, this, &MainWindow::onPageNotUnderstood);
    m_rest = std::make_unique<EngineRest>();
    m_search->setRest(m_rest.get());
    loadSources();

    m_shareChecker = new ShareChecker(network, ShareServiceAddress(m_options.settingsPath()), this);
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

    m_sourceGroup = new QGroupBox(client);
    m_sourceGroup->setObjectName(u"sourceGroup"_s);
    m_sourceButtons = new QButtonGroup(m_sourceGroup);
    auto* sources = new QGridLayout(m_sourceGroup);
    sources->setContentsMargins(8, 2, 8, 2);
    sources->setHorizontalSpacing(4);
    sources->setVerticalSpacing(0);
    connect(m_sourceButtons, &QButtonGroup::idToggled, m_sourceGroup, [this](int id, bool checked) {
        m_sourceButtons->button(id)->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    });
    // A click on a source, by mouse or arrow key, searches it.
    connect(m_sourceButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked && !m_fillingSources)
            onSourceChanged();
    });

    m_searchButton = new QPushButton(u"搜索"_s, client);
    m_searchButton->setObjectName(u"searchButton"_s);
    m_searchButton->setDefault(true);
    connect(m_searchButton, &QPushButton::clicked, this, &MainWindow::onSearchClicked);

    m_keywordEdit = new QLineEdit(client);
    m_keywordEdit->setObjectName(u"keywordEdit"_s);
    m_keywordEdit->setFont(tahoma(13));
    QPalette editColours = m_keywordEdit->palette();
    editColours.setColor(QPalette::Base, Qt::white);
    editColours.setColor(QPalette::Text, Qt::black);
    m_keywordEdit->setPalette(editColours);

    m_resultsView = new ResultsView(client);
    m_resultsView->setObjectName(u"resultsView"_s);
    // One empty row, current, until the first search.
    m_results.setResults({SearchResult{}});
    m_resultsView->setResultsModel(&m_results);
    m_resultsView->setCurrentRow(0);
    connect(m_resultsView, &ResultsView::rowPressed, this, &MainWindow::onRowPressed);
    connect(m_resultsView, &ResultsView::rowDoubleClicked, this, &MainWindow::onRowDoubleClicked);
    connect(m_resultsView, &ResultsView::copyRequested, this,
            [this] { RunHandler([this] { copyLink(); }); });
    connect(m_resultsView, &ResultsView::rowsOnScreenChanged, this,
            &MainWindow::showRowsOnScreenFirst);

    m_statusBar = new QStatusBar(client);
    m_statusBar->setObjectName(u"statusBar"_s);
    m_statusBar->setSizeGripEnabled(false);
    m_foundLabel = new QLabel(m_statusBar);
    m_foundLabel->setObjectName(u"foundLabel"_s);
    m_elapsedLabel = new QLabel(m_statusBar);
    m_elapsedLabel->setObjectName(u"elapsedLabel"_s);
    m_stateLabel = new QLabel(m_statusBar); // what the search is doing
    m_stateLabel->setObjectName(u"stateLabel"_s);
    for (QLabel* panel : {m_foundLabel, m_elapsedLabel}) {
        panel->setFixedWidth(kStatusPanelWidth);
        m_statusBar->addWidget(panel);
    }
    m_statusBar->addWidget(m_stateLabel, 1);
    // A search the engine stopped says so here; a double-click opens it.
    m_stateLabel->installEventFilter(this);

    // The controls keep their sizes; a narrow window cuts them rather than
    // refusing to shrink.
    m_keywordEdit->setFixedHeight(kKeywordHeight);
    m_searchButton->setFixedSize(kSearchButtonWidth, kSearchButtonHeight);
    m_sourceGroup->setFixedHeight(kSourceGroupHeight);
    m_statusBar->setFixedHeight(kStatusBarHeight);
    for (QWidget* widget :
         {static_cast<QWidget*>(m_keywordEdit), static_cast<QWidget*>(m_sourceGroup),
          static_cast<QWidget*>(m_statusBar), static_cast<QWidget*>(m_resultsView)})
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
    column->addWidget(m_resultsView, 1);
    column->addWidget(m_statusBar);

    fillSourceGroup(QString());
}

void MainWindow::fillSourceGroup(const QString& selectedCaption)
{
    m_fillingSources = true;
    const auto filled = qScopeGuard([this] { m_fillingSources = false; });
    for (QAbstractButton* item : m_sourceButtons->buttons()) {
        m_sourceButtons->removeButton(item);
        delete item;
    }
    auto* grid = static_cast<QGridLayout*>(m_sourceGroup->layout());
    int selected = 0;
    for (int i = 0; i < m_sources.sources.size(); ++i) {
        const QString& caption = m_sources.sources.at(i).caption;
        if (caption == selectedCaption)
            selected = i;
        auto* item = new QRadioButton(caption, m_sourceGroup);
        item->setObjectName(u"sourceButton%1"_s.arg(i));
        // The group is one tab stop, at its selected item, as a radio group
        // is on every desktop; the arrow keys move between the items.
        item->setFocusPolicy(Qt::ClickFocus);
        m_sourceButtons->addButton(item, i);
        // Four to a column, filled column by column; more sources, more columns.
        grid->addWidget(item, i % kSourceRows, i / kSourceRows);
    }
    if (QAbstractButton* item = m_sourceButtons->button(selected))
        item->setChecked(true);
    // Items made for a group on screen show at once, in their places.
    if (m_sourceGroup->isVisible()) {
        for (QAbstractButton* item : m_sourceButtons->buttons())
            item->show();
        if (QLayout* outer = centralWidget() ? centralWidget()->layout() : nullptr)
            outer->activate();
        grid->activate();
    }

    QWidget* previous = m_searchButton;
    setTabOrder(previous, m_keywordEdit);
    previous = m_keywordEdit;
    for (QAbstractButton* item : m_sourceButtons->buttons()) {
        setTabOrder(previous, item);
        previous = item;
    }
    setTabOrder(previous, m_resultsView);
}

void MainWindow::loadSources()
{
    m_sources = LoadSources(SourcesFilePath());
    // The engines' rules come with the sources (sources.json may mend them).
    m_engines = ReadEngineSettings(m_options.settingsPath(), m_sources.engines);
    m_search->setEngines(m_engines);
    if (m_engineMenu)
        showEngineOrder();
}

void MainWindow::showSourceMessages()
{
    // The panel names the count; the whole list is a hover away.
    const qsizetype count = m_sources.messages.size();
    const QString note =
        count == 0 ? QString() : u"%1：%2 项有误，已跳过"_s.arg(SourcesFileName()).arg(count);
    if (!note.isEmpty())
        m_stateText = note;
    else if (!m_sourcesNote.isEmpty() && m_stateText == m_sourcesNote)
        m_stateText.clear();
    m_sourcesNote = note;
    showPanelText();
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

void MainWindow::onReloadSourcesTriggered()
{
    const QAbstractButton* checked = m_sourceButtons->checkedButton();
    const QString caption = checked ? checked->text() : QString();
    loadSources();
    fillSourceGroup(caption);
    showSourceMessages();
}

QAction* MainWindow::addCheckItem(QMenu* menu, const QString& name, const QString& caption,
                                  QActionGroup* radioGroup)
{
    auto* item = menu->addAction(caption);
    item->setObjectName(name);
    item->setCheckable(true);
    m_checkMarks.insert(item, false);
    if (radioGroup)
        radioGroup->addAction(item);
    return item;
}

template <typename Handler>
void MainWindow::whenTriggered(QAction* item, Handler handler)
{
    // Each handler runs with the check marks as they were before the click.
    connect(item, &QAction::triggered, this, [this, handler] {
        restoreCheckMarks();
        RunHandler(handler);
    });
}

template <typename Handler>
QAction* MainWindow::addCommand(QMenu* menu, const QString& name, const QString& caption,
                                Handler handler)
{
    QAction* item = menu->addAction(caption);
    item->setObjectName(name);
    whenTriggered(item, handler);
    return item;
}

void MainWindow::createMenus()
{
    QMenu* settingsMenu = menuBar()->addMenu(u"软件设置"_s);
    settingsMenu->setObjectName(u"settingsMenu"_s);
    m_stayOnTopAction = addCheckItem(settingsMenu, u"stayOnTopAction"_s, u"置顶显示"_s);
    settingsMenu->addSeparator();
    // Radio groups only for the look of their marks: the handlers set every
    // mark themselves, so a group may also have none checked.
    auto* openModes = new QActionGroup(this);
    openModes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_singleClickAction =
        addCheckItem(settingsMenu, u"singleClickAction"_s, u"单击打开链接"_s, openModes);
    m_doubleClickAction =
        addCheckItem(settingsMenu, u"doubleClickAction"_s, u"双击打开链接"_s, openModes);
    settingsMenu->addSeparator();
    m_checkSharesAction = addCheckItem(settingsMenu, u"checkShareLinksAction"_s, u"检查网盘链接"_s);
    settingsMenu->addSeparator();
    m_reloadSourcesAction = addCommand(settingsMenu, u"reloadSourcesAction"_s, u"重新载入搜索源"_s,
                                       [this] { onReloadSourcesTriggered(); });
    m_checkSourcesAction = addCommand(settingsMenu, u"checkSourcesAction"_s, u"检查搜索源…"_s,
                                      [this] { onCheckSourcesTriggered(); });

    QMenu* styleMenu = menuBar()->addMenu(u"界面风格"_s);
    styleMenu->setObjectName(u"styleMenu"_s);
    auto* skins = new QActionGroup(this);
    skins->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const Skin& skin : AllSkins())
        m_skinActions.append(addCheckItem(styleMenu, skin.actionName, skin.caption, skins));

    m_engineMenu = menuBar()->addMenu(u"搜索引擎"_s);
    m_engineMenu->setObjectName(u"engineMenu"_s);
    auto* engines = new QActionGroup(this);
    engines->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    m_engineGroup = engines;
    showEngineOrder();
    connect(m_engineMenu, &QMenu::aboutToShow, this, [this] { showEngineRest(); });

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
                   [this, place = entry.place] { onPlacementTriggered(place); });
    }
    m_goToMenu->addSeparator();
    addCommand(m_goToMenu, u"copyLinkAction"_s, u"复制链接"_s, [this] { copyLink(); });
    addCommand(m_goToMenu, u"copyAllLinksAction"_s, u"复制全部链接"_s, [this] { copyAllLinks(); });
    m_hideDeadAction = addCheckItem(m_goToMenu, u"hideDeadLinksAction"_s, u"隐藏失效链接"_s);

    whenTriggered(m_stayOnTopAction, [this] { onStayOnTopTriggered(); });
    whenTriggered(m_singleClickAction, [this] { onOpenModeTriggered(); });
    whenTriggered(m_doubleClickAction, [this] { onOpenModeTriggered(); });
    whenTriggered(m_checkSharesAction, [this] { onCheckSharesTriggered(); });
    whenTriggered(m_hideDeadAction, [this] { onHideDeadTriggered(); });
    for (int k = 1; k <= m_skinActions.size(); ++k)
        whenTriggered(m_skinActions[k - 1], [this, k] { onSkinTriggered(k); });
}

// ---------------------------------------------------------------------------
// Check marks

void MainWindow::setCheck(QAction* item, bool checked)
{
    m_checkMarks[item] = checked;
    item->setChecked(checked);
}

void MainWindow::restoreCheckMarks()
{
    // Clear first, then set, so that a radio group never sees two marks.
    for (auto it = m_checkMarks.cbegin(); it != m_checkMarks.cend(); ++it) {
        if (!it.value())
            it.key()->setChecked(false);
    }
    for (auto it = m_checkMarks.cbegin(); it != m_checkMarks.cend(); ++it) {
        if (it.value())
            it.key()->setChecked(true);
    }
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
    RunHandler([this] { loadOptions(); });
}

void MainWindow::loadOptions()
{
    m_keywordEdit->setFocus();
    // A number that names no skin leaves the look the window was created with.
    if (const int skin = m_options.skin(); skin >= 1 && skin <= WindowOptions::kSkinCount)
        showSkin(skin);
    const bool onTop = m_options.stayOnTop();
    setCheck(m_stayOnTopAction, onTop);
    setStayOnTop(onTop);
    const bool doubleClick = m_options.doubleClickOpens();
    setCheck(m_singleClickAction, !doubleClick);
    setCheck(m_doubleClickAction, doubleClick);
    setCheck(m_checkSharesAction, m_options.checkShareLinks());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The browser shows the engine's check, which the user can pass there.
    if (watched == m_stateLabel && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RunHandler([this] {
            if (!m_blockedAddress.isEmpty() && m_openLink)
                m_openLink(m_blockedAddress);
        });
    }
    return QMainWindow::eventFilter(watched, event);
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
        showSearchState(u"设置无法保存"_s);
}

// ---------------------------------------------------------------------------
// Search

void MainWindow::onSearchClicked()
{
    RunHandler([this] { runSearch(); });
}

void MainWindow::onSourceChanged()
{
    RunHandler([this] { runSearch(); });
}

void MainWindow::runSearch()
{
    // A blank keyword starts nothing.
    const qsizetype index = m_sourceButtons->checkedId();
    if (index >= 0 && index < m_sources.sources.size())
        m_search->start(SearchRequest{m_sources.sources.at(index), m_keywordEdit->text()});
}

void MainWindow::onSearchStarted()
{
    m_blockedAddress.clear();
    m_engineText.clear();
    m_unreadText.clear();
    showSearchState(u"正在搜索…"_s);
}

void MainWindow::onResultsReady(const SearchRequest& request, const SearchResults& results,
                                double elapsedSeconds, const QString& answeredBy)
{
    m_results.setResults(results);
    // Only a list source's rows carry a size and a date.
    m_resultsView->setDetailColumnsShown(request.source.kind == SourceKind::ListSearch);
    m_foundLabel->setText(FoundCountText(results.size()));
    m_elapsedLabel->setText(ElapsedText(elapsedSeconds));
    // An engine by its caption, a list site by its host.
    QString who = answeredBy;
    for (const ConfiguredEngine& configured : std::as_const(m_engines)) {
        if (configured.engine.id() == answeredBy)
            who = configured.engine.caption();
    }
    m_engineText = who.isEmpty() ? QString() : u"来自 "_s + who;
    m_stateText.clear();
    checkShares();
}

void MainWindow::onSearchFailed(const SearchRequest&, const QString& reason)
{
    // A page that did not load gives an empty list, counted and timed as such.
    m_results.setResults({});
    m_resultsView->setDetailColumnsShown(false);
    m_foundLabel->setText(FoundCountText(0));
    m_elapsedLabel->setText(ElapsedText(0.0));
    // Pages not understood are named already, all of them.
    m_stateText = m_unreadText.isEmpty() ? reason : QString();
    checkShares();
}

void MainWindow::onSearchBlocked(const SearchRequest&, const QUrl& address, const QString& who)
{
    // No rows of an earlier search may stand beside the word that this one
    // was stopped.
    m_results.setResults({});
    m_resultsView->setDetailColumnsShown(false);
    m_foundLabel->setText(FoundCountText(0));
    m_blockedAddress = address;
    m_stateText = SearchBlockedMessage(who);
    checkShares();
}

void MainWindow::onPageNotUnderstood(const SearchRequest&, const QString& who)
{
    // Said beside whatever the search ends with: a markup change shows the
    // day it comes, even when the next engine answers.
    QStringList names =
        m_unreadText.isEmpty() ? QStringList() : m_unreadText.section(u'：', 0, 0).split(u'、');
    if (!names.contains(who))
        names.append(who);
    m_unreadText = names.join(u'、') + u"：页面无法识别"_s;
    showPanelText();
}

void MainWindow::showSearchState(const QString& text)
{
    m_stateText = text;
    showPanelText();
}

void MainWindow::showPanelText()
{
    QStringList parts;
    const QString shares =
        m_shareRows.isEmpty() ? QString() : ShareCountsText(m_results.shareStates());
    for (const QString& part : {m_stateText, m_engineText, m_unreadText, shares}) {
        if (!part.isEmpty())
            parts.append(part);
    }
    const QString text = parts.join(u"  "_s);
    m_stateLabel->setText(text);
    // A long message is cut at the window's edge; the whole of it stays a
    // hover away, and so does each fault of the sources file.
    const bool sourcesNote = !m_sourcesNote.isEmpty() && m_stateText == m_sourcesNote;
    m_stateLabel->setToolTip(sourcesNote ? m_sources.messages.join(u'\n') : text);
}

// ---------------------------------------------------------------------------
// Engines

void MainWindow::showEngineOrder()
{
    // The engine tried first leads the menu and carries the mark.
    for (QAction* item : std::as_const(m_engineActions))
        m_engineMenu->removeAction(item);
    for (int i = 0; i < m_engines.size(); ++i) {
        const QString id = m_engines.at(i).engine.id();
        QAction* item = m_engineActions.value(id);
        if (!item) { // an engine sources.json added
            item = addCheckItem(m_engineMenu, id + u"EngineAction"_s,
                                m_engines.at(i).engine.caption(), m_engineGroup);
            m_engineActions.insert(id, item);
            whenTriggered(item, [this, id] { onEngineTriggered(id); });
        }
        m_engineMenu->addAction(item);
        setCheck(item, i == 0);
    }
    showEngineRest();
}

void MainWindow::showEngineRest()
{
    // An engine at rest is skipped by searches until the time beside it.
    for (const ConfiguredEngine& configured : std::as_const(m_engines)) {
        QAction* item = m_engineActions.value(configured.engine.id());
        if (!item)
            continue;
        const QDateTime until = m_rest->restsUntil(configured.engine.id());
        item->setText(until.isValid() ? configured.engine.caption() + u"\t休息至 "_s
                                            + until.toLocalTime().toString(u"HH:mm"_s)
                                      : configured.engine.caption());
    }
}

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
    showEngineOrder();
    QStringList ids;
    for (const ConfiguredEngine& configured : m_engines)
        ids.append(configured.engine.id());
    showStored(WriteEngineOrder(m_options.settingsPath(), ids));
}

// ---------------------------------------------------------------------------
// Shares

void MainWindow::checkShares()
{
    // The rows shown now are the only ones worth asking about: what waits for
    // older rows is dropped.
    m_shareRows.clear();
    QStringList links;
    if (m_checkSharesAction->isChecked()) {
        for (int row = 0; row < m_results.rowCount(); ++row) {
            const QString address = m_results.openAddress(row);
            if (!ParseShareLink(address))
                continue;
            if (!m_shareRows.contains(address))
                links.append(address);
            m_shareRows[address].append(row);
        }
    }
    QList<ShareState> states(m_results.rowCount(), ShareState::Unsupported);
    for (const QList<int>& rows : std::as_const(m_shareRows)) {
        for (const int row : rows)
            states[row] = ShareState::Checking;
    }
    m_results.setShareStates(std::move(states));
    m_resultsView->setStateColumnShown(!m_shareRows.isEmpty());
    hideDeadRows();
    showPanelText();
    // Answers already kept come back at once, so the rows are known first.
    m_shareChecker->replaceQueue(links);
    showRowsOnScreenFirst();
}

void MainWindow::onShareChecked(const QString& link, ShareState state)
{
    // An answer for a row of an earlier list has no row here.
    const QList<int> rows = m_shareRows.value(link);
    if (rows.isEmpty())
        return;
    const bool hide = state == ShareState::Dead && m_hideDeadAction->isChecked();
    for (const int row : rows) {
        m_results.setShareState(row, state);
        if (hide)
            m_resultsView->setRowHidden(row, true);
    }
    showPanelText();
}

void MainWindow::showRowsOnScreenFirst()
{
    if (m_shareRows.isEmpty())
        return;
    QStringList links;
    for (const int row : m_resultsView->rowsOnScreen()) {
        if (m_results.shareState(row) == ShareState::Checking)
            links.append(m_results.openAddress(row));
    }
    if (!links.isEmpty())
        m_shareChecker->prioritize(links);
}

void MainWindow::hideDeadRows()
{
    // Hidden rows keep their numbers: the list still counts them.
    const bool hide = m_hideDeadAction->isChecked();
    for (int row = 0; row < m_results.rowCount(); ++row)
        m_resultsView->setRowHidden(row, hide && m_results.shareState(row) == ShareState::Dead);
}

void MainWindow::onCheckSharesTriggered()
{
    const bool check = !m_checkSharesAction->isChecked();
    setCheck(m_checkSharesAction, check);
    showStored(m_options.setCheckShareLinks(check));
    checkShares();
}

void MainWindow::onHideDeadTriggered()
{
    setCheck(m_hideDeadAction, !m_hideDeadAction->isChecked());
    hideDeadRows();
}

// ---------------------------------------------------------------------------
// Opening results

void MainWindow::setLinkOpener(LinkOpener opener)
{
    m_openLink = std::move(opener);
}

void MainWindow::onRowPressed(int row)
{
    if (m_singleClickAction->isChecked())
        RunHandler([this, row] { openLink(row); });
}

void MainWindow::onRowDoubleClicked(int row)
{
    if (m_doubleClickAction->isChecked())
        RunHandler([this, row] { openLink(row); });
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
    QStringList addresses;
    for (int row = 0; row < m_results.rowCount(); ++row) {
        if (const QString address = m_results.openAddress(row); !address.isEmpty())
            addresses.append(address);
    }
    if (!addresses.isEmpty())
        QGuiApplication::clipboard()->setText(addresses.join(u'\n'));
}

void MainWindow::onOpenModeTriggered()
{
    // Either item switches the mode, the one already checked included.
    const bool doubleClick = m_singleClickAction->isChecked();
    setCheck(m_singleClickAction, !doubleClick);
    setCheck(m_doubleClickAction, doubleClick);
    showStored(m_options.setDoubleClickOpens(doubleClick));
}

// ---------------------------------------------------------------------------
// Go-to commands

void MainWindow::onGoToFirstTriggered()
{
    // With no result row this fails, and the error is shown to the user.
    m_resultsView->setCurrentRow(0);
}

void MainWindow::onGoToLastTriggered()
{
    m_resultsView->setCurrentRow(m_results.rowCount() - 1);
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
    // A number outside the rows ends the command quietly.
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
    const bool onTop = !m_stayOnTopAction->isChecked();
    setStayOnTop(onTop);
    setCheck(m_stayOnTopAction, onTop);
    showStored(m_options.setStayOnTop(onTop));
}

// ---------------------------------------------------------------------------
// Placement

void MainWindow::onPlacementTriggered(Placement place)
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
    for (int k = 1; k <= m_skinActions.size(); ++k)
        setCheck(m_skinActions[k - 1], k == number);
}

void MainWindow::onSkinTriggered(int number)
{
    // Shown for this session also when it cannot be stored.
    const bool stored = m_options.setSkin(number);
    showSkin(number);
    showStored(stored);
}

} // namespace sarnivo
