// The yardstick for the window's start-up: a minimal Qt Widgets window of
// about the same size, a main window with a menu bar, a line edit and a
// table, and nothing else. Timed by bench/window_start.sh. With the argument
// --chinese its menu and column captions are Chinese, as the search window's
// are: that shows what the Chinese font costs any window.
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QTableWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const bool chinese = app.arguments().contains(u"--chinese"_s);
    QMainWindow window;
    window.setWindowTitle(u"Minimal"_s);
    QMenu* menu = window.menuBar()->addMenu(chinese ? u"软件设置"_s : u"File"_s);
    menu->addAction(u"Quit"_s, &app, &QApplication::quit);
    auto* client = new QWidget(&window);
    auto* column = new QVBoxLayout(client);
    column->addWidget(new QLineEdit(client));
    auto* table = new QTableWidget(1, 2, client);
    table->setHorizontalHeaderLabels(chinese ? QStringList{u"序号"_s, u"标题"_s}
                                             : QStringList{u"#"_s, u"Title"_s});
    table->horizontalHeader()->setStretchLastSection(true);
    column->addWidget(table, 1);
    window.setCentralWidget(client);
    // The size the search window starts with.
    window.resize(624, 442 + window.menuBar()->sizeHint().height());
    window.show();
    return app.exec();
}
