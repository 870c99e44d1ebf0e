#pragma once

#include "LinkOpener.h"
#include "WindowPlacement.h"
#include "results/ResultsTable.h"
#include "search/PageLoader.h"
#include "search/SearchCycle.h"

#include <QHash>
#include <QMainWindow>
#include <QStringList>

class QAction;
class QActionGroup;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QNetworkAccessManager;
class QPushButton;
class QStatusBar;

namespace sarnivo {

class ResultsGrid;

// The main window. Its handlers are named after the control and the event
// that call them; the search, the parsers and the results table live in the
// core, and the window wires them to its controls.
class TFrmMain : public QMainWindow, public SearchInputs
{
    Q_OBJECT

public:
    explicit TFrmMain(QWidget* parent = nullptr);
    ~TFrmMain() override;

    // SearchInputs
    QString KeywordText() const override;
    QString SelectedCaption() const override;

    // Replaces what a result's link is handed to (tests record it instead).
    void SetLinkOpener(LinkOpener opener);

    // Puts the window in or out of the band of windows that stay on top,
    // without hiding, re-creating or activating it.
    void SetStayOnTop(bool onTop);
    bool IsStayOnTop() const;

    // Applies the skin whose number Config.ini holds; other numbers change
    // nothing. SkinName() is the skin on screen, e.g. "01TheFrog (internal)".
    void LoadSkin();
    QString SkinName() const { return m_skinName; }

    ResultsTable& Table() { return m_table; }
    PageLoader& Loader() { return *m_wb; }

    // Start-up and size changes of the window.
    void FormShow();
    void FormResize();

    // Search. The cycle itself parses each page the loader completes.
    void btnSearchClick();
    void rgPanClick();

    // Results grid.
    void sgMouseDown();
    void sgDblClick();
    void OpenCurrentLink();

    // Menu "软件设置".
    void mOnTopClick();
    void mOnClickOpenClick();

    // Menu "界面风格".
    void SkinTheFrogClick();
    void SkinGarnetClick();
    void SkinWoodClick();
    void SkinVistaClick();
    void SkinWindows8Click();

    // Context menu popGoTo.
    void GoToNClick();
    void GoToFirstClick();
    void GoToLastClick();
    void mLeftTopClick();
    void mLeftCenterClick();
    void mLeftBottonClick();
    void mCenterTopClick();
    void mCenterCenterClick();
    void mCenterBottomClick();
    void mRightTopClick();
    void mRightCenterClick();
    void mRightBottomClick();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void createControls();
    void createMenus();
    void wireEvents();
    void layOutControls();
    QAction* addMenuItem(QMenu* menu, const QString& name, const QString& caption,
                         void (TFrmMain::*handler)(), bool checkable = false,
                         QActionGroup* radioGroup = nullptr);
    void setCheck(QAction* item, bool checked);
    void restoreCheckMarks();
    void showSearchState(const QString& text);
    void applySkin(int number);
    void syncStayOnTop();
    void placeWindow(Placement place);

    // Controls, in the order they are created (a later one lies above).
    QWidget* m_client = nullptr;
    QFrame* sBevel1 = nullptr;
    QGroupBox* rgPan = nullptr;
    QButtonGroup* m_rgPanButtons = nullptr;
    QPushButton* btnSearch = nullptr;
    QLineEdit* edKeyword = nullptr;
    QStatusBar* stabar = nullptr;
    QLabel* m_stabarPanels[3] = {};
    ResultsGrid* sg = nullptr;

    // Menus.
    QMenu* N2 = nullptr;
    QMenu* N1 = nullptr;
    QMenu* popGoTo = nullptr;
    QAction* mOnTop = nullptr;
    QAction* mOnClickOpen = nullptr;
    QAction* mDoubleClickOpen = nullptr;
    QAction* SkinTheFrog = nullptr;
    QAction* SkinGarnet = nullptr;
    QAction* SkinWood = nullptr;
    QAction* SkinVista = nullptr;
    QAction* SkinWindows8 = nullptr;
    QAction* m_skinItems[5] = {}; // skin k is item k - 1
    QAction* GoToN = nullptr;
    QAction* GoToFirst = nullptr;
    QAction* GoToLast = nullptr;

    // Check marks as the handlers last set them. Qt toggles a checkable item
    // before its handler runs; putting these back first lets every handler
    // decide from the state before the click.
    QHash<QAction*, bool> m_checkMarks;

    QString m_skinName;
    QStringList m_captions;
    ResultsTable m_table;
    QNetworkAccessManager* m_network = nullptr;
    PageLoader* m_wb = nullptr; // the page loader: no widget, never seen
    SearchCycle* m_cycle = nullptr;
    LinkOpener m_openLink;
};

} // namespace sarnivo
