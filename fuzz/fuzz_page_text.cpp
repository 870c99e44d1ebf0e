// Page bytes and a Content-Type header in, UTF-8 text and body source out.
// Input: the header value up to the first newline, then the page bytes.
#include "FuzzInput.h"

#include "extract/BodySource.h"
#include "extract/Charset.h"
#include "extract/DataToolsRows.h"
#include "extract/HtmlText.h"
#include "extract/ObjectLiteral.h"
#include "extract/PageTitle.h"

#include <QStringDecoder>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sarnivo;
    const QByteArray input = fuzz::Bytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? QByteArray() : input.left(newline);
    const QByteArray page = newline < 0 ? input : input.mid(newline + 1);

    // Whatever the header claims, the charset is one the decoder knows.
    const QByteArray charset = PageCharset(page, contentType);
    if (charset.isEmpty() || !QStringDecoder(charset.constData()).isValid())
        fuzz::Fail("PageCharset gave no charset the decoder knows");

    // The UTF-8 text is what Qt's own decoder makes of the page after its
    // byte order mark, leading marks gone, each lone surrogate as U+FFFD.
    const Utf8Page text = PageUtf8(page, contentType);
    if (!text.text.isValidUtf8())
        fuzz::Fail("the page's text is no valid UTF-8");
    qsizetype mark = 0;
    for (QByteArrayView bom :
         {QByteArrayView("\xEF\xBB\xBF"), QByteArrayView("\xFF\xFE"), QByteArrayView("\xFE\xFF")}) {
        if (page.startsWith(bom))
            mark = bom.size();
    }
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    QString decoded = decoder.decode(QByteArrayView(page).sliced(mark));
    for (qsizetype i = 0; i < decoded.size(); ++i) {
        const QChar c = decoded.at(i);
        if (c.isHighSurrogate() && i + 1 < decoded.size() && decoded.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            decoded[i] = QChar::ReplacementCharacter;
    }
    while (decoded.startsWith(QChar::ByteOrderMark))
        decoded.remove(0, 1);
    QString mine = QString::fromUtf8(text.text);
    while (mine.startsWith(QChar::ByteOrderMark))
        mine.remove(0, 1);
    if (mine != decoded)
        fuzz::Fail("PageUtf8 differs from Qt's decoder");

    // The body is a piece of that text.
    const QByteArrayView body = BodySource(text.text);
    if (!body.isEmpty()
        && (body.data() < text.text.data()
            || body.data() + body.size() > text.text.data() + text.text.size()))
        fuzz::Fail("BodySource points outside its text");

    // The readers of the engine's own markup take the same outside text.
    const QString bodyText = QString::fromUtf8(body);
    (void)Utf8PageTitle(text.text);
    (void)PlainText(bodyText);
    (void)DecodeCharacterReferences(bodyText);
    (void)ReadDataToolsObject(bodyText);
    (void)ReadDataToolsResults(body);
    return 0;
}
