#include "Charset.h"

#include "common/Ascii.h"

#include <QHash>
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

// The encodings a page may name and the labels that name them, as the
// WHATWG Encoding Standard lists them, each with the name of the Qt decoder
// that reads it the way browsers do: GBK as GB18030 (the standard's GBK
// decoder is its GB18030 decoder), Big5 with the Hong Kong additions, EUC-KR
// as Windows code page 949, ISO-8859-1 and ASCII as windows-1252. Left out
// are the encodings Qt cannot decode here (ISO-8859-16, x-user-defined and
// the "replacement" encoding that blanks out ISO-2022-KR, ISO-2022-CN and
// HZ pages); their labels count as unknown.
struct Encoding
{
    const char* decoder;
    const char* labels; // separated by blanks
};

const std::array<Encoding, 37> kEncodings = {{
    {"utf-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8"},
    {"ibm866", "866 cp866 csibm866 ibm866"},
    {"iso-8859-2",
     "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 latin2"},
    {"iso-8859-3",
     "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 latin3"},
    {"iso-8859-4",
     "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 latin4"},
    {"iso-8859-5", "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 "
                   "iso_8859-5 iso_8859-5:1988"},
    {"iso-8859-6", "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 "
                   "iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 "
                   "iso_8859-6:1987"},
    {"iso-8859-7", "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 "
                   "iso8859-7 iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek"},
    {"iso-8859-8", "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 "
                   "iso8859-8 iso88598 iso_8859-8 iso_8859-8:1988 visual"},
    // Logical order only changes how Hebrew is shown, not its characters.
    {"iso-8859-8", "csiso88598i iso-8859-8-i logical"},
    {"iso-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6"},
    {"iso-8859-13", "iso-8859-13 iso8859-13 iso885913"},
    {"iso-8859-14", "iso-8859-14 iso8859-14 iso885914"},
    {"iso-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9"},
    {"koi8-r", "cskoi8r koi koi8 koi8-r koi8_r"},
    {"koi8-u", "koi8-ru koi8-u"},
    {"macintosh", "csmacintosh mac macintosh x-mac-roman"},
    {"windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874"},
    {"windows-1250", "cp1250 windows-1250 x-cp1250"},
    {"windows-1251", "cp1251 windows-1251 x-cp1251"},
    {"windows-1252", "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 "
                     "iso-ir-100 iso8859-1 iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 "
                     "us-ascii windows-1252 x-cp1252"},
    {"windows-1253", "cp1253 windows-1253 x-cp1253"},
    {"windows-1254", "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
                     "iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254"},
    {"windows-1255", "cp1255 windows-1255 x-cp1255"},
    {"windows-1256", "cp1256 windows-1256 x-cp1256"},
    {"windows-1257", "cp1257 windows-1257 x-cp1257"},
    {"windows-1258", "cp1258 windows-1258 x-cp1258"},
    {"x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian"},
    {"gb18030", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk"},
    {"gb18030", "gb18030"},
    {"big5-hkscs", "big5 big5-hkscs cn-big5 csbig5 x-x-big5"},
    {"euc-jp", "cseucpkdfmtjapanese euc-jp x-euc-jp"},
    {"iso-2022-jp", "csiso2022jp iso-2022-jp"},
    {"shift_jis", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis"},
    {"windows-949", "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 "
                    "ks_c_5601-1989 ksc5601 ksc_5601 windows-949"},
    {"utf-16be", "unicodefffe utf-16be"},
    {"utf-16le", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le"},
}};

// A label's letters and digits in lower case. Labels are compared this way,
// as iconv and ICU compare names, so that a misspelt label ("GB-2312",
// "UTF_8") still names its encoding; no two encodings' labels meet so.
QByteArray folded(QByteArrayView label)
{
    QByteArray letters;
    letters.reserve(label.size());
    for (char c : label) {
        c = ascii::toLower(c);
        if ((c >= 'a' && c <= 'z') || ascii::isDigit(c))
            letters += c;
    }
    return letters;
}

// Every label, folded, to the decoder that reads it; built once, keeping only
// the decoders this Qt has.
const QHash<QByteArray, QByteArray>& labelTable()
{
    static const QHash<QByteArray, QByteArray> table = [] {
        QHash<QByteArray, QByteArray> labels;
        for (const Encoding& encoding : kEncodings) {
            if (!QStringDecoder(encoding.decoder).isValid())
                continue;
            for (const QByteArray& label : QByteArray(encoding.labels).split(' '))
                labels.insert(folded(label), QByteArray(encoding.decoder));
        }
        return labels;
    }();
    return table;
}

// The decoder for a label, or empty when it names none we have.
QByteArray usableCharset(QByteArrayView label)
{
    return labelTable().value(folded(trimmedQuotes(label)));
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

QByteArray ContentTypeCharset(QByteArrayView contentType)
{
    return ascii::toLower(trimmedQuotes(charsetParameter(contentType)));
}

Utf8Page PageUtf8(QByteArrayView bytes, QByteArrayView contentType)
{
    const QByteArrayView page = bytes.first(qMin(bytes.size(), kMaxPageBytes));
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
