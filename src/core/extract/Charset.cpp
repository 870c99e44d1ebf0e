#include "Charset.h"

#include "common/Ascii.h"

#include <QStringConverter>
#include <QStringDecoder>

#include <array>
#include <cstring>
#include <utility>

namespace sarnivo {

namespace {

using ascii::isBlank;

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
        if ((c >= 'a' && c <= 'z') || ascii::isDigit(c))
            letters += c;
    }
    static const std::array<QByteArrayView, 9> labels = {
        "gbk",      "gb2312",          "gb231280", "xgbk",   "chinese",
        "csgb2312", "csiso58gb231280", "isoir58",  "gb18030"};
    for (QByteArrayView known : labels) {
        if (letters == known)
            return true;
    }
    return false;
}

// The label as the name of a decoder we have, or empty when we have none.
QByteArray usableCharset(QByteArrayView label)
{
    const QByteArray name = ascii::toLower(trimmedQuotes(label));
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
        if (eq > 0 && ascii::equalsLower(param.first(eq).trimmed(), "charset"))
            return param.sliced(eq + 1);
        at = next + 1;
    }
    return {};
}

// The charset named in the content attribute of a meta http-equiv.
QByteArrayView charsetInContent(QByteArrayView content)
{
    for (qsizetype i = 0; i + 7 <= content.size(); ++i) {
        if (!ascii::startsWithAt(content, i, "charset"))
            continue;
        qsizetype at = i + 7;
        while (at < content.size() && isBlank(content[at]))
            ++at;
        if (at >= content.size() || content[at] != '=')
            continue;
        ++at;
        while (at < content.size() && isBlank(content[at]))
            ++at;
        if (at < content.size() && (content[at] == '"' || content[at] == '\'')) {
            const qsizetype close = content.indexOf(content[at], at + 1);
            return close < 0 ? QByteArrayView() : content.sliced(at + 1, close - at - 1);
        }
        qsizetype end = at;
        while (end < content.size() && !isBlank(content[end]) && content[end] != ';')
            ++end;
        return content.sliced(at, end - at);
    }
    return {};
}

struct Attribute
{
    QByteArrayView name;
    QByteArrayView value;
};

// Reads one attribute of a tag starting at `at`, as a browser's tokenizer
// does; returns false at the end of the tag (or of the text).
bool nextAttribute(QByteArrayView text, qsizetype& at, Attribute& attribute)
{
    const qsizetype n = text.size();
    while (at < n && (isBlank(text[at]) || text[at] == '/'))
        ++at;
    if (at >= n || text[at] == '>')
        return false;
    const qsizetype nameBegin = at++;
    while (at < n && !isBlank(text[at]) && text[at] != '/' && text[at] != '>' && text[at] != '=')
        ++at;
    attribute.name = text.sliced(nameBegin, at - nameBegin);
    attribute.value = {};
    while (at < n && isBlank(text[at]))
        ++at;
    if (at >= n || text[at] != '=')
        return true;
    ++at;
    while (at < n && isBlank(text[at]))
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
    while (at < n && !isBlank(text[at]) && text[at] != '>')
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
        if (ascii::equalsLower(attribute.name, "charset"))
            charset = attribute.value;
        else if (ascii::equalsLower(attribute.name, "content"))
            content = attribute.value;
        else if (ascii::equalsLower(attribute.name, "http-equiv"))
            contentTypePragma = ascii::equalsLower(attribute.value.trimmed(), "content-type");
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
        if (ascii::startsWithAt(text, at, "<!--")) {
            const qsizetype close = text.indexOf("-->", at + 2);
            if (close < 0)
                return {};
            at = close + 3;
        } else if (ascii::startsWithAt(text, at, "<meta")
                   && (at + 5 >= n || isBlank(text[at + 5]) || text[at + 5] == '/')) {
            at += 5;
            const QByteArray found = metaCharset(text, at);
            if (!found.isEmpty())
                return found;
        } else if (at + 1 < n
                   && (ascii::isAlpha(text[at + 1])
                       || (text[at + 1] == '/' && at + 2 < n && ascii::isAlpha(text[at + 2])))) {
            at += text[at + 1] == '/' ? 2 : 1;
            while (at < n && !isBlank(text[at]) && text[at] != '>')
                ++at;
            Attribute ignored;
            while (nextAttribute(text, at, ignored)) {
            }
        } else if (at + 1 < n
                   && (text[at + 1] == '!' || text[at + 1] == '/' || text[at + 1] == '?')) {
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

constexpr QByteArrayView kUtf8Bom = "\xEF\xBB\xBF";

const std::array<Bom, 3> kBoms = {
    {{kUtf8Bom, "utf-8"}, {"\xFF\xFE", "utf-16le"}, {"\xFE\xFF", "utf-16be"}}};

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

// Index of the first UTF-16 surrogate in `units`, or `size`. Most texts hold
// none, so this looks at four code units at a time.
qsizetype firstSurrogate(const char16_t* units, qsizetype size)
{
    constexpr quint64 lanes = 0x0001'0001'0001'0001;
    qsizetype i = 0;
    for (; i + 4 <= size; i += 4) {
        quint64 word;
        std::memcpy(&word, units + i, sizeof word);
        // A lane becomes zero exactly where a surrogate stands.
        const quint64 y = (word & (0xF800 * lanes)) ^ (0xD800 * lanes);
        if ((y - lanes) & ~y & (0x8000 * lanes))
            break;
    }
    while (i < size && !QChar::isSurrogate(units[i]))
        ++i;
    return i;
}

// Index of the first surrogate at or after `from` that is not half of a
// valid pair, or `size`.
qsizetype firstLoneSurrogate(const char16_t* units, qsizetype size, qsizetype from)
{
    qsizetype i = from;
    while ((i += firstSurrogate(units + i, size - i)) < size) {
        if (!(QChar::isHighSurrogate(units[i]) && i + 1 < size
              && QChar::isLowSurrogate(units[i + 1])))
            return i;
        i += 2;
    }
    return size;
}

} // namespace

QByteArray PageCharset(QByteArrayView bytes, QByteArrayView contentType)
{
    return detectCharset(bytes, contentType).first;
}

Utf8Page PageUtf8(const QByteArray& bytes, QByteArrayView contentType)
{
    const QByteArrayView page = QByteArrayView(bytes).first(qMin(bytes.size(), kMaxPageBytes));
    const auto [charset, skip] = detectCharset(page, contentType);
    QByteArrayView text = page.sliced(skip);
    if (QStringConverter::encodingForName(charset.constData()) == QStringConverter::Utf8) {
        // The decoder takes a second mark right behind the first for no text either.
        if (skip > 0 && text.startsWith(kUtf8Bom))
            text = text.sliced(kUtf8Bom.size());
        // Valid UTF-8 decodes to itself: checking it is all there is to do.
        if (text.isValidUtf8())
            return {QByteArray(), text};
    }
    // Stateless: an incomplete character at the end becomes U+FFFD instead
    // of being kept back for input that will never come.
    QStringDecoder decoder(charset.constData(), QStringConverter::Flag::Stateless);
    Utf8Page converted;
    converted.converted = Utf8Of(QString(decoder.decode(text)));
    converted.text = converted.converted;
    return converted;
}

QByteArray Utf8Of(QStringView text)
{
    const auto* units = reinterpret_cast<const char16_t*>(text.utf16());
    const qsizetype size = text.size();
    qsizetype lone = firstLoneSurrogate(units, size, 0);
    if (lone == size)
        return text.toUtf8();

    QString repaired = text.toString();
    QChar* out = repaired.data();
    do {
        out[lone] = QChar::ReplacementCharacter;
        lone = firstLoneSurrogate(units, size, lone + 1);
    } while (lone < size);
    return repaired.toUtf8();
}

} // namespace sarnivo
