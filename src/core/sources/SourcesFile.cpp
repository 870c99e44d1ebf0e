#include "sources/SourcesFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QJsonValue>

#include <cstring>

namespace sarnivo {

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kFileLimit = 4 * 1024 * 1024;

// Qt's JSON objects forget the order of their keys, and a rule's `paths`
// without "preset" means its first path as written. This walks the (already
// valid) text once and notes, for each entry of the list, the keys of its
// `paths` object in written order.
class PathKeyScanner
{
public:
    explicit PathKeyScanner(const QByteArray& json) : m_s(json) {}

    QList<QStringList> pathKeys()
    {
        skipBlanks();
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
        ++m_i; // '{'
        skipBlanks();
        while (m_i < m_s.size() && peek() != '}') {
            const QString key = string();
            skipBlanks();
            ++m_i; // ':'
            skipBlanks();
            onMember(key);
            skipBlanks();
            if (peek() == ',')
                ++m_i;
            skipBlanks();
        }
        ++m_i; // '}'
    }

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

    void entries()
    {
        ++m_i; // '['
        skipBlanks();
        while (m_i < m_s.size() && peek() != ']') {
            QStringList keys;
            if (peek() == '{') {
                forEachMember([this, &keys](const QString& key) {
                    if (key == u"paths" && peek() == '{') {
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

QString quoted(const QString& text)
{
    return u'"' + text + u'"';
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
}

// The value of a key as trimmed text; empty when missing or not text.
QString textOf(const QJsonObject& object, const QString& key)
{
    return object.value(key).toString().trimmed();
}

// A base address: http or https, a host, no query or fragment; trailing
// slashes dropped so that the same site is written one way.
std::optional<QUrl> baseAddress(const QString& text)
{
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
    if (domain.isEmpty() || domain.startsWith(u'.') || domain.endsWith(u'.')
        || !domain.contains(u'.'))
        return false;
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

// The search path of a rule's `paths`: "preset", else the first one written.
QString pathTemplateOf(const QJsonValue& paths, const QStringList& keysInOrder)
{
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
    if (object.contains(u"preset"_s))
        return textOf(object, u"preset"_s);
    for (const QString& key : keysInOrder) {
        if (!textOf(object, key).isEmpty())
            return textOf(object, key);
    }
    return QString();
}

struct EntryResult
{
    std::optional<SearchSource> source;
    QString error;        // why the entry is left out
    QStringList warnings; // what was left out of a loaded entry
};

EntryResult siteEntry(const QJsonObject& entry, SearchSource source)
{
    const QString domain = textOf(entry, u"domain"_s).toLower();
    if (domain.isEmpty())
        return {std::nullopt, u"缺少 domain"_s, {}};
    if (!isDomain(domain))
        return {std::nullopt, u"domain "_s + quoted(domain) + u" 不是有效的域名"_s, {}};
    source.kind = SourceKind::SiteSearch;
    source.domain = domain;
    return {source, QString(), {}};
}

EntryResult listEntry(const QJsonObject& entry, SearchSource source, const QStringList& pathKeys)
{
    EntryResult result;
    ListRule& rule = source.list;

    const QString url = textOf(entry, u"url"_s);
    if (url.isEmpty())
        return {std::nullopt, u"缺少 url"_s, {}};
    const std::optional<QUrl> base = baseAddress(url);
    if (!base)
        return {std::nullopt, u"url "_s + quoted(url) + u" 不是 http 或 https 地址"_s, {}};
    rule.baseUrl = *base;

    if (!entry.contains(u"paths"_s))
        return {std::nullopt, u"缺少 paths"_s, {}};
    rule.pathTemplate = pathTemplateOf(entry.value(u"paths"_s), pathKeys);
    if (rule.pathTemplate.isEmpty())
        return {std::nullopt, u"paths 中没有搜索路径"_s, {}};
    if (!rule.pathTemplate.contains(u"{k}"_s))
        return {std::nullopt,
                u"搜索路径 "_s + quoted(rule.pathTemplate) + u" 不含关键词位置 {k}"_s,
                {}};
    if (!ListSourceAddress(rule, rule.baseUrl, u"k"_s).isValid())
        return {std::nullopt, u"搜索路径 "_s + quoted(rule.pathTemplate) + u" 不能组成地址"_s, {}};

    const QJsonObject xpath = entry.value(u"xpath"_s).toObject();
    if (xpath.isEmpty())
        return {std::nullopt, u"缺少 xpath"_s, {}};
    rule.groupXPath = textOf(xpath, u"group"_s);
    rule.titleXPath = textOf(xpath, u"name"_s);
    rule.linkXPath = textOf(xpath, u"magnet"_s);
    QString linkKey = u"magnet"_s;
    if (rule.linkXPath.isEmpty()) {
        rule.linkXPath = textOf(xpath, u"link"_s);
        linkKey = u"link"_s;
    }
    rule.sizeXPath = textOf(xpath, u"size"_s);
    rule.dateXPath = textOf(xpath, u"date"_s);
    if (rule.groupXPath.isEmpty())
        return {std::nullopt, u"缺少 xpath.group"_s, {}};
    if (rule.titleXPath.isEmpty())
        return {std::nullopt, u"缺少 xpath.name"_s, {}};
    if (rule.linkXPath.isEmpty())
        return {std::nullopt, u"缺少 xpath.magnet 或 xpath.link"_s, {}};
    const QList<std::pair<QString, QString>> expressions = {
        {u"group"_s, rule.groupXPath}, {u"name"_s, rule.titleXPath}, {linkKey, rule.linkXPath},
        {u"size"_s, rule.sizeXPath},   {u"date"_s, rule.dateXPath},
    };
    for (const auto& [key, expression] : expressions) {
        if (!expression.isEmpty() && !IsValidXPath(expression))
            return {std::nullopt,
                    u"xpath."_s + key + u" "_s + quoted(expression) + u" 不是有效的 XPath"_s,
                    {}};
    }

    // A bad mirror costs only itself: the site is still found at its url.
    const QJsonValue mirrors = entry.value(u"mirrors"_s);
    const QJsonArray mirrorList = mirrors.isString() ? QJsonArray{mirrors} : mirrors.toArray();
    for (const QJsonValue& mirror : mirrorList) {
        const QString text = mirror.toString().trimmed();
        const std::optional<QUrl> address = baseAddress(text);
        if (address)
            rule.mirrors.append(*address);
        else
            result.warnings.append(u"mirrors 中的 "_s + quoted(text)
                                   + u" 不是 http 或 https 地址，已忽略"_s);
    }

    source.kind = SourceKind::ListSearch;
    result.source = source;
    return result;
}

EntryResult parseEntry(const QJsonValue& value, const QStringList& pathKeys)
{
    if (!value.isObject())
        return {std::nullopt, u"不是对象"_s, {}};
    const QJsonObject entry = value.toObject();
    SearchSource source{QString(), SourceKind::SiteSearch, QString()};
    source.caption = textOf(entry, u"name"_s);
    if (source.caption.isEmpty())
        return {std::nullopt, u"缺少 name"_s, {}};
    if (hasControlCharacter(source.caption))
        return {std::nullopt, u"name 含有控制字符"_s, {}};

    const QString kind = textOf(entry, u"kind"_s).toLower();
    if (kind == u"site"
        || (kind.isEmpty() && !entry.contains(u"url"_s) && entry.contains(u"domain"_s)))
        return siteEntry(entry, source);
    if (kind.isEmpty() || kind == u"list")
        return listEntry(entry, source, pathKeys);
    return {std::nullopt,
            u"kind "_s + quoted(kind) + u" 未知（可写 \"site\"，或不写 kind 而给出 url）"_s,
            {}};
}

QString entryLabel(const QString& fileName, qsizetype index, const QJsonValue& value)
{
    QString label = fileName + u" 第 "_s + QString::number(index + 1) + u" 项"_s;
    const QString name = value.toObject().value(u"name"_s).toString().trimmed();
    if (!name.isEmpty() && !hasControlCharacter(name))
        label += u"（名称 "_s + quoted(name) + u"）"_s;
    return label + u"："_s;
}

} // namespace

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

QList<SearchSource> BuiltInSources()
{
    return SourceCatalogue();
}

QString SourcesFilePath()
{
    return QDir::currentPath() + u'/' + SourcesFileName();
}

SourceSet ParseSources(const QByteArray& json, const QString& fileName)
{
    SourceSet set{BuiltInSources(), {}};
    const qsizetype builtInCount = set.sources.size();

    // Editors on other systems start UTF-8 files with a byte order mark.
    const QByteArray text = json.startsWith("\xEF\xBB\xBF") ? json.mid(3) : json;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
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

    const QList<QStringList> pathKeys = PathKeyScanner(text).pathKeys();
    QHash<QString, qsizetype> entryOfName; // caption -> index of the entry that set it
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonValue value = entries.at(i);
        const QString label = entryLabel(fileName, i, value);
        EntryResult result = parseEntry(value, pathKeys.value(i));
        if (!result.source) {
            set.messages.append(label + result.error);
            continue;
        }
        SearchSource& source = *result.source;
        if (entryOfName.contains(source.caption)) {
            set.messages.append(label + u"与第 "_s
                                + QString::number(entryOfName.value(source.caption) + 1)
                                + u" 项同名，已跳过"_s);
            continue;
        }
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
    return set;
}

SourceSet LoadSources(const QString& path)
{
    const QFileInfo info(path);
    const QString fileName = info.fileName();
    if (!info.exists())
        return SourceSet{BuiltInSources(), {}};
    if (!info.isFile())
        return SourceSet{BuiltInSources(), {fileName + u" 不是普通文件，未读取"_s}};
    if (info.size() > kFileLimit)
        return SourceSet{BuiltInSources(),
                         {fileName + u" 大于 "_s + QString::number(kFileLimit / (1024 * 1024))
                          + u" MiB，未读取"_s}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return SourceSet{BuiltInSources(),
                         {u"无法读取 "_s + fileName + u"："_s + file.errorString()}};
    // The size may change between the look and the read.
    const QByteArray bytes = file.read(kFileLimit + 1);
    if (bytes.size() > kFileLimit)
        return SourceSet{BuiltInSources(),
                         {fileName + u" 大于 "_s + QString::number(kFileLimit / (1024 * 1024))
                          + u" MiB，未读取"_s}};
    return ParseSources(bytes, fileName);
}

QStringList SourceAddresses(const SearchSource& source)
{
    switch (source.kind) {
    case SourceKind::ListSearch: {
        QStringList addresses;
        for (const QUrl& base : ListSourceBases(source.list))
            addresses.append(base.toString());
        return addresses;
    }
    case SourceKind::SiteSearch:
        return {source.domain};
    case SourceKind::MagnetSearch:
        return {MagnetSiteHost()};
    }
    return {};
}

} // namespace sarnivo
