#pragma once

// What a text reads as once Qt has drawn it in a tooltip or a label that
// takes rich text: HTML is laid out (an image becomes U+FFFC, a heading's
// tags vanish), anything else is shown as it is. Zero-width spaces, put in
// to let a long line wrap, are not read.

#include <QString>
#include <QTextDocument>

namespace sarnivo::test {

inline QString RenderedText(const QString& shown)
{
    if (!Qt::mightBeRichText(shown))
        return shown;
    QTextDocument document;
    document.setHtml(shown);
    return document.toPlainText().remove(QChar(0x200b));
}

} // namespace sarnivo::test
