// sarnivo: the search window.
#include "MainWindow.h"
#include "SarnivoApplication.h"

int main(int argc, char** argv)
{
    sarnivo::SarnivoApplication app(argc, argv);
    sarnivo::MainWindow window;
    window.show();
    return app.exec();
}
