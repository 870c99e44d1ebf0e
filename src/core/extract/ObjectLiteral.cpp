#include "ObjectLiteral.h"

#include "common/Ascii.h"

namespace sarnivo {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

int hexValue(QChar c)
{
    return ascii::hexValue(c.unicode());
}

bool isBlank(QChar c)
{
    return c.unicode() < 0x80 && ascii::isBlank(char(c.unicode()));
}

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
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || isAsciiDigit(c) || c == u'_'
               || c == u'$';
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
               && (isIdentifierChar(m_text[m_at]) || m_text[m_at] == u'.' || m_text[m_at] == u'-'
                   || m_text[m_at] == u'+'))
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
            case u'b':
                out.append(u'\b');
                break;
            case u'f':
                out.append(u'\f');
                break;
            case u'n':
                out.append(u'\n');
                break;
            case u'r':
                out.append(u'\r');
                break;
            case u't':
                out.append(u'\t');
                break;
            case u'v':
                out.append(u'\v');
                break;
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

} // namespace

std::optional<QHash<QString, QString>> ReadDataToolsObject(QStringView value)
{
    return ObjectReader(value).read();
}

} // namespace sarnivo
