// The yardstick for the window's start-up: a minimal Qt Widgets window of
// about the same size, a main window with a menu bar, a line edit and a
// table, and nothing else. Timed by bench/window_start.sh. With the argument
// --chinese its menu and column captions are Chinese, as the search window's
// are: that shows what the Chinese font costs any window. With
// --same-controls it holds the controls the search window shows at its start,
// in the same fonts and places, drawn by plain Qt: three menus, the keyword
// box and its button, twenty source buttons in a group, the list and three
// status panels, but no skin, no search core and none of its libraries. That
// shows what the search window adds to the controls themselves.
#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The window's fonts, written here again: this program links Qt Widgets only,
// not the window's code.
QFont tahoma(int pixelSize)
{
    QFont font(u"Tahoma"_s);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(pixelSize);
    return font;
}

void addSameControls(QMainWindow& window, QWidget* client, QVBoxLayout* column)
{
    for (const QString& caption : {u"界面风格"_s, u"搜索引擎"_s})
        window.menuBar()->addMenu(caption)->addAction(u"01"_s);

    auto* top = new QHBoxLayout;
    auto* keyword = new QLineEdit(client);
    keyword->setFont(tahoma(13));
    top->addWidget(keyword, 1);
    top->addWidget(new QPushButton(u"搜索"_s, client));
    column->addLayout(top);

    auto* group = new QGroupBox(client);
    auto* grid = new QGridLayout(group);
    const QStringList sources{u"百度网盘"_s, u"115网盘"_s,  u"城通网盘"_s,     u"非凡软件"_s,
                              u"系统之家"_s, u"华为网盘"_s, u"一木禾网盘"_s,   u"可乐网盘"_s,
                              u"ZOL软件"_s,  u"安卓网"_s,   u"电影磁力下载"_s, u"威盘网盘"_s,
                              u"华军软件"_s, u"电脑之家"_s, u"机锋网"_s,       u"电影天堂"_s,
                              u"金山快盘"_s, u"天空软件"_s, u"驱动之家"_s,     u"应用汇"_s};
    for (int i = 0; i < sources.size(); ++i) {
        auto* button = new QRadioButton(sources.at(i), group);
        button->setChecked(i == 0);
        grid->addWidget(button, i / 5, i % 5);
    }
    group->setFixedHeight(94);
    column->addWidget(group);

    for (int i = 0; i < 3; ++i)
        window.statusBar()->addWidget(new QLabel(client), i == 2 ? 1 : 0);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool sameControls = app.arguments().contains(u"--same-controls"_s);
    const bool chinese = sameControls || app.arguments().contains(u"--chinese"_s);
    if (sameControls)
        QApplication::setFont(tahoma(11));
    QMainWindow window;
    window.setWindowTitle(u"Minimal"_s);
    QMenu* menu = window.menuBar()->addMenu(chinese ? u"软件设置"_s : u"File"_s);
    menu->addAction(u"Quit"_s, &app, &QApplication::quit);
    auto* client = new QWidget(&window);
    auto* column = new QVBoxLayout(client);
    if (sameControls)
        addSameControls(window, client, column);
    else
        column->addWidget(new QLineEdit(client));
    auto* table = new QTableWidget(1, 2, client);
    table->setHorizontalHeaderLabels(sameControls ? QStringList{u"序号"_s, u"资源名称"_s}
                                     : chinese    ? QStringList{u"序号"_s, u"标题"_s}
                                                  : QStringList{u"#"_s, u"Title"_s});
    table->horizontalHeader()->setStretchLastSection(true);
    if (sameControls) {
        table->setFont(tahoma(15));
        table->horizontalHeader()->setFont(tahoma(15));
    }
    column->addWidget(table, 1);
    window.setCentralWidget(client);
    // The size the search window starts with.
    window.resize(624, 442 + window.menuBar()->sizeHint().height());
    window.show();
    return app.exec();
}
