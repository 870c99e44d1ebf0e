#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace sarnivo {

// The text of the page's first <title> element as a browser tab shows it:
// decoded in the page's character set, character references decoded, tags
// and blanks at both ends removed. Empty when the page has no complete
// <title> element. Looks for the markup in the bytes, so pages in UTF-16
// have no title here.
QString PageTitle(const QByteArray& bytes, const QByteArray& contentType = {});

// The same of a page already decoded to UTF-8 (PageUtf8), so that a page
// read for its rules is decoded once.
QString Utf8PageTitle(QByteArrayView utf8);

} // namespace sarnivo
