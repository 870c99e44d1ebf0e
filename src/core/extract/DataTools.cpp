#include "DataTools.h"

using namespace Qt::StringLiterals;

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
    {u"quot", u'"'},     {u"amp", u'&'},      {u"lt", u'<'},       {u"gt", u'>'},
    {u"apos", u'\''},    {u"nbsp", u'\u00A0'}, {u"hellip", u'\u2026'}, {u"middot", u'\u00B7'},
    {u"ndash", u'\u2013'}, {u"mdash", u'\u2014'}, {u"lsquo", u'\u2018'}, {u"rsquo", u'\u2019'},
    {u"ldquo", u'\u201C'}, {u"rdquo", u'\u201D'}, {u"copy", u'\u00A9'}, {u"reg", u'\u00AE'},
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
    if (isAsciiDigit(c))
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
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

bool isNameChar(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isAsciiDigit(c) || c == u'-'
           || c == u'_' || c == u':' || c == u'.';
}

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == u'\f';
}

// ---- the small object --------------------------------------------------------

// Reads one data-tools object: JSON, or JavaScript's object literal with
// unquoted keys and quotes of either kind. One reader for all three forms,
// so that they follow the same rules: no line break inside a text (which
// Qt's JSON reader would let pass), escapes as JavaScript reads them.
// Nested objects and lists are read and left out.
class ObjectReader
{
public:
    explicit ObjectReader(QStringView text) : m_text(text) {}

    std::optional<QHash<QString, QString>> read()
    {
        QHash<QString, QString> fields;
        skipBlanks();
        if (!readObject(&fields, 0))
            return std::nullopt;
        skipBlanks();
        if (m_at != m_text.size())
            return std::nullopt;
        return fields;
    }

private:
    // Deeper than any data-tools object goes; keeps a hostile page from
    // running the stack down.
    static constexpr int kMaxDepth = 16;

    // The text fields go to `fields` when it is given.
    bool readObject(QHash<QString, QString>* fields, int depth)
    {
        if (depth > kMaxDepth || !take(u'{'))
            return false;
        skipBlanks();
        while (!take(u'}')) {
            QString key;
            if (!readKey(key))
                return false;
            skipBlanks();
            if (!take(u':'))
                return false;
            skipBlanks();
            std::optional<QString> value;
            if (!readValue(value, depth))
                return false;
            if (value && fields)
                fields->insert(key, *value);
            skipBlanks();
            if (take(u',')) {
                skipBlanks();
                continue; // a trailing comma is allowed, as JavaScript does
            }
            if (!take(u'}'))
                return false;
            break;
        }
        return true;
    }

    bool readList(int depth)
    {
        if (depth > kMaxDepth || !take(u'['))
            return false;
        skipBlanks();
        while (!take(u']')) {
            std::optional<QString> ignored;
            if (!readValue(ignored, depth))
                return false;
            skipBlanks();
            if (take(u',')) {
                skipBlanks();
                continue;
            }
            if (!take(u']'))
                return false;
            break;
        }
        return true;
    }

    bool atEnd() const { return m_at >= m_text.size(); }
    QChar peek() const { return atEnd() ? QChar() : m_text[m_at]; }

    bool take(QChar c)
    {
        if (atEnd() || m_text[m_at] != c)
            return false;
        ++m_at;
        return true;
    }

    void skipBlanks()
    {
        while (!atEnd() && (isBlank(m_text[m_at]) || m_text[m_at] == u'\u00A0'))
            ++m_at;
    }

    static bool isIdentifierChar(QChar c)
    {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isAsciiDigit(c)
               || c == u'_' || c == u'$';
    }

    bool readKey(QString& key)
    {
        if (peek() == u'"' || peek() == u'\'')
            return readString(key);
        const qsizetype start = m_at;
        while (!atEnd() && isIdentifierChar(m_text[m_at]))
            ++m_at;
        if (m_at == start || isAsciiDigit(m_text[start]))
            return false;
        key = m_text.sliced(start, m_at - start).toString();
        return true;
    }

    // A text value, or nothing for a number, true, false, null, an object
    // or a list.
    bool readValue(std::optional<QString>& value, int depth)
    {
        if (peek() == u'{')
            return readObject(nullptr, depth + 1);
        if (peek() == u'[')
            return readList(depth + 1);
        if (peek() == u'"' || peek() == u'\'') {
            QString text;
            if (!readString(text))
                return false;
            value = std::move(text);
            return true;
        }
        const qsizetype start = m_at;
        while (!atEnd()
               && (isIdentifierChar(m_text[m_at]) || m_text[m_at] == u'.'
                   || m_text[m_at] == u'-' || m_text[m_at] == u'+'))
            ++m_at;
        const QStringView word = m_text.sliced(start, m_at - start);
        if (word == u"true" || word == u"false" || word == u"null")
            return true;
        if (word.isEmpty() || !(isAsciiDigit(word.front()) || word.front() == u'-'))
            return false;
        bool number = false;
        static_cast<void>(word.toDouble(&number));
        return number;
    }

    bool readString(QString& out)
    {
        const QChar quote = m_text[m_at++];
        while (!atEnd()) {
            const QChar c = m_text[m_at++];
            if (c == quote)
                return true;
            // Neither JSON nor JavaScript lets a line break stand in a text.
            if (c.unicode() < 0x20)
                return false;
            if (c != u'\\') {
                out.append(c);
                continue;
            }
            if (atEnd())
                return false;
            const QChar e = m_text[m_at++];
            switch (e.unicode()) {
            case u'b': out.append(u'\b'); break;
            case u'f': out.append(u'\f'); break;
            case u'n': out.append(u'\n'); break;
            case u'r': out.append(u'\r'); break;
            case u't': out.append(u'\t'); break;
            case u'v': out.append(u'\v'); break;
            case u'u': {
                if (m_at + 4 > m_text.size())
                    return false;
                int unit = 0;
                for (int i = 0; i < 4; ++i) {
                    const int d = hexValue(m_text[m_at + i]);
                    if (d < 0)
                        return false;
                    unit = unit * 16 + d;
                }
                m_at += 4;
                out.append(QChar(char16_t(unit)));
                break;
            }
            default:
                if (e.unicode() < 0x20)
                    return false;
                out.append(e); // \" \' \\ \/ and any other character as itself
            }
        }
        return false;
    }

    QStringView m_text;
    qsizetype m_at = 0;
};

bool isWebAddress(const QString& url)
{
    return url.startsWith(u"http://"_s, Qt::CaseInsensitive)
           || url.startsWith(u"https://"_s, Qt::CaseInsensitive);
}

const QString kAttributeName = u"data-tools"_s;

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

std::optional<QHash<QString, QString>> ReadDataToolsObject(QStringView value)
{
    return ObjectReader(value).read();
}

std::optional<QList<DataToolsResult>> ReadDataToolsResults(QStringView body)
{
    QList<DataToolsResult> results;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = body.indexOf(kAttributeName, from);
        if (at < 0)
            break;
        from = at + kAttributeName.size();
        // Inside a longer name ("xdata-tools", "data-tools-x"), or the
        // words in a script or a text: no attribute of ours.
        if (at > 0 && isNameChar(body[at - 1]))
            continue;
        qsizetype p = from;
        if (p < body.size() && isNameChar(body[p]))
            continue;
        while (p < body.size() && isBlank(body[p]))
            ++p;
        if (p >= body.size() || body[p] != u'=')
            continue;
        ++p;
        while (p < body.size() && isBlank(body[p]))
            ++p;
        if (p >= body.size() || (body[p] != u'"' && body[p] != u'\''))
            return std::nullopt; // a value without quotes
        const QChar quote = body[p];
        const qsizetype end = body.indexOf(quote, p + 1);
        if (end < 0)
            return std::nullopt;
        const QString value = DecodeCharacterReferences(body.sliced(p + 1, end - p - 1));
        from = end + 1;

        const auto fields = ReadDataToolsObject(value);
        if (!fields)
            return std::nullopt;
        const auto title = fields->constFind(u"title"_s);
        const auto url = fields->constFind(u"url"_s);
        if (title == fields->cend() || url == fields->cend())
            return std::nullopt;
        const QString address = url->trimmed();
        if (!isWebAddress(address))
            return std::nullopt;
        results.append({*title, address});
    }
    if (results.isEmpty())
        return std::nullopt;
    return results;
}

} // namespace sarnivo
