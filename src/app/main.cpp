// sarnivo: the search window.
#include "MainFrm.h"
#include "SarnivoApplication.h"

int main(int argc, char** argv)
{
    sarnivo::SarnivoApplication app(argc, argv);
    sarnivo::TFrmMain FrmMain;
    FrmMain.show();
    return app.exec();
}
