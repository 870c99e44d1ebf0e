// The integer text rule against a second, deliberately plain implementation.
#include "FuzzInput.h"

#include "settings/IntegerText.h"

#include <QString>

#include <cstring>
#include <optional>

namespace {

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    if (isDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

// Leading spaces, a sign, then "$", "x", "X", "0x" or "0X" and hex digits
// (any 32-bit pattern, negated by a "-"), or decimal digits within qint32.
// Nothing may follow.
std::optional<qint32> referenceParse(const QString& s)
{
    qsizetype i = 0;
    while (i < s.size() && s.at(i) == u' ')
        ++i;
    bool negative = false;
    if (i < s.size() && (s.at(i) == u'+' || s.at(i) == u'-')) {
        negative = s.at(i) == u'-';
        ++i;
    }
    const QStringView rest = QStringView(s).mid(i);
    qsizetype markerLength = 0;
    if (rest.startsWith(u"0x") || rest.startsWith(u"0X"))
        markerLength = 2;
    else if (rest.startsWith(u'$') || rest.startsWith(u'x') || rest.startsWith(u'X'))
        markerLength = 1;

    if (markerLength > 0) {
        const QStringView digits = rest.mid(markerLength);
        if (digits.isEmpty())
            return std::nullopt;
        quint64 value = 0;
        for (QChar c : digits) {
            const int v = hexValue(c);
            if (v < 0)
                return std::nullopt;
            value = value * 16 + quint64(v);
            if (value > 0xFFFFFFFFull)
                return std::nullopt;
        }
        quint32 bits = quint32(value);
        if (negative)
            bits = 0u - bits;
        return qint32(bits);
    }

    if (rest.isEmpty())
        return std::nullopt;
    qint64 value = 0;
    for (QChar c : rest) {
        if (!isDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
        if (value > 2147483648ll)
            return std::nullopt;
    }
    if (negative)
        value = -value;
    if (value > 2147483647ll)
        return std::nullopt;
    return qint32(value);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace sarnivo;
    const QByteArray bytes = fuzz::Bytes(data, size);
    // Both readings of the bytes: as UTF-8 text and as raw UTF-16 units, so
    // that non-ASCII digits and lone surrogates turn up too.
    QString units(bytes.size() / 2, Qt::Uninitialized);
    std::memcpy(units.data(), bytes.constData(), size_t(units.size()) * sizeof(QChar));
    const QString texts[] = {QString::fromUtf8(bytes), units};
    for (const QString& text : texts) {
        if (ParseIntegerText(text) != referenceParse(text))
            fuzz::Fail("ParseIntegerText differs from the plain reading of the rule");
    }
    return 0;
}
