// Page bytes and a Content-Type header in, body text out. Input: the header
// value up to the first newline, then the page bytes.
#include "FuzzInput.h"

#include "extract/DataTools.h"
#include "extract/PageText.h"
#include "extract/PageTitle.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sarnivo;
    const QByteArray input = fuzz::Bytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    const QByteArray contentType = newline < 0 ? QByteArray() : input.left(newline);
    const QByteArray page = newline < 0 ? input : input.mid(newline + 1);

    const QString body = PageBodyText(page, contentType);

    // The body is a piece of the decoded page, cut where BodySource says.
    const QString decoded = DecodePage(page, contentType);
    const QStringView source = BodySource(decoded);
    if (!source.isEmpty()
        && (source.data() < decoded.constData()
            || source.data() + source.size() > decoded.constData() + decoded.size()))
        fuzz::Fail("BodySource points outside its text");
    if (body != source)
        fuzz::Fail("PageBodyText differs from BodySource(DecodePage())");

    // Whatever the header claims, the charset is one the decoder knows.
    const QByteArray charset = PageCharset(page, contentType);
    if (charset.isEmpty())
        fuzz::Fail("PageCharset gave no charset");

    // The readers of the engine's own markup take the same outside text.
    (void)PageTitle(page, contentType);
    (void)PlainText(body);
    (void)DecodeCharacterReferences(body);
    (void)ReadDataToolsObject(body);
    (void)ReadDataToolsResults(body);
    return 0;
}
