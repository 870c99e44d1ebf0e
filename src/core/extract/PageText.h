#pragma once

#include <QByteArray>
#include <QString>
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
QByteArray PageCharset(const QByteArray& bytes, const QByteArray& contentType = {});

// The page as text in that character set, without its byte order mark.
// Bytes that do not decode become U+FFFD.
QString DecodePage(const QByteArray& bytes, const QByteArray& contentType = {});

// The source between the end of the <body ...> start tag and </body>, as
// written. Without a body start tag it starts after </head> (or at the
// start); without an end tag it runs to the end. Tags inside comments,
// scripts, styles, titles and text areas do not count.
QStringView BodySource(QStringView html);

// What the parsers read of a loaded page: its body source, decoded. Pages
// over kMaxPageBytes are cut to their first kMaxPageBytes first.
QString PageBodyText(const QByteArray& bytes, const QByteArray& contentType = {});

} // namespace sarnivo
