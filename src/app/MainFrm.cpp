#include "MainFrm.h"

#include "ResultsGrid.h"
#include "SarnivoApplication.h"
#include "StartPosition.h"
#include "search/SourceCatalogue.h"
#include "settings/IniHelper.h"
#include "settings/IntegerText.h"

#include <QActionGroup>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QFile>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QInputDialog>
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
#include <QWindow>

using namespace Qt::StringLiterals;

// The skins are compiled into this static library; the linker keeps their
// data only when someone asks for it by name (not possible inside a namespace).
static void initSkinResources()
{
    Q_INIT_RESOURCE(skins);
}

namespace sarnivo {

namespace {

// Client area at the design size; the controls' bounds below are given there.
constexpr int kClientWidth = 624;
constexpr int kClientHeight = 442;
constexpr int kGridTop = 128;
constexpr int kStatusBarHeight = 19;
constexpr int kStatusPanelWidth = 130;
constexpr int kSourceRows = 4;

const QString kSettingsSection = u"Main"_s;
const QString kDoubleClickKey = u"isDoubleClickOpen"_s;
const QString kOnTopKey = u"OnTop"_s;
const QString kSkinKey = u"Skin"_s;

// Skin k (1 to 5) is style sheet k - 1, shown under its name + " (internal)".
constexpr int kSkinCount = 5;
const QString kSkinFiles[kSkinCount] = {u"01TheFrog"_s, u"02Garnet"_s, u"03Wood"_s, u"04Vista"_s,
                                        u"05Windows8"_s};

QFont tahoma(int pixelSize)
{
    QFont font(u"Tahoma"_s);
    font.setStyleHint(QFont::SansSerif); // elsewhere: the desktop's sans-serif
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace

TFrmMain::TFrmMain(QWidget* parent) : QMainWindow(parent), m_openLink(DesktopLinkOpener())
{
    setObjectName(u"FrmMain"_s);
    setWindowTitle(u"Sarnivo V2.0"_s);
    setFont(tahoma(11));
    initSkinResources();
    applySkin(1); // the look the window is created with; no item checked

    m_network = new QNetworkAccessManager(this);
    m_wb = new PageLoader(m_network, this);
    m_wb->setObjectName(u"wb"_s);
    m_cycle = new SearchCycle(*m_wb, m_table, *this, this);
    // Long pages are parsed with the window still answering the user.
    m_cycle->SetPendingEventsHook([] { QCoreApplication::processEvents(); });

    createControls();
    createMenus();
    wireEvents();
    resize(kClientWidth, kClientHeight + menuBar()->sizeHint().height());
}

TFrmMain::~TFrmMain() = default;

void TFrmMain::createControls()
{
    m_client = new QWidget(this);
    m_client->setObjectName(u"client"_s);
    setCentralWidget(m_client);
    m_client->installEventFilter(this);

    sBevel1 = new QFrame(m_client);
    sBevel1->setObjectName(u"sBevel1"_s);
    sBevel1->setFrameShape(QFrame::HLine);
    sBevel1->setFrameShadow(QFrame::Sunken);

    rgPan = new QGroupBox(m_client);
    rgPan->setObjectName(u"rgPan"_s);
    m_rgPanButtons = new QButtonGroup(rgPan);
    auto* sources = new QGridLayout(rgPan);
    sources->setContentsMargins(8, 2, 8, 2);
    sources->setHorizontalSpacing(4);
    sources->setVerticalSpacing(0);
    const auto& catalogue = SourceCatalogue();
    for (int i = 0; i < catalogue.size(); ++i) {
        m_captions.append(catalogue.at(i).caption);
        auto* item = new QRadioButton(catalogue.at(i).caption, rgPan);
        item->setObjectName(u"rgPanItem%1"_s.arg(i));
        m_rgPanButtons->addButton(item, i);
        // Four to a column, filled column by column.
        sources->addWidget(item, i % kSourceRows, i / kSourceRows);
    }
    // The group is one tab stop, at its selected item, as a radio group is
    // on every desktop; the arrow keys move between the items.
    connect(m_rgPanButtons, &QButtonGroup::idToggled, rgPan, [this](int id, bool checked) {
        m_rgPanButtons->button(id)->setFocusPolicy(checked ? Qt::StrongFocus : Qt::ClickFocus);
    });
    for (QAbstractButton* item : m_rgPanButtons->buttons())
        item->setFocusPolicy(Qt::ClickFocus);
    m_rgPanButtons->button(0)->setChecked(true);

    btnSearch = new QPushButton(u"搜索"_s, m_client);
    btnSearch->setObjectName(u"btnSearch"_s);
    btnSearch->setDefault(true);

    edKeyword = new QLineEdit(m_client);
    edKeyword->setObjectName(u"edKeyword"_s);
    edKeyword->setFont(tahoma(13));
    QPalette editColours = edKeyword->palette();
    editColours.setColor(QPalette::Base, Qt::white);
    editColours.setColor(QPalette::Text, Qt::black);
    edKeyword->setPalette(editColours);

    stabar = new QStatusBar(m_client);
    stabar->setObjectName(u"stabar"_s);
    stabar->setSizeGripEnabled(false);
    for (int panel = 0; panel < 3; ++panel) {
        auto* label = new QLabel(stabar);
        label->setObjectName(u"stabarPanel%1"_s.arg(panel));
        if (panel < 2) {
            label->setFixedWidth(kStatusPanelWidth);
            stabar->addWidget(label);
        } else {
            stabar->addWidget(label, 1); // what the page loader is doing
        }
        m_stabarPanels[panel] = label;
    }
    // A search the engine stopped says so here; a double-click opens it.
    m_stabarPanels[2]->installEventFilter(this);

    sg = new ResultsGrid(m_client);
    sg->setObjectName(u"sg"_s);
    sg->SetTable(&m_table);

    QWidget* previous = btnSearch;
    setTabOrder(previous, edKeyword);
    previous = edKeyword;
    for (QAbstractButton* item : m_rgPanButtons->buttons()) {
        setTabOrder(previous, item);
        previous = item;
    }
    setTabOrder(previous, sg);
}

QAction* TFrmMain::addMenuItem(QMenu* menu, const QString& name, const QString& caption,
                               void (TFrmMain::*handler)(), bool checkable,
                               QActionGroup* radioGroup)
{
    auto* item = menu->addAction(caption);
    item->setObjectName(name);
    if (checkable) {
        item->setCheckable(true);
        m_checkMarks.insert(item, false);
    }
    if (radioGroup)
        radioGroup->addAction(item);
    connect(item, &QAction::triggered, this, [this, handler] {
        restoreCheckMarks();
        RunHandler([this, handler] { (this->*handler)(); });
    });
    return item;
}

void TFrmMain::createMenus()
{
    N2 = menuBar()->addMenu(u"软件设置"_s);
    N2->setObjectName(u"N2"_s);
    mOnTop = addMenuItem(N2, u"mOnTop"_s, u"置顶显示"_s, &TFrmMain::mOnTopClick, true);
    N2->addSeparator();
    // Radio groups only for the look of their marks: the handlers set every
    // mark themselves, so a group may also have none checked.
    auto* openModes = new QActionGroup(this);
    openModes->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    mOnClickOpen = addMenuItem(N2, u"mOnClickOpen"_s, u"单击打开链接"_s,
                               &TFrmMain::mOnClickOpenClick, true, openModes);
    mDoubleClickOpen = addMenuItem(N2, u"mDoubleClickOpen"_s, u"双击打开链接"_s,
                                   &TFrmMain::mOnClickOpenClick, true, openModes);

    N1 = menuBar()->addMenu(u"界面风格"_s);
    N1->setObjectName(u"N1"_s);
    auto* skins = new QActionGroup(this);
    skins->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    SkinTheFrog = addMenuItem(N1, u"SkinTheFrog"_s, u"01.清新绿意"_s, &TFrmMain::SkinTheFrogClick,
                              true, skins);
    SkinGarnet =
        addMenuItem(N1, u"SkinGarnet"_s, u"02.石榴红"_s, &TFrmMain::SkinGarnetClick, true, skins);
    SkinWood =
        addMenuItem(N1, u"SkinWood"_s, u"03.典雅木板"_s, &TFrmMain::SkinWoodClick, true, skins);
    SkinVista =
        addMenuItem(N1, u"SkinVista"_s, u"04.Vista"_s, &TFrmMain::SkinVistaClick, true, skins);
    SkinWindows8 = addMenuItem(N1, u"SkinWindows8"_s, u"05.Windows8"_s,
                               &TFrmMain::SkinWindows8Click, true, skins);
    m_skinItems[0] = SkinTheFrog;
    m_skinItems[1] = SkinGarnet;
    m_skinItems[2] = SkinWood;
    m_skinItems[3] = SkinVista;
    m_skinItems[4] = SkinWindows8;

    popGoTo = new QMenu(this);
    popGoTo->setObjectName(u"popGoTo"_s);
    GoToN = addMenuItem(popGoTo, u"GoToN"_s, u"前往：第 n 条记录"_s, &TFrmMain::GoToNClick);
    GoToFirst =
        addMenuItem(popGoTo, u"GoToFirst"_s, u"前往：第一条记录"_s, &TFrmMain::GoToFirstClick);
    GoToLast =
        addMenuItem(popGoTo, u"GoToLast"_s, u"前往：最后一条记录"_s, &TFrmMain::GoToLastClick);
    popGoTo->addSeparator();
    addMenuItem(popGoTo, u"mLeftTop"_s, u"移动窗口：左上"_s, &TFrmMain::mLeftTopClick);
    addMenuItem(popGoTo, u"mLeftCenter"_s, u"移动窗口：左中"_s, &TFrmMain::mLeftCenterClick);
    addMenuItem(popGoTo, u"mLeftBotton"_s, u"移动窗口：左下"_s, &TFrmMain::mLeftBottonClick);
    popGoTo->addSeparator();
    addMenuItem(popGoTo, u"mCenterTop"_s, u"移动窗口：中上"_s, &TFrmMain::mCenterTopClick);
    addMenuItem(popGoTo, u"mCenterCenter"_s, u"移动窗口：中中"_s, &TFrmMain::mCenterCenterClick);
    addMenuItem(popGoTo, u"mCenterBottom"_s, u"移动窗口：中下"_s, &TFrmMain::mCenterBottomClick);
    popGoTo->addSeparator();
    addMenuItem(popGoTo, u"mRightTop"_s, u"移动窗口：右上"_s, &TFrmMain::mRightTopClick);
    addMenuItem(popGoTo, u"mRightCenter"_s, u"移动窗口：右中"_s, &TFrmMain::mRightCenterClick);
    addMenuItem(popGoTo, u"mRightBottom"_s, u"移动窗口：右下"_s, &TFrmMain::mRightBottomClick);
}

void TFrmMain::wireEvents()
{
    connect(btnSearch, &QPushButton::clicked, this,
            [this] { RunHandler([this] { btnSearchClick(); }); });
    // A source click is a change of the selected source, by mouse or arrow key.
    connect(m_rgPanButtons, &QButtonGroup::idToggled, this, [this](int, bool checked) {
        if (checked)
            RunHandler([this] { rgPanClick(); });
    });
    connect(sg, &ResultsGrid::MousePressed, this,
            [this] { RunHandler([this] { sgMouseDown(); }); });
    connect(sg, &ResultsGrid::DoubleClicked, this,
            [this] { RunHandler([this] { sgDblClick(); }); });

    connect(m_cycle, &SearchCycle::SearchStarted, this,
            [this] { showSearchState(u"正在搜索…"_s); });
    connect(m_cycle, &SearchCycle::SearchFinished, this, &TFrmMain::showSearchState);
    connect(&m_table, &ResultsTable::PanelTextChanged, this,
            [this](int panel, const QString& text) {
                if (panel >= 0 && panel < 2)
                    m_stabarPanels[panel]->setText(text);
            });
}

void TFrmMain::showSearchState(const QString& text)
{
    m_stabarPanels[2]->setText(text);
    // A long message is cut at the window's edge; the whole of it stays a
    // hover away.
    m_stabarPanels[2]->setToolTip(text);
}

// ---------------------------------------------------------------------------
// Check marks

void TFrmMain::setCheck(QAction* item, bool checked)
{
    m_checkMarks[item] = checked;
    item->setChecked(checked);
}

void TFrmMain::restoreCheckMarks()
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

void TFrmMain::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    if (event->spontaneous())
        return; // restored from the taskbar, not shown by the program
    const QRect desktop = screen()->virtualGeometry();
    move(StartPosition(desktop, frameGeometry().size()));
    RunHandler([this] { FormShow(); });
}

void TFrmMain::FormShow()
{
    edKeyword->setFocus();
    LoadSkin();
    m_table.InitResultsTable();
    // Always on top: exactly "1" means on top; no file means on top.
    if (ReadIniStr(kSettingsSection, kOnTopKey, u"1"_s) == u"1"_s) {
        setCheck(mOnTop, true);
        SetStayOnTop(true);
    } else {
        setCheck(mOnTop, false);
        SetStayOnTop(false);
    }
    // Open mode: exactly "1" means double-click; no file means double-click.
    if (ReadIniStr(kSettingsSection, kDoubleClickKey, u"1"_s) == u"1"_s) {
        setCheck(mOnClickOpen, false);
        setCheck(mDoubleClickOpen, true);
    } else {
        setCheck(mDoubleClickOpen, false);
        setCheck(mOnClickOpen, true);
    }
}

bool TFrmMain::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_client && event->type() == QEvent::Resize) {
        layOutControls();
        RunHandler([this] { FormResize(); });
    }
    // The browser shows the engine's check, which the user can pass there.
    if (watched == m_stabarPanels[2] && event->type() == QEvent::MouseButtonDblClick
        && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        RunHandler([this] {
            const QUrl address = m_cycle->BlockedAddress();
            if (!address.isEmpty() && m_openLink)
                m_openLink(address);
        });
    }
    return QMainWindow::eventFilter(watched, event);
}

void TFrmMain::layOutControls()
{
    // Each control keeps its design bounds and follows the client area's
    // edges it is tied to; the grid takes all added width and height.
    const int dw = m_client->width() - kClientWidth;
    const int height = m_client->height();
    sBevel1->setGeometry(-1, 2, 640 + dw, 2);
    rgPan->setGeometry(3, 29, 618 + dw, 96);
    btnSearch->setGeometry(545 + dw, 6, 75, 25);
    edKeyword->setGeometry(3, 7, 534 + dw, 24);
    stabar->setGeometry(0, height - kStatusBarHeight, m_client->width(), kStatusBarHeight);
    sg->setGeometry(0, kGridTop, m_client->width(), height - kStatusBarHeight - kGridTop);
}

void TFrmMain::FormResize()
{
    m_table.FitTitleColumn(sg->width());
}

void TFrmMain::keyPressEvent(QKeyEvent* event)
{
    // btnSearch is the window's default button: Enter that no control
    // wants for itself presses it.
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        btnSearch->click();
        event->accept();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

void TFrmMain::contextMenuEvent(QContextMenuEvent* event)
{
    // popGoTo serves every part of the window without a menu of its own;
    // the menu bar is not part of the window's client area.
    const QWidget* target = childAt(mapFromGlobal(event->globalPos()));
    if (target && (target == menuBar() || menuBar()->isAncestorOf(target))) {
        event->ignore();
        return;
    }
    popGoTo->exec(event->globalPos());
    event->accept();
}

void TFrmMain::SetStayOnTop(bool onTop)
{
    Qt::WindowFlags flags = windowFlags();
    flags.setFlag(Qt::WindowStaysOnTopHint, onTop);
    // Only the widget's record of its flags: setWindowFlags() would hide the
    // window. The native window, once it exists, is told directly.
    overrideWindowFlags(flags);
    QWindow* window = windowHandle();
    if (!window)
        return; // it will be created with these flags
    if (window->isVisible()) {
        window->setFlag(Qt::WindowStaysOnTopHint, onTop);
        return;
    }
    // Start-up runs while the window is being shown: a native window that
    // changes this flag before it is mapped is re-created by Qt's X11 side,
    // and winId() then names a window that is gone. Tell it once it is up.
    QMetaObject::invokeMethod(this, &TFrmMain::syncStayOnTop, Qt::QueuedConnection);
}

void TFrmMain::syncStayOnTop()
{
    QWindow* window = windowHandle();
    if (window && window->isVisible())
        window->setFlag(Qt::WindowStaysOnTopHint, IsStayOnTop());
}

bool TFrmMain::IsStayOnTop() const
{
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

// ---------------------------------------------------------------------------
// Search

QString TFrmMain::KeywordText() const
{
    return edKeyword->text();
}

QString TFrmMain::SelectedCaption() const
{
    return m_captions.value(m_rgPanButtons->checkedId());
}

void TFrmMain::btnSearchClick()
{
    m_cycle->StartSearch();
}

void TFrmMain::rgPanClick()
{
    m_cycle->StartSearch();
}

// ---------------------------------------------------------------------------
// Opening results

void TFrmMain::SetLinkOpener(LinkOpener opener)
{
    m_openLink = std::move(opener);
}

void TFrmMain::sgMouseDown()
{
    if (mOnClickOpen->isChecked())
        OpenCurrentLink();
}

void TFrmMain::sgDblClick()
{
    if (mDoubleClickOpen->isChecked())
        OpenCurrentLink();
}

void TFrmMain::OpenCurrentLink()
{
    const QUrl url = OpenableLinkUrl(m_table.GetResultLink(m_table.CurrentRow()));
    if (!url.isEmpty() && m_openLink)
        m_openLink(url);
}

void TFrmMain::mOnClickOpenClick()
{
    // Either item switches the mode, the one already checked included.
    if (mOnClickOpen->isChecked()) {
        setCheck(mOnClickOpen, false);
        setCheck(mDoubleClickOpen, true);
        WriteIniStr(kSettingsSection, kDoubleClickKey, u"1"_s);
    } else {
        setCheck(mDoubleClickOpen, false);
        setCheck(mOnClickOpen, true);
        WriteIniStr(kSettingsSection, kDoubleClickKey, u"0"_s);
    }
}

// ---------------------------------------------------------------------------
// Go-to commands

void TFrmMain::GoToFirstClick()
{
    // With no result row this fails, and the error is shown to the user.
    m_table.SetCurrentRow(1);
}

void TFrmMain::GoToLastClick()
{
    m_table.SetCurrentRow(m_table.RowCount() - 1);
}

void TFrmMain::GoToNClick()
{
    const bool droppedOnTop = IsStayOnTop();
    if (droppedOnTop)
        SetStayOnTop(false);
    // Whatever the prompt's outcome, an on-top window goes back on top.
    const auto restoreOnTop = qScopeGuard([this, droppedOnTop] {
        if (droppedOnTop)
            SetStayOnTop(true);
    });

    const QString defaultText = u"1"_s;
    QInputDialog prompt(this);
    prompt.setObjectName(u"GoToNPrompt"_s);
    prompt.setInputMode(QInputDialog::TextInput);
    prompt.setWindowTitle(u"前往第 n 条记录"_s);
    prompt.setLabelText(u"输入 1-%1 范围的数字："_s.arg(m_table.RowCount() - 1));
    prompt.setTextValue(defaultText);
    if (auto* line = prompt.findChild<QLineEdit*>())
        line->setMaxLength(255);
    prompt.adjustSize();
    const QRect screenArea = screen()->geometry();
    prompt.move(screenArea.center() - QPoint(prompt.width() / 2, prompt.height() / 2));
    const QString text = prompt.exec() == QDialog::Accepted ? prompt.textValue() : defaultText;

    if (text == u"0"_s)
        return;
    const std::optional<qint32> row = ParseIntegerText(text);
    if (!row)
        return;
    try {
        m_table.SetCurrentRow(*row);
    } catch (const GridIndexError&) {
        // A number outside the rows ends the command quietly.
    }
}

// ---------------------------------------------------------------------------
// Always on top

void TFrmMain::mOnTopClick()
{
    // The check mark decides, not the window: the go-to prompt takes the
    // window out of the band for a while without touching the mark.
    if (mOnTop->isChecked()) {
        SetStayOnTop(false);
        setCheck(mOnTop, false);
        WriteIniStr(kSettingsSection, kOnTopKey, u"0"_s);
    } else {
        SetStayOnTop(true);
        setCheck(mOnTop, true);
        WriteIniStr(kSettingsSection, kOnTopKey, u"1"_s);
    }
}

// ---------------------------------------------------------------------------
// Placement

void TFrmMain::placeWindow(Placement place)
{
    // The primary screen only, whatever screen the window is on now, and the
    // outer size of the window, frame and menu bar included.
    const QRect screenArea = QGuiApplication::primaryScreen()->geometry();
    const QPoint offset = PlacementPosition(place, screenArea.size(), frameGeometry().size());
    move(screenArea.topLeft() + offset);
}

void TFrmMain::mLeftTopClick()
{
    placeWindow(Placement::LeftTop);
}

void TFrmMain::mLeftCenterClick()
{
    placeWindow(Placement::LeftCenter);
}

void TFrmMain::mLeftBottonClick()
{
    placeWindow(Placement::LeftBottom);
}

void TFrmMain::mCenterTopClick()
{
    placeWindow(Placement::CenterTop);
}

void TFrmMain::mCenterCenterClick()
{
    placeWindow(Placement::CenterCenter);
}

void TFrmMain::mCenterBottomClick()
{
    placeWindow(Placement::CenterBottom);
}

void TFrmMain::mRightTopClick()
{
    placeWindow(Placement::RightTop);
}

void TFrmMain::mRightCenterClick()
{
    placeWindow(Placement::RightCenter);
}

void TFrmMain::mRightBottomClick()
{
    placeWindow(Placement::RightBottom);
}

// ---------------------------------------------------------------------------
// Skins

void TFrmMain::applySkin(int number)
{
    const QString& file = kSkinFiles[number - 1];
    QFile styleSheet(u":/skins/"_s + file + u".qss"_s);
    styleSheet.open(QIODevice::ReadOnly); // compiled in: it is always there
    // The window's sheet reaches its menus and the go-to prompt, which are
    // its children; the grid's own sheet keeps the grid as it is.
    setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
    m_skinName = file + u" (internal)"_s;
}

void TFrmMain::LoadSkin()
{
    // A number that names no skin (a failed read gives -1) changes nothing.
    const int number = ReadIniInt(kSettingsSection, kSkinKey, 1);
    if (number < 1 || number > kSkinCount)
        return;
    applySkin(number);
    for (int k = 1; k <= kSkinCount; ++k) {
        if (k != number)
            setCheck(m_skinItems[k - 1], false);
    }
    setCheck(m_skinItems[number - 1], true);
}

// The choice takes effect only through the stored number: if it cannot be
// stored, the skin the file still names stays on screen.
void TFrmMain::SkinTheFrogClick()
{
    WriteIniStr(kSettingsSection, kSkinKey, u"1"_s);
    LoadSkin();
}

void TFrmMain::SkinGarnetClick()
{
    WriteIniStr(kSettingsSection, kSkinKey, u"2"_s);
    LoadSkin();
}

void TFrmMain::SkinWoodClick()
{
    WriteIniStr(kSettingsSection, kSkinKey, u"3"_s);
    LoadSkin();
}

void TFrmMain::SkinVistaClick()
{
    WriteIniStr(kSettingsSection, kSkinKey, u"4"_s);
    LoadSkin();
}

void TFrmMain::SkinWindows8Click()
{
    WriteIniStr(kSettingsSection, kSkinKey, u"5"_s);
    LoadSkin();
}

} // namespace sarnivo
