#include "Skins.h"

#include <QFile>
#include <QWidget>

#include <array>

using namespace Qt::StringLiterals;

// The skins are compiled into this static library; the linker keeps their
// data only when someone asks for it by name (not possible inside a namespace).
static void initSkinResources()
{
    Q_INIT_RESOURCE(skins);
}

namespace sarnivo {

std::span<const Skin> AllSkins()
{
    static const std::array<Skin, 5> skins = {{
        {1, u"01TheFrog"_s, u"skinTheFrogAction"_s, u"01.清新绿意"_s},
        {2, u"02Garnet"_s, u"skinGarnetAction"_s, u"02.石榴红"_s},
        {3, u"03Wood"_s, u"skinWoodAction"_s, u"03.典雅木板"_s},
        {4, u"04Vista"_s, u"skinVistaAction"_s, u"04.Vista"_s},
        {5, u"05Windows8"_s, u"skinWindows8Action"_s, u"05.Windows8"_s},
    }};
    return skins;
}

QString SkinName(int number)
{
    return AllSkins()[number - 1].file + u" (internal)"_s;
}

void ApplySkin(QWidget* window, int number)
{
    initSkinResources();
    QFile styleSheet(u":/skins/"_s + AllSkins()[number - 1].file + u".qss"_s);
    styleSheet.open(QIODevice::ReadOnly); // compiled in: it is always there
    window->setStyleSheet(QString::fromUtf8(styleSheet.readAll()));
}

} // namespace sarnivo
