#include "HtmlText.h"

#include "common/Ascii.h"

namespace sarnivo {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

struct NamedReference
{
    QStringView name;
    char16_t character;
};

// What the engine's pages use, and what titles copied from sites bring along.
constexpr NamedReference kNamedReferences[] = {
    {u"quot", u'"'},       {u"amp", u'&'},        {u"lt", u'<'},          {u"gt", u'>'},
    {u"apos", u'\''},      {u"nbsp", u'\u00A0'},  {u"hellip", u'\u2026'}, {u"middot", u'\u00B7'},
    {u"ndash", u'\u2013'}, {u"mdash", u'\u2014'}, {u"lsquo", u'\u2018'},  {u"rsquo", u'\u2019'},
    {u"ldquo", u'\u201C'}, {u"rdquo", u'\u201D'}, {u"copy", u'\u00A9'},   {u"reg", u'\u00AE'},
    {u"times", u'\u00D7'}, {u"yen", u'\u00A5'},
};

// Longest reference we decode, "&#x10FFFF;" and "&hellip;" included.
constexpr qsizetype kMaxReferenceLength = 12;

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    return ascii::hexValue(c.unicode());
}

// The number of "&#...;" or "&#x...;" between `digits` and `end`; -1 when
// it is not one.
qint64 referenceNumber(QStringView digits)
{
    const bool hex = !digits.isEmpty() && (digits.front() == u'x' || digits.front() == u'X');
    if (hex)
        digits = digits.sliced(1);
    if (digits.isEmpty())
        return -1;
    qint64 value = 0;
    for (QChar c : digits) {
        const int d = hex ? hexValue(c) : (isAsciiDigit(c) ? c.unicode() - u'0' : -1);
        if (d < 0)
            return -1;
        value = value * (hex ? 16 : 10) + d;
        if (value > 0x10FFFF)
            value = 0x110000; // stays out of range however many digits follow
    }
    return value;
}

void appendCodePoint(QString& out, qint64 value)
{
    if (value == 0 || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        value = kReplacement;
    const char32_t c = char32_t(value);
    out.append(QStringView(QChar::fromUcs4(c)));
}

} // namespace

QString DecodeCharacterReferences(QStringView text)
{
    QString out;
    out.reserve(text.size());
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype amp = text.indexOf(u'&', at);
        if (amp < 0) {
            out.append(text.sliced(at));
            break;
        }
        out.append(text.sliced(at, amp - at));
        at = amp + 1;
        // Look no further than a reference can reach: a page full of "&"
        // must not make each one search the rest of it.
        const qsizetype reach = qMin(kMaxReferenceLength + 1, text.size() - at);
        const qsizetype found = text.sliced(at, reach).indexOf(u';');
        const qsizetype semicolon = found < 0 ? -1 : at + found;
        if (semicolon < 0) {
            out.append(u'&');
            continue;
        }
        const QStringView name = text.sliced(at, semicolon - at);
        if (name.startsWith(u'#')) {
            const qint64 number = referenceNumber(name.sliced(1));
            if (number >= 0) {
                appendCodePoint(out, number);
                at = semicolon + 1;
                continue;
            }
        } else {
            bool known = false;
            for (const NamedReference& reference : kNamedReferences) {
                if (reference.name == name) {
                    out.append(QChar(reference.character));
                    known = true;
                    break;
                }
            }
            if (known) {
                at = semicolon + 1;
                continue;
            }
        }
        out.append(u'&');
    }
    return out;
}

QString PlainText(QStringView html)
{
    QString text;
    text.reserve(html.size());
    qsizetype at = 0;
    while (at < html.size()) {
        const qsizetype open = html.indexOf(u'<', at);
        if (open < 0) {
            text.append(html.sliced(at));
            break;
        }
        text.append(html.sliced(at, open - at));
        // Only "<" followed by a tag name, "/", "!" or "?" opens a tag: a
        // title may well say "a < b".
        const QChar next = open + 1 < html.size() ? html[open + 1] : QChar();
        const bool tag = (next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z')
                         || next == u'/' || next == u'!' || next == u'?';
        if (!tag) {
            text.append(u'<');
            at = open + 1;
            continue;
        }
        const qsizetype close = html.indexOf(u'>', open + 1);
        if (close < 0) {
            // No tag ends after this one either: the rest is text.
            text.append(html.sliced(open));
            break;
        }
        at = close + 1;
    }
    return DecodeCharacterReferences(text).trimmed();
}

} // namespace sarnivo
