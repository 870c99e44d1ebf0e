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

// The character set a page is written in, as the name of the Qt decoder
// that reads it: a byte order mark, else the charset of the HTTP
// Content-Type, else a <meta charset> or <meta http-equiv="Content-Type"> in
// the first 4 KB, else UTF-8. Labels are the WHATWG Encoding Standard's,
// compared without regard to case and punctuation; a label that names no
// encoding Qt can decode is passed over. GBK and its labels (GB2312 among
// them) come back as GB18030, as browsers read them.
QByteArray PageCharset(QByteArrayView bytes, QByteArrayView contentType = {});

// The charset parameter of a Content-Type header value as written, in lower
// case and without quotes; empty when there is none.
QByteArray ContentTypeCharset(QByteArrayView contentType);

// A page as valid UTF-8. `text` points into the page's own bytes when they
// were valid UTF-8 already, else into `converted`.
struct Utf8Page
{
    QByteArray converted;
    QByteArrayView text;
};

// The page (its first kMaxPageBytes) as UTF-8 without its byte order mark,
// read in its character set (PageCharset). Bytes that do not decode become
// U+FFFD. A UTF-8 page that is valid is only checked, not copied: `bytes`
// must then outlive the result. This is the one place a page is decoded;
// the pattern rules and the HTML documents both read its text.
Utf8Page PageUtf8(QByteArrayView bytes, QByteArrayView contentType = {});

// Text as UTF-8 with each lone surrogate as U+FFFD, the way a decoder
// marks a damaged place; Qt alone would write "?".
QByteArray Utf8Of(QStringView text);

} // namespace sarnivo
