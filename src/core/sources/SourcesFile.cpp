/*
 * Reads a JSON sources file over the built-in rules and turns each entry into a site source, a
 * list-site source or an engine, collecting a message for each entry left out or trimmed.
 * ApplySources parses the text, finds the entry array (top level or under "sources"), and runs
 * PathKeyScanner once to recover the written order of each entry's `paths` keys. It then sends
 * each entry through parseEntry to siteEntry, listEntry or engineEntry, which check names,
 * addresses, XPath and regex through the fault helpers. A kept entry replaces the built-in source
 * or engine with the same caption or id in place, or is appended; a later duplicate is skipped.
 * BuiltInRules parses the compiled-in resource once along the same path, and LoadSources checks
 * the file on disk before handing it over.
 */
#include "sources/SourcesFile.h"

#include "extract/RegexMatches.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>
#include <QSet>

#include <cstring>
#include <optional>

namespace sarnivo {

using namespace Qt::StringLiterals;

namespace {

// Largest sources file read, in bytes. SourcesFileLimit hands it out, and LoadSources rejects
// anything bigger both before and after reading.
constexpr qint64 kFileLimit = 4 * 1024 * 1024;

// Qt's JSON objects forget the order of their keys, and a rule's `paths`
// without "preset" means its first path as written. This walks the (already
// valid) text once and notes, for each entry of the list, the keys of its
// `paths` object in written order.
class PathKeyScanner
{
public:
    // Keeps a reference to the bytes, not a copy, so the array must outlive the scanner.
    // ApplySources keeps `text` alive for the whole call.
    explicit PathKeyScanner(const QByteArray& json) : m_s(json) {}

    // Returns one key list per entry, in the same order as the entry array. An entry that is not
    // an object, or has no `paths` object, still gets an empty list, so pathKeys.value(i) in
    // ApplySources belongs to entry i. Example: [{"paths":{"b":"/x","a":"/y"}}, "z"] gives
    // [["b","a"], []].
    QList<QStringList> pathKeys()
    {
        skipBlanks();
        // A top-level array is the entry list itself. For an object, only members named "sources"
        // that hold arrays are walked; every other value is stepped over.
        if (peek() == '[') {
            entries();
        } else if (peek() == '{') {
            // The last "sources" wins, as it does for QJsonObject.
            forEachMember([this](const QString& key) {
                if (key == u"sources" && peek() == '[') {
                    m_keys.clear();
                    entries();
                } else {
                    skipValue();
                }
            });
        }
        return m_keys;
    }

private:
    // Returns '\0' past the end, so the loops that peek stop instead of reading out of range.
    char peek() const { return m_i < m_s.size() ? m_s.at(m_i) : '\0'; }

    void skipBlanks()
    {
        while (m_i < m_s.size()
               && (m_s.at(m_i) == ' ' || m_s.at(m_i) == '\t' || m_s.at(m_i) == '\n'
                   || m_s.at(m_i) == '\r'))
            ++m_i;
    }

    // A string token, decoded by Qt's own parser.
    QString string()
    {
        // An escaped character is stepped over as two bytes, so \" does not end the token. Qt
        // parses only whole documents, so the raw token is wrapped in brackets and QJsonDocument
        // decodes its escapes. Example: "a\"b" becomes ["a\"b"] and yields a"b.
        const qsizetype begin = m_i++;
        while (m_i < m_s.size() && m_s.at(m_i) != '"')
            m_i += m_s.at(m_i) == '\\' ? 2 : 1;
        ++m_i;
        const QByteArray token = '[' + m_s.mid(begin, m_i - begin) + ']';
        return QJsonDocument::fromJson(token).array().at(0).toString();
    }

    template <typename OnMember>
    void forEachMember(OnMember onMember)
    {
        // Expects m_i at '{' in valid JSON and leaves it just past the matching '}'. The callback
        // must consume the member's value itself, or the position goes wrong for everything after
        // it.
        ++m_i; // '{'
        skipBlanks();
        while (m_i < m_s.size() && peek() != '}') {
            const QString key = string();
            skipBlanks();
            ++m_i; // ':'
            skipBlanks();
            // On entry to onMember, m_i points at the first character of the member's value.
            onMember(key);
            skipBlanks();
            if (peek() == ',')
                ++m_i;
            skipBlanks();
        }
        ++m_i; // '}'
    }

    // Leaves m_i just past the value. Numbers, true, false and null run until the next comma,
    // closing bracket or blank.
    void skipValue()
    {
        const char c = peek();
        if (c == '"') {
            string();
        } else if (c == '{') {
            forEachMember([this](const QString&) { skipValue(); });
        } else if (c == '[') {
            ++m_i;
            skipBlanks();
            while (m_i < m_s.size() && peek() != ']') {
                skipValue();
                skipBlanks();
                if (peek() == ',')
                    ++m_i;
                skipBlanks();
            }
            ++m_i;
        } else {
            while (m_i < m_s.size() && !strchr(",]} \t\r\n", m_s.at(m_i)))
                ++m_i;
        }
    }

    // Expects m_i at '[' and stops at the closing ']' without stepping past it, which is all
    // pathKeys needs.
    void entries()
    {
        ++m_i; // '['
        skipBlanks();
        while (m_i < m_s.size() && peek() != ']') {
            QStringList keys;
            // An entry that is not an object yields an empty key list; it is still appended, so
            // the indices stay aligned.
            if (peek() == '{') {
                forEachMember([this, &keys](const QString& key) {
                    if (key == u"paths" && peek() == '{') {
                        // If an entry repeats "paths", only the last one's keys are kept, as
                        // QJsonObject also keeps the last duplicate.
                        keys.clear();
                        forEachMember([this, &keys](const QString& pathKey) {
                            keys.append(pathKey);
                            skipValue();
                        });
                    } else {
                        skipValue();
                    }
                });
            } else {
                skipValue();
            }
            m_keys.append(keys);
            skipBlanks();
            if (peek() == ',')
                ++m_i;
            skipBlanks();
        }
    }

    const QByteArray& m_s;
    qsizetype m_i = 0;
    QList<QStringList> m_keys;
};

int lineAt(const QByteArray& bytes, qsizetype offset)
{
    return int(bytes.left(offset).count('\n')) + 1;
}

// A character that must not reach a terminal or a caption as it is: a
// control character (C0, DEL, C1), a format character (U+202E, which turns
// the text after it around, and the other Cf ones), a line or paragraph
// separator, half a surrogate pair.
enum class Unseen { None, Control, Format };

// Works on Unicode categories, so any Cc character counts as Control, and Cf, Zl, Zp and Cs
// characters count as Format.
Unseen unseen(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
        return Unseen::Control;
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
        return Unseen::Format;
    default:
        return Unseen::None;
    }
}

// Calls `use` with each code point of the text and where it starts; a lone
// half of a surrogate pair is its own code point.
template <typename Use>
void forEachCodePoint(QStringView text, Use use)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text.at(i).unicode();
        const qsizetype at = i;
        // Only a high half followed by a low half is joined. Any other half goes to `use` alone,
        // and unseen() then reports it as Format.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size()
            && text.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text.at(i), text.at(i + 1));
            ++i;
        }
        // When `use` returns false, the walk stops early; unseenFault and quoted rely on this.
        if (!use(c, at))
            return;
    }
}

QString codePointName(char32_t c)
{
    // Upper-case hex padded to at least four digits. Examples: 0x7 gives "U+0007", 0x202E gives
    // "U+202E", and 0x1F600 gives "U+1F600" unpadded.
    return u"U+"_s + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
}

// Why a name cannot be shown, or empty when it can.
QString unseenFault(const QString& key, const QString& text)
{
    QString fault;
    // Stops at the first unseen code point, so the message names only that one, after the key.
    forEachCodePoint(text, [&](char32_t c, qsizetype) {
        const Unseen kind = unseen(c);
        if (kind == Unseen::None)
            return true;
        fault = key + (kind == Unseen::Control ? u" 含有控制字符 "_s : u" 含有格式字符 "_s)
                + codePointName(c);
        return false;
    });
    return fault;
}

// Counts code points, so a surrogate pair counts as one. Name lengths are measured against
// kMaxNameLength this way, not in UTF-16 units.
qsizetype codePointCount(const QString& text)
{
    qsizetype count = 0;
    forEachCodePoint(text, [&count](char32_t, qsizetype) {
        ++count;
        return true;
    });
    return count;
}

// Text from the file as a message shows it: in quotes, each unseen
// character as \uXXXX (\U00XXXXXX past the first plane), at most 100
// characters of it, so that no file can drive the terminal or fill a line.
QString quoted(const QString& text)
{
    constexpr qsizetype kShown = 100;
    QString out;
    out.reserve(qMin(text.size(), kShown) + 2);
    out += u'"';
    qsizetype shown = 0;
    forEachCodePoint(text, [&](char32_t c, qsizetype at) {
        // The 101st code point adds "…" in its place and ends the walk. Text of exactly 100 code
        // points is shown whole, with no ellipsis.
        if (shown++ == kShown) {
            out += u'…';
            return false;
        }
        if (unseen(c) == Unseen::None) {
            // Copies two UTF-16 units for a joined pair. A lone half is unseen and escaped, so a
            // slice never splits a pair.
            out += QStringView(text).sliced(at, c > 0xFFFF ? 2 : 1);
        } else if (c > 0xFFFF) {
            out += u"\\U"_s + QString::number(uint(c), 16).toUpper().rightJustified(8, u'0');
        } else {
            out += u"\\u"_s + QString::number(uint(c), 16).toUpper().rightJustified(4, u'0');
        }
        return true;
    });
    out += u'"';
    return out;
}

// Why a name or caption of an entry cannot be one, or empty when it can.
QString nameFault(const QString& key, const QString& name)
{
    // Unseen characters are checked before length, so a name with both faults reports the
    // character.
    if (QString fault = unseenFault(key, name); !fault.isEmpty())
        return fault;
    if (codePointCount(name) > kMaxNameLength)
        return key + u" "_s + quoted(name) + u" 超过 "_s + QString::number(kMaxNameLength)
               + u" 个字符"_s;
    return QString();
}

// The value of a key as trimmed text; empty when missing or not text.
QString textOf(const QJsonObject& object, const QString& key)
{
    // A missing or non-string value gives an empty string, so callers treat "absent" and "wrong
    // type" alike.
    return object.value(key).toString().trimmed();
}

// A list of texts: an array of them (others left out) or one text.
QStringList textsOf(const QJsonValue& value)
{
    QStringList texts;
    // A single string is wrapped as a one-item array; any non-array otherwise gives an empty one.
    // Items are not trimmed, and only empty strings and non-strings are dropped.
    const QJsonArray array = value.isString() ? QJsonArray{value} : value.toArray();
    for (const QJsonValue& item : array) {
        if (item.isString() && !item.toString().isEmpty())
            texts.append(item.toString());
    }
    return texts;
}

// A base address: http or https, a host, no query or fragment; trailing
// slashes dropped so that the same site is written one way.
std::optional<QUrl> baseAddress(const QString& text)
{
    // Rejects an address with user info, a query or a fragment, and any scheme other than http or
    // https.
    QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || (url.scheme() != u"http" && url.scheme() != u"https")
        || url.host().isEmpty() || url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty())
        return std::nullopt;
    QString path = url.path(QUrl::FullyEncoded);
    while (path.endsWith(u'/'))
        path.chop(1);
    url.setPath(path, QUrl::TolerantMode);
    return url;
}

// A host name the engines' `site:` takes, written into their query as is.
bool isDomain(const QString& domain)
{
    // Needs at least one inner dot, so "localhost" and ".example.org" are refused.
    if (domain.isEmpty() || domain.startsWith(u'.') || domain.endsWith(u'.')
        || !domain.contains(u'.'))
        return false;
    // QUrl::toAce turns an international name into its ASCII form. An empty result means it could
    // not be converted, and the check below then allows only ASCII letters, digits, '-' and '.',
    // with no empty label ("..").
    const QByteArray ace = QUrl::toAce(domain);
    if (ace.isEmpty())
        return false;
    for (const char c : ace) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
              || c == '.'))
            return false;
    }
    return !ace.contains("..");
}

bool isEngineId(const QString& id)
{
    // Only lower-case ASCII letters, digits, '-' and '_' are allowed, so "Bing" is refused.
    if (id.isEmpty())
        return false;
    for (const QChar c : id) {
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_'))
            return false;
    }
    return true;
}

bool isValidPattern(const QString& pattern)
{
    try {
        // Compiles the pattern against empty input; a RegexError thrown while doing so marks the
        // pattern invalid.
        RegexMatches(QByteArrayView(), pattern, RegexOptions());
        return true;
    } catch (const RegexError&) {
        return false;
    }
}

// The search path of a rule's `paths`: "preset", else the first one written.
QString pathTemplateOf(const QJsonValue& paths, const QStringList& keysInOrder)
{
    // Three forms are taken: a string, an array whose first non-empty item is used, or an object.
    // Example: {"b":"/s?q={k}","preset":"/p/{k}"} gives "/p/{k}", and without "preset" it gives
    // "/s?q={k}".
    if (paths.isString())
        return paths.toString().trimmed();
    if (paths.isArray()) {
        for (const QJsonValue& path : paths.toArray()) {
            if (!path.toString().trimmed().isEmpty())
                return path.toString().trimmed();
        }
        return QString();
    }
    const QJsonObject object = paths.toObject();
    // If "preset" is present, its text is used even when empty, with no fallback to the other
    // keys; listEntry then reports that no search path was found.
    if (object.contains(u"preset"_s))
        return textOf(object, u"preset"_s);
    // Relies on the scanner's keys. With an empty list, an object without "preset" yields an empty
    // path.
    for (const QString& key : keysInOrder) {
        if (!textOf(object, key).isEmpty())
            return textOf(object, key);
    }
    return QString();
}

// Why a part of an entry cannot be read; empty when it can.
using Fault = QString;

Fault xpathFault(const QString& key, const QString& expression)
{
    // An empty expression means the part was not given and passes; only a non-empty, unparsable
    // one is reported.
    if (expression.isEmpty() || IsValidXPath(expression))
        return Fault();
    return key + u" "_s + quoted(expression) + u" 不是有效的 XPath"_s;
}

Fault patternFault(const QString& key, const QString& pattern)
{
    if (pattern.isEmpty() || isValidPattern(pattern))
        return Fault();
    return key + u" "_s + quoted(pattern) + u" 不是有效的正则表达式"_s;
}

// A marker object ({"xpath", "pattern", "title"}) at `key`.
Fault readMarker(const QJsonObject& object, const QString& key, PageMarker& marker)
{
    marker.xpath = textOf(object, u"xpath"_s);
    // The pattern is taken untrimmed, unlike the xpath, because blanks in a regular expression
    // match text.
    marker.pattern = object.value(u"pattern"_s).toString();
    marker.titles = textsOf(object.value(u"title"_s));
    if (Fault fault = xpathFault(key + u".xpath"_s, marker.xpath); !fault.isEmpty())
        return fault;
    return patternFault(key + u".pattern"_s, marker.pattern);
}

Fault readXPathRule(const QJsonObject& object, const QString& key, XPathRule& rule)
{
    rule.group = textOf(object, u"group"_s);
    rule.title = textOf(object, u"name"_s);
    rule.link = textOf(object, u"magnet"_s);
    // "magnet" wins over "link". linkKey keeps the name of the key actually used, so an XPath
    // fault names the key the user wrote.
    QString linkKey = u"magnet"_s;
    if (rule.link.isEmpty()) {
        rule.link = textOf(object, u"link"_s);
        linkKey = u"link"_s;
    }
    rule.size = textOf(object, u"size"_s);
    rule.date = textOf(object, u"date"_s);
    rule.targets = textsOf(object.value(u"targets"_s));
    rule.targetParameter = textOf(object, u"targetParameter"_s);
    // Compared in lower case. Absent or "plain" leaves rule.targetCoding as XPathRule already
    // holds it; only "a1base64url" sets it.
    const QString coding = textOf(object, u"targetCoding"_s).toLower();
    rule.linkIsTarget = object.value(u"linkIsTarget"_s).toBool();
    // Required parts are checked before the coding and before XPath validity, so a missing group
    // is reported even when other expressions are also bad.
    if (rule.group.isEmpty())
        return u"缺少 "_s + key + u".group"_s;
    if (rule.title.isEmpty())
        return u"缺少 "_s + key + u".name"_s;
    if (rule.link.isEmpty())
        return u"缺少 "_s + key + u".magnet 或 "_s + key + u".link"_s;
    if (coding == u"a1base64url")
        rule.targetCoding = TargetCoding::A1Base64Url;
    else if (!coding.isEmpty() && coding != u"plain")
        return key + u".targetCoding "_s + quoted(coding)
               + u" 未知（可写 \"plain\" 或 \"a1base64url\"）"_s;
    // Size and date may be empty, because xpathFault lets empty expressions pass.
    QList<std::pair<QString, QString>> expressions = {
        {u"group"_s, rule.group}, {u"name"_s, rule.title}, {linkKey, rule.link},
        {u"size"_s, rule.size},   {u"date"_s, rule.date},
    };
    // Each target is checked on its own, but a fault in any of them is labelled plainly "targets".
    for (const QString& target : std::as_const(rule.targets))
        expressions.append({u"targets"_s, target});
    for (const auto& [name, expression] : expressions) {
        if (Fault fault = xpathFault(key + u'.' + name, expression); !fault.isEmpty())
            return fault;
    }
    return Fault();
}

QList<QByteArray> bytesOf(const QJsonValue& value)
{
    QList<QByteArray> list;
    for (const QString& text : textsOf(value))
        list.append(text.toUtf8());
    return list;
}

Fault readPatternRule(const QJsonObject& object, const QString& key, PatternRule& rule)
{
    // Title and link are regular expressions, taken untrimmed for the same reason as a marker's
    // pattern.
    rule.title = object.value(u"title"_s).toString();
    rule.link = object.value(u"link"_s).toString();
    const QString titleText = textOf(object, u"titleText"_s);
    const QString pairing = textOf(object, u"pairing"_s);
    // Only "anchor" and "linkAfterTitle" set a flag. "match" and "order" are accepted as the
    // defaults, and any other non-empty word is refused below.
    rule.titleIsAnchorText = titleText == u"anchor";
    rule.linkAfterTitle = pairing == u"linkAfterTitle";
    rule.titleRemovals = bytesOf(object.value(u"titleRemove"_s));
    rule.titleCuts = bytesOf(object.value(u"titleCut"_s));
    rule.skippedTitles = bytesOf(object.value(u"skipTitles"_s));
    rule.linkRemovals = bytesOf(object.value(u"linkRemove"_s));
    rule.dataTools = object.value(u"dataTools"_s).toBool();
    rule.targetAttribute = textOf(object, u"targetAttribute"_s).toUtf8();
    rule.placeholderHosts = object.value(u"placeholderHosts"_s).toString();
    if (rule.title.isEmpty())
        return u"缺少 "_s + key + u".title"_s;
    if (rule.link.isEmpty())
        return u"缺少 "_s + key + u".link"_s;
    if (!titleText.isEmpty() && titleText != u"match" && !rule.titleIsAnchorText)
        return key + u".titleText "_s + quoted(titleText)
               + u" 未知（可写 \"match\" 或 \"anchor\"）"_s;
    if (!pairing.isEmpty() && pairing != u"order" && !rule.linkAfterTitle)
        return key + u".pairing "_s + quoted(pairing)
               + u" 未知（可写 \"order\" 或 \"linkAfterTitle\"）"_s;
    // An empty targetAttribute means none. A single byte is refused, and two or more bytes are
    // accepted.
    if (rule.targetAttribute.size() == 1)
        return key + u".targetAttribute 太短"_s;
    // placeholderHosts is checked as a regular expression too; left empty, it passes.
    for (const auto& [name, pattern] :
         {std::pair{u"title"_s, rule.title}, std::pair{u"link"_s, rule.link},
          std::pair{u"placeholderHosts"_s, rule.placeholderHosts}}) {
        if (Fault fault = patternFault(key + u'.' + name, pattern); !fault.isEmpty())
            return fault;
    }
    return Fault();
}

// A result rule: {"kind": "xpath", ...} or {"kind": "pattern", ...}.
Fault readResultRule(const QJsonObject& object, const QString& key, ResultRule& rule)
{
    const QString kind = textOf(object, u"kind"_s);
    // A missing kind means an XPath rule, so older entries without "kind" keep working.
    if (kind.isEmpty() || kind == u"xpath") {
        rule.kind = ResultRule::Kind::XPath;
        return readXPathRule(object, key, rule.xpath);
    }
    if (kind == u"pattern") {
        rule.kind = ResultRule::Kind::Pattern;
        return readPatternRule(object, key, rule.pattern);
    }
    return key + u".kind "_s + quoted(kind) + u" 未知（可写 \"xpath\" 或 \"pattern\"）"_s;
}

Fault readBlockRules(const QJsonObject& object, BlockRules& rules)
{
    // Only values from 100 to 599 are kept. Non-numbers, out-of-range numbers and non-integral
    // numbers (which toInt turns into 0) are dropped without a message.
    rules.statuses.clear();
    for (const QJsonValue& status : object.value(u"status"_s).toArray()) {
        if (status.isDouble() && status.toInt() >= 100 && status.toInt() <= 599)
            rules.statuses.append(status.toInt());
    }
    const QJsonObject address = object.value(u"address"_s).toObject();
    rules.hosts = textsOf(address.value(u"host"_s));
    rules.hostHolds = textsOf(address.value(u"hostHolds"_s));
    rules.pathHolds = textsOf(address.value(u"pathHolds"_s));
    rules.pathStarts = textsOf(address.value(u"pathStarts"_s));
    rules.unlessAsked = address.value(u"unlessAsked"_s).toBool();
    // The marker's faults are labelled under "blocked", the key this object came from.
    return readMarker(object, u"blocked"_s, rules.page);
}

// The list is cleared first, so an entry's own "failures" replace any inherited ones. The first
// faulty rule ends the read, and the caller then drops the whole entry.
Fault readFailureRules(const QJsonValue& value, QList<FailureRule>& rules)
{
    rules.clear();
    const QJsonArray list = value.toArray();
    for (qsizetype i = 0; i < list.size(); ++i) {
        const QJsonObject object = list.at(i).toObject();
        const QString key = u"failures["_s + QString::number(i) + u']';
        FailureRule rule;
        rule.reason = textOf(object, u"reason"_s);
        if (Fault fault = readMarker(object, key, rule.page); !fault.isEmpty())
            return fault;
        // Each failure rule needs something to recognise its page by, and a reason to show.
        if (rule.page.isEmpty())
            return key + u" 没有 xpath、pattern 或 title"_s;
        if (rule.reason.isEmpty())
            return u"缺少 "_s + key + u".reason"_s;
        rules.append(rule);
    }
    return Fault();
}

// What a list site or an engine may say beside its results.
Fault readPageRules(const QJsonObject& entry, EngineRules& rules)
{
    // Each part is read only when its key is present. An engine entry over a built-in one
    // therefore keeps the built-in's parts for the keys it leaves out.
    if (entry.contains(u"noResults"_s)) {
        if (Fault fault =
                readMarker(entry.value(u"noResults"_s).toObject(), u"noResults"_s, rules.noResults);
            !fault.isEmpty())
            return fault;
    }
    if (entry.contains(u"blocked"_s)) {
        if (Fault fault = readBlockRules(entry.value(u"blocked"_s).toObject(), rules.blocked);
            !fault.isEmpty())
            return fault;
    }
    if (entry.contains(u"failures"_s))
        return readFailureRules(entry.value(u"failures"_s), rules.failures);
    return Fault();
}

Fault readRequestRule(const QJsonObject& object, RequestRule& rule)
{
    // Upper-cased, so "post" is accepted; without a method it is GET.
    rule.method = textOf(object, u"method"_s).toUpper().toLatin1();
    if (rule.method.isEmpty())
        rule.method = QByteArrayLiteral("GET");
    rule.path = textOf(object, u"path"_s);
    rule.form = textOf(object, u"form"_s);
    const QJsonObject page = object.value(u"page"_s).toObject();
    rule.pageKey = textOf(page, u"key"_s);
    // Paging defaults to a first page of 1 and a step of 1 when "page" or its keys are absent.
    rule.pageStart = page.value(u"first"_s).toInt(1);
    rule.pageStep = page.value(u"step"_s).toInt(1);
    rule.pageForm = textOf(page, u"form"_s);
    // The page form's XPath is checked before the method, so a bad page form is reported first.
    if (Fault fault = xpathFault(u"request.page.form"_s, rule.pageForm); !fault.isEmpty())
        return fault;
    if (rule.method != "GET" && rule.method != "POST")
        return u"request.method "_s + quoted(QString::fromLatin1(rule.method))
               + u" 未知（可写 \"GET\" 或 \"POST\"）"_s;
    if (rule.path.isEmpty())
        return u"缺少 request.path"_s;
    // For POST the keyword slot must be in the form and for GET in the path. Example: POST with
    // path "/search" and form "q={k}" passes.
    const QString keyword = rule.method == "POST" ? rule.form : rule.path;
    if (!keyword.contains(u"{k}"_s) && !keyword.contains(u"{q}"_s))
        return (rule.method == "POST" ? u"request.form "_s : u"request.path "_s) + quoted(keyword)
               + u" 不含关键词位置 {k} 或 {q}"_s;
    return Fault();
}

struct EntryResult
{
    std::optional<SearchSource> source;
    std::optional<EngineRules> engine;
    QString error;        // why the entry is left out
    QStringList warnings; // what was left out of a loaded entry
};

EntryResult siteEntry(const QJsonObject& entry, SearchSource source)
{
    // Lower-cased before the check, so "Example.ORG" is stored as "example.org".
    const QString domain = textOf(entry, u"domain"_s).toLower();
    if (domain.isEmpty())
        return {std::nullopt, std::nullopt, u"缺少 domain"_s, {}};
    if (!isDomain(domain))
        return {
            std::nullopt, std::nullopt, u"domain "_s + quoted(domain) + u" 不是有效的域名"_s, {}};
    source.kind = SourceKind::SiteSearch;
    source.domain = domain;
    return {source, std::nullopt, QString(), {}};
}

EntryResult failed(const QString& error)
{
    return {std::nullopt, std::nullopt, error, {}};
}

EntryResult listEntry(const QJsonObject& entry, SearchSource source, const QStringList& pathKeys)
{
    EntryResult result;
    // A reference into the source's own copy, so every rule read below lands in the source that is
    // returned.
    EngineRules& rules = source.list;
    rules.caption = source.caption;

    const QString url = textOf(entry, u"url"_s);
    if (url.isEmpty())
        return failed(u"缺少 url"_s);
    const std::optional<QUrl> base = baseAddress(url);
    if (!base)
        return failed(u"url "_s + quoted(url) + u" 不是 http 或 https 地址"_s);
    rules.baseAddress = *base;

    if (!entry.contains(u"paths"_s))
        return failed(u"缺少 paths"_s);
    rules.request.path = pathTemplateOf(entry.value(u"paths"_s), pathKeys);
    if (rules.request.path.isEmpty())
        return failed(u"paths 中没有搜索路径"_s);
    // A list site's path must hold {k}; {q}, which engine requests may use, is not enough here.
    if (!rules.request.path.contains(u"{k}"_s))
        return failed(u"搜索路径 "_s + quoted(rules.request.path) + u" 不含关键词位置 {k}"_s);
    // Builds a trial request with the keyword "k" through an Engine over these rules; an empty url
    // means the path cannot be joined to the base address.
    if (Engine(rules).request(SearchRequest{source, u"k"_s}).url.isEmpty())
        return failed(u"搜索路径 "_s + quoted(rules.request.path) + u" 不能组成地址"_s);

    if (entry.contains(u"results"_s)) {
        if (Fault fault =
                readResultRule(entry.value(u"results"_s).toObject(), u"results"_s, rules.results);
            !fault.isEmpty())
            return failed(fault);
    } else {
        const QJsonObject xpath = entry.value(u"xpath"_s).toObject();
        if (xpath.isEmpty())
            return failed(u"缺少 xpath"_s);
        rules.results.kind = ResultRule::Kind::XPath;
        if (Fault fault = readXPathRule(xpath, u"xpath"_s, rules.results.xpath); !fault.isEmpty())
            return failed(fault);
    }
    if (Fault fault = readPageRules(entry, rules); !fault.isEmpty())
        return failed(fault);

    // A bad mirror costs only itself: the site is still found at its url.
    // The first kMaxMirrors are read, each address once.
    const QJsonValue mirrors = entry.value(u"mirrors"_s);
    const QJsonArray mirrorList = mirrors.isString() ? QJsonArray{mirrors} : mirrors.toArray();
    // The url itself seeds the set, so a mirror equal to it, or to an earlier mirror, is dropped
    // without a message.
    QSet<QUrl> seen{rules.baseAddress};
    // Only the first kMaxMirrors items are looked at, and a bad or repeated one among them still
    // takes a slot.
    for (qsizetype i = 0; i < qMin(mirrorList.size(), kMaxMirrors); ++i) {
        const QString text = mirrorList.at(i).toString().trimmed();
        const std::optional<QUrl> address = baseAddress(text);
        if (!address)
            result.warnings.append(u"mirrors 中的 "_s + quoted(text)
                                   + u" 不是 http 或 https 地址，已忽略"_s);
        else if (!seen.contains(*address)) {
            seen.insert(*address);
            rules.mirrors.append(*address);
        }
    }
    // Reports the total count and how many were skipped; skipped items are not checked.
    if (mirrorList.size() > kMaxMirrors)
        result.warnings.append(u"mirrors 有 "_s + QString::number(mirrorList.size())
                               + u" 个地址，只用前 "_s + QString::number(kMaxMirrors)
                               + u" 个，其余 "_s + QString::number(mirrorList.size() - kMaxMirrors)
                               + u" 个已跳过"_s);

    source.kind = SourceKind::ListSearch;
    result.source = source;
    return result;
}

// An engine entry: over the engine of that id where there is one (the keys
// given replace its own), else a new engine that must say everything.
EntryResult engineEntry(const QJsonObject& entry, const QList<Engine>& engines)
{
    const QString id = textOf(entry, u"id"_s);
    if (id.isEmpty())
        return failed(u"缺少 id"_s);
    if (!isEngineId(id))
        return failed(u"id "_s + quoted(id) + u" 只能由小写字母、数字、- 和 _ 组成"_s);
    // Counting UTF-16 units here equals counting code points, because isEngineId has already
    // allowed only ASCII.
    if (id.size() > kMaxNameLength)
        return failed(u"id "_s + quoted(id) + u" 超过 "_s + QString::number(kMaxNameLength)
                      + u" 个字符"_s);
    const Engine known = FindEngine(engines, id);
    // Starts from a copy of the known engine's rules, so every key left out of the entry keeps the
    // built-in value; a new id starts empty and must give url, request and results.
    EngineRules rules = known.isNull() ? EngineRules{} : known.rules();
    rules.id = id;

    // A "caption" key that is empty, like a missing caption on a new engine, falls back to the id.
    if (entry.contains(u"caption"_s))
        rules.caption = textOf(entry, u"caption"_s);
    if (rules.caption.isEmpty())
        rules.caption = id;
    if (QString fault = nameFault(u"caption"_s, rules.caption); !fault.isEmpty())
        return failed(fault);
    if (entry.contains(u"url"_s)) {
        const QString url = textOf(entry, u"url"_s);
        const std::optional<QUrl> base = baseAddress(url);
        // An engine's url may hold only a scheme, host and port; any path is refused.
        if (!base || !base->path().isEmpty())
            return failed(u"url "_s + quoted(url)
                          + u" 不是只含协议、主机和端口的 http 或 https 地址"_s);
        rules.baseAddress = *base;
    } else if (known.isNull()) {
        return failed(u"缺少 url"_s);
    }
    if (entry.contains(u"request"_s)) {
        // A given request replaces the whole rule, so request fields the entry leaves out return
        // to RequestRule defaults instead of the built-in's.
        rules.request = RequestRule{};
        if (Fault fault = readRequestRule(entry.value(u"request"_s).toObject(), rules.request);
            !fault.isEmpty())
            return failed(fault);
    } else if (known.isNull()) {
        return failed(u"缺少 request"_s);
    }
    if (entry.contains(u"results"_s)) {
        rules.results = ResultRule{};
        if (Fault fault =
                readResultRule(entry.value(u"results"_s).toObject(), u"results"_s, rules.results);
            !fault.isEmpty())
            return failed(fault);
    } else if (known.isNull()) {
        return failed(u"缺少 results"_s);
    }
    // Reset so that a given marker or block rule replaces the built-in one instead of merging with
    // it; failures are cleared inside readFailureRules.
    if (entry.contains(u"noResults"_s))
        rules.noResults = PageMarker{};
    if (entry.contains(u"blocked"_s))
        rules.blocked = BlockRules{};
    if (Fault fault = readPageRules(entry, rules); !fault.isEmpty())
        return failed(fault);
    return {std::nullopt, rules, QString(), {}};
}

EntryResult parseEntry(const QJsonValue& value, const QStringList& pathKeys,
                       const QList<Engine>& engines)
{
    if (!value.isObject())
        return failed(u"不是对象"_s);
    const QJsonObject entry = value.toObject();
    // Compared in lower case, so "Engine" also works. Engines are handled before the name check
    // because they are keyed by id, not name.
    const QString kind = textOf(entry, u"kind"_s).toLower();
    if (kind == u"engine")
        return engineEntry(entry, engines);

    SearchSource source{QString(), SourceKind::SiteSearch, QString()};
    source.caption = textOf(entry, u"name"_s);
    if (source.caption.isEmpty())
        return failed(u"缺少 name"_s);
    if (QString fault = nameFault(u"name"_s, source.caption); !fault.isEmpty())
        return failed(fault);
    // Without a kind, an entry with a domain but no url is a site, and any other is a list.
    // Example: {"name":"A","domain":"a.org"} is a site, and adding a "url" makes it a list.
    if (kind == u"site"
        || (kind.isEmpty() && !entry.contains(u"url"_s) && entry.contains(u"domain"_s)))
        return siteEntry(entry, source);
    if (kind.isEmpty() || kind == u"list")
        return listEntry(entry, source, pathKeys);
    return failed(u"kind "_s + quoted(kind)
                  + u" 未知（可写 \"site\"、\"list\" 或 \"engine\"，或不写 kind 而给出 url）"_s);
}

QString entryLabel(const QString& fileName, qsizetype index, const QJsonValue& value)
{
    // The entry number shown is 1-based.
    QString label = fileName + u" 第 "_s + QString::number(index + 1) + u" 项"_s;
    const QJsonObject object = value.toObject();
    const bool engine = object.value(u"kind"_s).toString().trimmed().toLower() == u"engine";
    const QString name = object.value(engine ? u"id"_s : u"name"_s).toString().trimmed();
    // The name is added only when it has no unseen characters; quoted() still caps its length.
    if (!name.isEmpty() && unseenFault(QString(), name).isEmpty())
        label += (engine ? u"（搜索引擎 "_s : u"（名称 "_s) + quoted(name) + u"）"_s;
    return label + u"："_s;
}

} // namespace

} // namespace sarnivo

// Outside any namespace, as Qt's resource set-up asks.
static void initBuiltInRules()
{
    // Registers the rules resource compiled into the program, so that the ":/sarnivo/rules" path
    // can be opened.
    Q_INIT_RESOURCE(rules);
}

namespace sarnivo {

// Returns the first source with that exact caption, as a pointer into `sources`; it stays valid
// only while that list is left unchanged.
const SearchSource* SourceSet::find(const QString& caption) const
{
    for (const SearchSource& source : sources) {
        if (source.caption == caption)
            return &source;
    }
    return nullptr;
}

QString SourcesFileName()
{
    return u"sources.json"_s;
}

qint64 SourcesFileLimit()
{
    return kFileLimit;
}

QString SourcesFilePath()
{
    // Relative to the process's working directory, not to the executable.
    return QDir::currentPath() + u'/' + SourcesFileName();
}

QByteArray BuiltInRulesJson()
{
    // A function-local static, so it is initialised once, thread-safely under C++ rules. If the
    // resource cannot be opened, the result is empty and ApplySources reports it as invalid JSON.
    static const QByteArray json = [] {
        initBuiltInRules();
        // Where the rules compiled into the programs are.
        QFile file(u":/sarnivo/rules/builtin.json"_s);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return json;
}

const SourceSet& BuiltInRules()
{
    // Parsed once into an empty set; any messages from the built-in file stay in this static set.
    static const SourceSet rules = ApplySources(SourceSet{}, BuiltInRulesJson(), u"builtin.json"_s);
    return rules;
}

QList<SearchSource> BuiltInSources()
{
    return BuiltInRules().sources;
}

QList<Engine> BuiltInEngines()
{
    return BuiltInRules().engines;
}

SourceSet ApplySources(SourceSet set, const QByteArray& json, const QString& fileName)
{
    // Counted before any entry is applied, so only sources and engines that were in the set
    // beforehand are replaced in place; the duplicate checks below keep appended ones from being
    // added twice.
    const qsizetype builtInCount = set.sources.size();
    const qsizetype builtInEngines = set.engines.size();

    // Editors on other systems start UTF-8 files with a byte order mark.
    const QByteArray text = json.startsWith("\xEF\xBB\xBF") ? json.mid(3) : json;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // On a parse error the set comes back unchanged apart from one message giving the line of the
    // error.
    if (error.error != QJsonParseError::NoError) {
        set.messages.append(fileName + u" 不是有效的 JSON："_s + error.errorString() + u" (第 "_s
                            + QString::number(lineAt(text, error.offset)) + u" 行)"_s);
        return set;
    }
    QJsonArray entries;
    if (document.isArray())
        entries = document.array();
    else if (document.object().value(u"sources"_s).isArray())
        entries = document.object().value(u"sources"_s).toArray();
    else {
        set.messages.append(fileName + u" 应是来源的数组，或带 sources 数组的对象"_s);
        return set;
    }

    // Run only after the parse has succeeded, because the scanner assumes valid JSON; it is given
    // the text without the byte order mark.
    const QList<QStringList> pathKeys = PathKeyScanner(text).pathKeys();
    QHash<QString, qsizetype> entryOfName;   // caption -> index of the entry that set it
    QHash<QString, qsizetype> entryOfEngine; // engine id -> index of the entry that set it
    // Entries that mend a built-in source or engine are always read, the
    // first of each name or id alone, whether or not it reads well; the
    // others (added ones, and any later one of a name) up to
    // kMaxAddedEntries, the rest only counted.
    QSet<QString> mendedEngines;
    QSet<QString> mendedNames;
    // True only for the first entry that names a built-in engine id or source caption; a second
    // entry with the same name counts as an added one.
    const auto mendsBuiltIn = [&](const QJsonValue& value) {
        const QJsonObject object = value.toObject();
        if (object.value(u"kind"_s).toString().trimmed().toLower() == u"engine") {
            const QString id = object.value(u"id"_s).toString().trimmed();
            if (mendedEngines.contains(id))
                return false;
            for (qsizetype j = 0; j < builtInEngines; ++j) {
                if (set.engines.at(j).id() == id) {
                    mendedEngines.insert(id);
                    return true;
                }
            }
            return false;
        }
        const QString name = object.value(u"name"_s).toString().trimmed();
        if (mendedNames.contains(name))
            return false;
        for (qsizetype j = 0; j < builtInCount; ++j) {
            if (set.sources.at(j).caption == name) {
                mendedNames.insert(name);
                return true;
            }
        }
        return false;
    };
    qsizetype others = 0;
    qsizetype skipped = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonValue value = entries.at(i);
        // Mending entries never reach ++others, because of the short-circuit. Example: with
        // kMaxAddedEntries = 2, the third and later added entries are only counted in `skipped`.
        if (!mendsBuiltIn(value) && ++others > kMaxAddedEntries) {
            ++skipped;
            continue;
        }
        const QString label = entryLabel(fileName, i, value);
        // value() gives an empty key list when the scanner found fewer entries than the parser.
        EntryResult result = parseEntry(value, pathKeys.value(i), set.engines);
        // A failed engine entry has neither an engine nor a source, so it falls through to the
        // error message below.
        if (result.engine) {
            const QString id = result.engine->id;
            if (entryOfEngine.contains(id)) {
                set.messages.append(label + u"与第 "_s
                                    + QString::number(entryOfEngine.value(id) + 1)
                                    + u" 项是同一个搜索引擎，已跳过"_s);
                continue;
            }
            entryOfEngine.insert(id, i);
            qsizetype at = -1;
            // A built-in engine is overwritten at its own position, so the engines keep their
            // order; a new id is appended.
            for (qsizetype j = 0; j < builtInEngines && at < 0; ++j) {
                if (set.engines.at(j).id() == id)
                    at = j;
            }
            if (at >= 0)
                set.engines[at] = Engine(*result.engine);
            else
                set.engines.append(Engine(*result.engine));
            continue;
        }
        // Any entry without a source, including a failed engine entry, is reported with its label
        // and error.
        if (!result.source) {
            set.messages.append(label + result.error);
            continue;
        }
        SearchSource& source = *result.source;
        // The first entry of a caption wins; a later one is skipped, and its warnings are not
        // shown.
        if (entryOfName.contains(source.caption)) {
            set.messages.append(label + u"与第 "_s
                                + QString::number(entryOfName.value(source.caption) + 1)
                                + u" 项同名，已跳过"_s);
            continue;
        }
        // Warnings are reported only for entries that are kept.
        for (const QString& warning : std::as_const(result.warnings))
            set.messages.append(label + warning);
        entryOfName.insert(source.caption, i);

        qsizetype at = -1;
        for (qsizetype j = 0; j < builtInCount && at < 0; ++j) {
            if (set.sources.at(j).caption == source.caption)
                at = j;
        }
        if (at >= 0)
            set.sources[at] = source;
        else
            set.sources.append(source);
    }
    // A single summary line for every entry skipped over the limit, instead of one line each.
    if (skipped > 0)
        set.messages.append(fileName + u" 新增的来源和搜索引擎最多读取 "_s
                            + QString::number(kMaxAddedEntries) + u" 项，其余 "_s
                            + QString::number(skipped) + u" 项已跳过"_s);
    return set;
}

SourceSet ParseSources(const QByteArray& json, const QString& fileName)
{
    // Starts from the built-in set with its own messages carried along, whereas LoadSources clears
    // them first.
    return ApplySources(BuiltInRules(), json, fileName);
}

SourceSet LoadSources(const QString& path)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    SourceSet set = BuiltInRules();
    // Only this file's messages are reported. A missing file is not an error and leaves the
    // built-in rules as they are.
    set.messages.clear();
    if (!info.exists())
        return set;
    const auto notRead = [&set](const QString& message) {
        set.messages.append(message);
        return set;
    };
    // Built once for both size checks: before opening, and after reading.
    const QString tooBig =
        fileName + u" 大于 "_s + QString::number(kFileLimit / (1024 * 1024)) + u" MiB，未读取"_s;
    if (!info.isFile())
        return notRead(fileName + u" 不是普通文件，未读取"_s);
    if (info.size() > kFileLimit)
        return notRead(tooBig);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return notRead(u"无法读取 "_s + fileName + u"："_s + file.errorString());
    // The size may change between the look and the read.
    const QByteArray bytes = file.read(kFileLimit + 1);
    if (bytes.size() > kFileLimit)
        return notRead(tooBig);
    return ApplySources(set, bytes, fileName);
}

QStringList SourceAddresses(const SearchSource& source)
{
    // A site source has its domain as its only address. A list source lists each base the Engine
    // over its rules gives, in that order.
    if (source.kind == SourceKind::SiteSearch)
        return {source.domain};
    QStringList addresses;
    for (const QUrl& base : Engine(source.list).bases())
        addresses.append(base.toString());
    return addresses;
}

} // namespace sarnivo
