#pragma once

#include <QByteArrayView>
#include <QString>

namespace sarnivo {

// The text of the page's first <title> element as a browser tab shows it,
// from the page decoded to UTF-8 (PageUtf8, which a page read for its rules
// is decoded with once): character references decoded, tags and blanks at
// both ends removed. Empty when the page has no complete <title> element.
QString Utf8PageTitle(QByteArrayView utf8);

} // namespace sarnivo
