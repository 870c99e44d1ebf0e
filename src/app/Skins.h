#pragma once

#include <QString>

#include <span>

class QWidget;

namespace sarnivo {

// One of the window's five looks: its number in Config.ini, its style sheet
// (compiled in as ":/skins/<file>.qss"), its menu item and caption.
struct Skin
{
    int number;
    QString file;
    QString actionName;
    QString caption;
};

// The five skins in menu order; skin k is entry k - 1.
std::span<const Skin> AllSkins();

// The name a skin is shown under, e.g. "01TheFrog (internal)".
QString SkinName(int number);

// Dresses `window` in skin `number` (1 to 5). The window's sheet reaches its
// menus and dialogs, which are its children; a child with a sheet of its
// own (the results list) keeps its look.
void ApplySkin(QWidget* window, int number);

} // namespace sarnivo
