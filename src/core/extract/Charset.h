#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QStringView>

namespace sarnivo {

// Pages beyond this many bytes are cut here before they are decoded; the
// page loader stops reading at the same point.
inline constexpr qsizetype kMaxPageBytes = 16 * 1024 * 1024;

// How far into a page a <meta> may declare its character set.
inline constexpr qsizetype kCharsetPrescanBytes = 4096;

// The character set a page is written in: a byte order mark, else the
// charset of the HTTP Content-Type, else a <meta charset> or
// <meta http-equiv="Content-Type"> in the first 4 KB, else UTF-8. Names
// that Qt cannot decode are passed over; GBK and GB2312 come back as GB18030.
QByteArray PageCharset(QByteArrayView bytes, QByteArrayView contentType = {});

// A page as valid UTF-8. `text` points into the page's own bytes when they
// were valid UTF-8 already, else into `converted`.
struct Utf8Page
{
    QByteArray converted;
    QByteArrayView text;
};

// The page (its first kMaxPageBytes) as UTF-8 without its byte order mark,
// read in its character set. Bytes that do not decode become U+FFFD. A
// UTF-8 page that is valid is only checked, not copied: `bytes` must then
// outlive the result.
Utf8Page PageUtf8(const QByteArray& bytes, QByteArrayView contentType = {});

// Text as UTF-8 with each lone surrogate as U+FFFD, the way a decoder
// marks a damaged place; Qt alone would write "?".
QByteArray Utf8Of(QStringView text);

} // namespace sarnivo
