// sarnivo: the search window.
#include "MainWindow.h"
#include "SarnivoApplication.h"
#include "StartupWarmUp.h"

int main(int argc, char** argv)
{
    sarnivo::StartupWarmUp warmUp;
    sarnivo::SarnivoApplication app(argc, argv);
    // The warm-up ran while the application connected to the display; its thread is joined before
    // the window's first widget.
    warmUp.finish();
    sarnivo::MainWindow window;
    window.show();
    return app.exec();
}
