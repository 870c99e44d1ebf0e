// sources.json bytes through the reader. Whatever the file holds, the
// built-in sources keep their places and captions, every caption is one the
// source group can show once (at most kMaxNameLength characters, none a
// control or format character), at most kMaxAddedEntries sources and
// engines are added, every message names the file and holds no control
// character, and a source taken from the file is one the program can
// search: its fields are those of an entry of that name as written (the
// path one of that entry's paths, the rules its own, trimmed), its
// addresses are http or https base addresses, each once and at most
// kMaxMirrors mirrors, that give a search address, its XPaths compile.
#include "FuzzInput.h"

#include "engines/Engine.h"
#include "engines/SearchRequest.h"
#include "sources/SourcesFile.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

using namespace sarnivo;

QString trimmedText(const QJsonValue& value)
{
    return value.toString().trimmed();
}

// A character no caption or message may hold: a control or format one, a
// line or paragraph separator, half a surrogate pair.
bool isUnseen(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Surrogate:
        return true;
    default:
        return false;
    }
}

bool hasUnseenCharacter(const QString& text)
{
    const QList<uint> codePoints = text.toUcs4();
    return std::any_of(codePoints.cbegin(), codePoints.cend(),
                       [](uint c) { return isUnseen(char32_t(c)); });
}

bool isShowableCaption(const QString& caption)
{
    return !caption.isEmpty() && caption == caption.trimmed() && !hasUnseenCharacter(caption)
           && caption.toUcs4().size() <= kMaxNameLength;
}

// Scheme http or https, a host, nothing after the path, no user, and no
// trailing slash, so that one site is written one way.
bool isBaseAddress(const QUrl& url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https")
           && !url.host().isEmpty() && !url.hasQuery() && !url.hasFragment()
           && url.userInfo().isEmpty() && !url.path().endsWith(u'/');
}

bool isDomain(const QString& domain)
{
    if (domain != domain.toLower() || !domain.contains(u'.') || domain.startsWith(u'.')
        || domain.endsWith(u'.'))
        return false;
    const QByteArray ace = QUrl::toAce(domain);
    if (ace.isEmpty() || ace.contains(".."))
        return false;
    for (const char c : ace) {
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
              || c == '.'))
            return false;
    }
    return true;
}

// The search paths an entry writes, trimmed: one text, a list, or the
// values of an object.
QStringList pathsOf(const QJsonValue& paths)
{
    QStringList all;
    if (paths.isString())
        all.append(trimmedText(paths));
    for (const QJsonValue& path : paths.toArray())
        all.append(trimmedText(path));
    const QJsonObject object = paths.toObject();
    for (auto it = object.begin(); it != object.end(); ++it)
        all.append(trimmedText(it.value()));
    return all;
}

bool isListSourceOf(const EngineRules& rules, const QJsonObject& entry)
{
    if (!pathsOf(entry.value(u"paths"_s)).contains(rules.request.path))
        return false;
    if (entry.contains(u"results"_s) && rules.results.kind == ResultRule::Kind::Pattern) {
        const QJsonObject results = entry.value(u"results"_s).toObject();
        return rules.results.pattern.title == results.value(u"title"_s).toString()
               && rules.results.pattern.link == results.value(u"link"_s).toString();
    }
    if (rules.results.kind != ResultRule::Kind::XPath)
        return false;
    const XPathRule& rule = rules.results.xpath;
    const QJsonObject xpath =
        entry.value(entry.contains(u"results"_s) ? u"results"_s : u"xpath"_s).toObject();
    const QString magnet = trimmedText(xpath.value(u"magnet"_s));
    const QString link = magnet.isEmpty() ? trimmedText(xpath.value(u"link"_s)) : magnet;
    return rule.group == trimmedText(xpath.value(u"group"_s))
           && rule.title == trimmedText(xpath.value(u"name"_s)) && rule.link == link
           && rule.size == trimmedText(xpath.value(u"size"_s))
           && rule.date == trimmedText(xpath.value(u"date"_s));
}

bool isSiteSourceOf(const SearchSource& source, const QJsonObject& entry)
{
    return source.domain == trimmedText(entry.value(u"domain"_s)).toLower();
}

void checkListSource(const SearchSource& source)
{
    const EngineRules& rules = source.list;
    if (rules.mirrors.size() > kMaxMirrors)
        fuzz::Fail("more mirrors than the reader keeps");
    QList<QUrl> bases = {rules.baseAddress};
    bases += rules.mirrors;
    if (QSet<QUrl>(bases.cbegin(), bases.cend()).size() != bases.size())
        fuzz::Fail("an address of a list source twice");
    const Engine engine(rules);
    for (const QUrl& base : std::as_const(bases)) {
        if (!isBaseAddress(base))
            fuzz::Fail("a list source's address is no http or https base address");
        // Every address the source is tried at must give a page to load.
        const QUrl address = engine.request(SearchRequest{source, u"k"_s}, base).url;
        if (!address.isValid() || address.host() != base.host())
            fuzz::Fail("a base address gives no search address on its own host");
    }
    if (!rules.request.path.contains(u"{k}"_s))
        fuzz::Fail("a search path without the keyword's place");
    if (rules.results.kind == ResultRule::Kind::Pattern)
        return;
    const XPathRule& rule = rules.results.xpath;
    if (rule.group.isEmpty() || rule.title.isEmpty() || rule.link.isEmpty())
        fuzz::Fail("a list source without a group, title or address XPath");
    for (const QString* xpath : {&rule.group, &rule.title, &rule.link, &rule.size, &rule.date}) {
        if (!xpath->isEmpty() && !IsValidXPath(*xpath))
            fuzz::Fail("a list source's XPath does not compile");
    }
}

// The entries of the file as the reader takes them: the array, or the
// "sources" array of an object.
QJsonArray entriesOf(const QByteArray& json)
{
    const QByteArray text = json.startsWith("\xEF\xBB\xBF") ? json.mid(3) : json;
    const QJsonDocument document = QJsonDocument::fromJson(text);
    return document.isArray() ? document.array() : document.object().value(u"sources"_s).toArray();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const QList<SearchSource> builtIns = BuiltInSources();
    const QByteArray json = fuzz::Bytes(data, size);
    const SourceSet set = ParseSources(json);

    static const QList<Engine> builtInEngines = BuiltInEngines();
    for (const QString& message : set.messages) {
        if (!message.startsWith(SourcesFileName()) || message.size() == SourcesFileName().size())
            fuzz::Fail("a message that does not name the file or says nothing");
        if (hasUnseenCharacter(message))
            fuzz::Fail("a message with a control or format character");
    }
    if (set.sources.size() < builtIns.size())
        fuzz::Fail("built-in sources lost");
    if (set.sources.size() - builtIns.size() + set.engines.size() - builtInEngines.size()
        > kMaxAddedEntries)
        fuzz::Fail("more sources and engines added than the reader takes");
    QSet<QString> ids;
    for (qsizetype i = 0; i < set.engines.size(); ++i) {
        const Engine& engine = set.engines.at(i);
        if (i < builtInEngines.size() && engine.id() != builtInEngines.at(i).id())
            fuzz::Fail("a built-in engine lost its place");
        if (!isShowableCaption(engine.caption()) || engine.id().size() > kMaxNameLength)
            fuzz::Fail("an engine caption or id the menu cannot show");
        if (ids.contains(engine.id()))
            fuzz::Fail("two engines of one id");
        ids.insert(engine.id());
    }

    // Entries of each name, for the sources that came from the file.
    QHash<QString, QList<QJsonObject>> entriesNamed;
    for (const QJsonValue& value : entriesOf(json)) {
        const QJsonObject entry = value.toObject();
        entriesNamed[trimmedText(entry.value(u"name"_s))].append(entry);
    }

    QSet<QString> captions;
    for (qsizetype i = 0; i < set.sources.size(); ++i) {
        const SearchSource& source = set.sources.at(i);
        if (i < builtIns.size() && source.caption != builtIns.at(i).caption)
            fuzz::Fail("a built-in source lost its place");
        if (!isShowableCaption(source.caption))
            fuzz::Fail("a caption the source group cannot show");
        if (captions.contains(source.caption))
            fuzz::Fail("two sources of one caption");
        captions.insert(source.caption);
        if (set.find(source.caption) != &source)
            fuzz::Fail("find() does not give the source of its caption");

        if (i < builtIns.size() && source == builtIns.at(i))
            continue;
        // From the file.
        const QList<QJsonObject> entries = entriesNamed.value(source.caption);
        bool written = false;
        switch (source.kind) {
        case SourceKind::SiteSearch:
            if (!isDomain(source.domain))
                fuzz::Fail("a site source's domain is no host name");
            for (const QJsonObject& entry : entries)
                written = written || isSiteSourceOf(source, entry);
            break;
        case SourceKind::ListSearch:
            checkListSource(source);
            for (const QJsonObject& entry : entries)
                written = written || isListSourceOf(source.list, entry);
            break;
        }
        if (!written)
            fuzz::Fail("a source that no entry of its name writes");
    }
    return 0;
}
