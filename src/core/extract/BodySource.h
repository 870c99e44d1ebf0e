#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace sarnivo {

// Where the body source lies in a page's UTF-8 text: between the end of the
// <body ...> start tag and </body>, as written. Without a body start tag it
// starts after </head> (or at the start); without an end tag it runs to the
// end. Tags inside comments, scripts, styles, titles, text areas and
// attribute values do not count.
struct SourceRange
{
    qsizetype begin = 0;
    qsizetype end = 0;
};
SourceRange BodySourceRange(QByteArrayView html);

// The body source itself, a view into `html`.
QByteArrayView BodySource(QByteArrayView html);

// What the parsers read of a loaded page: its body source, decoded. Pages
// over kMaxPageBytes are cut to their first kMaxPageBytes first.
QString PageBodyText(const QByteArray& bytes, const QByteArray& contentType = {});

} // namespace sarnivo
