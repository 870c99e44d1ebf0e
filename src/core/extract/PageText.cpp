#include "PageText.h"

#include <QByteArrayView>
#include <QLatin1String>
#include <QStringDecoder>

#include <array>
#include <utility>

namespace sarnivo {

namespace {

// ---- character set ---------------------------------------------------------

bool isAsciiSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool isAsciiAlpha(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char asciiLower(char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

QByteArray asciiLower(QByteArrayView text)
{
    QByteArray lower(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        lower[i] = asciiLower(text[i]);
    return lower;
}

bool startsWithCi(QByteArrayView text, qsizetype at, QByteArrayView lowerWord)
{
    if (at + lowerWord.size() > text.size())
        return false;
    for (qsizetype i = 0; i < lowerWord.size(); ++i) {
        if (asciiLower(text[at + i]) != lowerWord[i])
            return false;
    }
    return true;
}

QByteArrayView trimmedQuotes(QByteArrayView value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'')
        && value.back() == value.front())
        value = value.sliced(1, value.size() - 2);
    return value.trimmed();
}

// Chinese pages name their character set in many ways; browsers read every
// one of these names as GB18030, which covers GBK and GB2312. The decoder
// library matches names ignoring punctuation, so we compare the same way:
// otherwise "GB-2312" would reach its narrower GB2312 table.
bool isGbkLabel(const QByteArray& label)
{
    QByteArray letters;
    for (char c : label) {
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))
            letters += c;
    }
    static const std::array<QByteArrayView, 9> labels = {
        "gbk", "gb2312", "gb231280", "xgbk", "chinese",
        "csgb2312", "csiso58gb231280", "isoir58", "gb18030"};
    for (QByteArrayView known : labels) {
        if (letters == known)
            return true;
    }
    return false;
}

// The label as the name of a decoder we have, or empty when we have none.
QByteArray usableCharset(QByteArrayView label)
{
    const QByteArray name = asciiLower(trimmedQuotes(label));
    if (name.isEmpty())
        return {};
    if (isGbkLabel(name))
        return QByteArrayLiteral("gb18030");
    return QStringDecoder(name.constData()).isValid() ? name : QByteArray();
}

// The value of the charset parameter of a Content-Type header.
QByteArrayView charsetParameter(QByteArrayView contentType)
{
    qsizetype at = 0;
    while (at < contentType.size()) {
        qsizetype next = contentType.indexOf(';', at);
        if (next < 0)
            next = contentType.size();
        const QByteArrayView param = contentType.sliced(at, next - at).trimmed();
        const qsizetype eq = param.indexOf('=');
        if (eq > 0 && asciiLower(param.first(eq).trimmed()) == "charset")
            return param.sliced(eq + 1);
        at = next + 1;
    }
    return {};
}

// The charset named in the content attribute of a meta http-equiv.
QByteArrayView charsetInContent(QByteArrayView content)
{
    for (qsizetype i = 0; i + 7 <= content.size(); ++i) {
        if (!startsWithCi(content, i, "charset"))
            continue;
        qsizetype at = i + 7;
        while (at < content.size() && isAsciiSpace(content[at]))
            ++at;
        if (at >= content.size() || content[at] != '=')
            continue;
        ++at;
        while (at < content.size() && isAsciiSpace(content[at]))
            ++at;
        if (at < content.size() && (content[at] == '"' || content[at] == '\'')) {
            const qsizetype close = content.indexOf(content[at], at + 1);
            return close < 0 ? QByteArrayView() : content.sliced(at + 1, close - at - 1);
        }
        qsizetype end = at;
        while (end < content.size() && !isAsciiSpace(content[end]) && content[end] != ';')
            ++end;
        return content.sliced(at, end - at);
    }
    return {};
}

struct Attribute
{
    QByteArray name; // lower case
    QByteArrayView value;
};

// Reads one attribute of a tag starting at `at`, as a browser's tokenizer
// does; returns false at the end of the tag (or of the text).
bool nextAttribute(QByteArrayView text, qsizetype& at, Attribute& attribute)
{
    const qsizetype n = text.size();
    while (at < n && (isAsciiSpace(text[at]) || text[at] == '/'))
        ++at;
    if (at >= n || text[at] == '>')
        return false;
    const qsizetype nameBegin = at++;
    while (at < n && !isAsciiSpace(text[at]) && text[at] != '/' && text[at] != '>'
           && text[at] != '=')
        ++at;
    attribute.name = asciiLower(text.sliced(nameBegin, at - nameBegin));
    attribute.value = {};
    while (at < n && isAsciiSpace(text[at]))
        ++at;
    if (at >= n || text[at] != '=')
        return true;
    ++at;
    while (at < n && isAsciiSpace(text[at]))
        ++at;
    if (at < n && (text[at] == '"' || text[at] == '\'')) {
        const qsizetype close = text.indexOf(text[at], at + 1);
        if (close < 0) {
            at = n;
            return false;
        }
        attribute.value = text.sliced(at + 1, close - at - 1);
        at = close + 1;
        return true;
    }
    const qsizetype valueBegin = at;
    while (at < n && !isAsciiSpace(text[at]) && text[at] != '>')
        ++at;
    attribute.value = text.sliced(valueBegin, at - valueBegin);
    return true;
}

// The charset a <meta> tag declares, reading its attributes from `at`.
QByteArray metaCharset(QByteArrayView text, qsizetype& at)
{
    Attribute attribute;
    QByteArrayView charset;
    QByteArrayView content;
    bool contentTypePragma = false;
    while (nextAttribute(text, at, attribute)) {
        if (attribute.name == "charset")
            charset = attribute.value;
        else if (attribute.name == "content")
            content = attribute.value;
        else if (attribute.name == "http-equiv")
            contentTypePragma = asciiLower(attribute.value.trimmed()) == "content-type";
    }
    QByteArray found = usableCharset(charset);
    if (found.isEmpty() && contentTypePragma)
        found = usableCharset(charsetInContent(content));
    // A page whose <meta> could be read byte by byte is not UTF-16.
    if (found.startsWith("utf-16"))
        found = QByteArrayLiteral("utf-8");
    return found;
}

// Looks through the start of the page for a <meta> naming its charset,
// skipping comments and reading tags attribute by attribute so that text
// inside other tags' values is not taken for one.
QByteArray prescanCharset(QByteArrayView page)
{
    const QByteArrayView text = page.first(qMin(page.size(), kCharsetPrescanBytes));
    const qsizetype n = text.size();
    qsizetype at = 0;
    while ((at = text.indexOf('<', at)) >= 0) {
        if (startsWithCi(text, at, "<!--")) {
            const qsizetype close = text.indexOf("-->", at + 2);
            if (close < 0)
                return {};
            at = close + 3;
        } else if (startsWithCi(text, at, "<meta")
                   && (at + 5 >= n || isAsciiSpace(text[at + 5]) || text[at + 5] == '/')) {
            at += 5;
            const QByteArray found = metaCharset(text, at);
            if (!found.isEmpty())
                return found;
        } else if (at + 1 < n && (isAsciiAlpha(text[at + 1])
                                  || (text[at + 1] == '/' && at + 2 < n
                                      && isAsciiAlpha(text[at + 2])))) {
            at += text[at + 1] == '/' ? 2 : 1;
            while (at < n && !isAsciiSpace(text[at]) && text[at] != '>')
                ++at;
            Attribute ignored;
            while (nextAttribute(text, at, ignored)) {
            }
        } else if (at + 1 < n && (text[at + 1] == '!' || text[at + 1] == '/'
                                  || text[at + 1] == '?')) {
            const qsizetype close = text.indexOf('>', at + 1);
            if (close < 0)
                return {};
            at = close + 1;
        } else {
            ++at;
        }
    }
    return {};
}

struct Bom
{
    QByteArrayView bytes;
    const char* charset;
};

const std::array<Bom, 3> kBoms = {{{"\xEF\xBB\xBF", "utf-8"},
                                   {"\xFF\xFE", "utf-16le"},
                                   {"\xFE\xFF", "utf-16be"}}};

// The charset and the number of leading bytes that are not text.
std::pair<QByteArray, qsizetype> detectCharset(QByteArrayView page, QByteArrayView contentType)
{
    // A byte order mark cannot be mistaken, and browsers let it win over a
    // header that names another charset.
    for (const Bom& bom : kBoms) {
        if (page.startsWith(bom.bytes))
            return {QByteArray(bom.charset), bom.bytes.size()};
    }
    QByteArray charset = usableCharset(charsetParameter(contentType));
    if (charset.isEmpty())
        charset = prescanCharset(page);
    if (charset.isEmpty())
        charset = QByteArrayLiteral("utf-8");
    return {charset, 0};
}

QString decode(QByteArrayView page, QByteArrayView contentType)
{
    const auto [charset, skip] = detectCharset(page, contentType);
    // Stateless: an incomplete character at the end becomes U+FFFD instead
    // of being kept back for input that will never come.
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    return decoder.decode(page.sliced(skip));
}

// ---- body source -----------------------------------------------------------

bool isSpace(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool isAlpha(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

char16_t lowerAscii(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? char16_t(u - u'A' + u'a') : u;
}

// Tag names compare in ASCII only, as in a browser.
bool sameTagName(QStringView name, QStringView other)
{
    if (name.size() != other.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (lowerAscii(name[i]) != lowerAscii(other[i]))
            return false;
    }
    return true;
}

bool isTagName(QStringView name, QLatin1String lowerName)
{
    if (name.size() != lowerName.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (lowerAscii(name[i]) != lowerName[i].unicode())
            return false;
    }
    return true;
}

// Elements whose content is text up to their own end tag; a "<body" in
// there is no tag.
bool isRawTextElement(QStringView name)
{
    static const std::array<QLatin1String, 9> names = {
        QLatin1String("script"), QLatin1String("style"),   QLatin1String("textarea"),
        QLatin1String("title"),  QLatin1String("xmp"),     QLatin1String("iframe"),
        QLatin1String("noembed"), QLatin1String("noframes"), QLatin1String("noscript")};
    for (QLatin1String n : names) {
        if (isTagName(name, n))
            return true;
    }
    return false;
}

bool startsAt(QStringView text, qsizetype at, QStringView word)
{
    return text.sliced(at).startsWith(word);
}

// Just past the ">" that ends a tag whose name ends at `at`, reading the
// attributes as a browser's tokenizer does so that a ">" inside a quoted
// value does not end it; -1 when the tag never ends.
qsizetype tagEnd(QStringView html, qsizetype at)
{
    const qsizetype n = html.size();
    for (;;) {
        while (at < n && (isSpace(html[at]) || html[at] == u'/'))
            ++at;
        if (at >= n)
            return -1;
        if (html[at] == u'>')
            return at + 1;
        ++at; // the name's first character may be anything, "=" included
        while (at < n && !isSpace(html[at]) && html[at] != u'/' && html[at] != u'>'
               && html[at] != u'=')
            ++at;
        while (at < n && isSpace(html[at]))
            ++at;
        if (at >= n || html[at] != u'=')
            continue;
        ++at;
        while (at < n && isSpace(html[at]))
            ++at;
        if (at < n && (html[at] == u'"' || html[at] == u'\'')) {
            const qsizetype close = html.indexOf(html[at], at + 1);
            if (close < 0)
                return -1;
            at = close + 1;
            continue;
        }
        while (at < n && !isSpace(html[at]) && html[at] != u'>')
            ++at;
    }
}

struct TagSpan
{
    qsizetype begin = -1; // the "<"
    qsizetype end = -1;   // just past the ">"
    bool found() const { return begin >= 0; }
};

// Where the end tag of a raw text element starts, searching from `at`.
qsizetype rawTextEnd(QStringView html, qsizetype at, QStringView name)
{
    const qsizetype n = html.size();
    while ((at = html.indexOf(u"</", at)) >= 0) {
        const qsizetype after = at + 2 + name.size();
        if (after <= n && sameTagName(html.sliced(at + 2, name.size()), name)
            && (after == n || isSpace(html[after]) || html[after] == u'/'
                || html[after] == u'>'))
            return at;
        at += 2;
    }
    return -1;
}

// The next tag named `lowerName` (a start tag, or an end tag when `endTag`)
// at or after `at` that a browser would take for one: not inside a comment,
// an attribute value or the text of a script, style and the like.
TagSpan findTag(QStringView html, qsizetype at, QLatin1String lowerName, bool endTag)
{
    const qsizetype n = html.size();
    while ((at = html.indexOf(u'<', at)) >= 0) {
        if (startsAt(html, at, u"<!--")) {
            // "<!-->" and "<!--->" are whole comments too.
            const qsizetype close = html.indexOf(u"-->", at + 2);
            if (close < 0)
                return {};
            at = close + 3;
            continue;
        }
        const bool closing = at + 1 < n && html[at + 1] == u'/';
        const qsizetype nameBegin = at + (closing ? 2 : 1);
        if (nameBegin >= n || !isAlpha(html[nameBegin])) {
            if (closing || (at + 1 < n && (html[at + 1] == u'!' || html[at + 1] == u'?'))) {
                // A doctype, a processing instruction or a stray "</": up to ">".
                const qsizetype close = html.indexOf(u'>', at + 1);
                if (close < 0)
                    return {};
                at = close + 1;
            } else {
                ++at; // a "<" in text
            }
            continue;
        }
        qsizetype nameEnd = nameBegin + 1;
        while (nameEnd < n && !isSpace(html[nameEnd]) && html[nameEnd] != u'/'
               && html[nameEnd] != u'>')
            ++nameEnd;
        const qsizetype end = tagEnd(html, nameEnd);
        if (end < 0)
            return {};
        const QStringView name = html.sliced(nameBegin, nameEnd - nameBegin);
        if (closing == endTag && isTagName(name, lowerName))
            return {at, end};
        at = end;
        if (!closing && isRawTextElement(name)) {
            at = rawTextEnd(html, at, name);
            if (at < 0)
                return {};
        }
    }
    return {};
}

std::pair<qsizetype, qsizetype> bodyRange(QStringView html)
{
    const QLatin1String body("body");
    qsizetype begin = 0;
    if (const TagSpan start = findTag(html, 0, body, false); start.found()) {
        begin = start.end;
    } else if (const TagSpan headEnd = findTag(html, 0, QLatin1String("head"), true);
               headEnd.found()) {
        begin = headEnd.end;
    }
    const TagSpan end = findTag(html, begin, body, true);
    return {begin, end.found() ? end.begin : html.size()};
}

QByteArrayView cutToLimit(const QByteArray& bytes)
{
    return QByteArrayView(bytes).first(qMin(bytes.size(), kMaxPageBytes));
}

} // namespace

QByteArray PageCharset(const QByteArray& bytes, const QByteArray& contentType)
{
    return detectCharset(bytes, contentType).first;
}

QString DecodePage(const QByteArray& bytes, const QByteArray& contentType)
{
    return decode(bytes, contentType);
}

QStringView BodySource(QStringView html)
{
    const auto [begin, end] = bodyRange(html);
    return html.sliced(begin, end - begin);
}

QString PageBodyText(const QByteArray& bytes, const QByteArray& contentType)
{
    QString html = decode(cutToLimit(bytes), contentType);
    const auto [begin, end] = bodyRange(html);
    // Cut in place: a page near the limit is large enough that a second
    // copy of it counts.
    html.truncate(end);
    html.remove(0, begin);
    return html;
}

} // namespace sarnivo
