#pragma once

#include <QString>
#include <QUrl>

#include <functional>

namespace sarnivo {

// The address a result's link text stands for, when it is one the desktop
// may open: the text with every code unit up to U+0020 removed from both
// ends, read as an http, https or magnet URL. Anything else (a file path, a
// script URL, a blank cell) gives an empty URL: link texts come from pages
// on the web and must not start arbitrary programs.
QUrl OpenableLinkUrl(const QString& linkText);

// Hands a URL to the desktop's default handler for its scheme.
using LinkOpener = std::function<void(const QUrl&)>;

// The opener of the real program: QDesktopServices::openUrl, its outcome
// ignored (the desktop reports its own failures).
LinkOpener DesktopLinkOpener();

} // namespace sarnivo
