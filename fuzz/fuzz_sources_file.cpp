// sources.json bytes through the reader. Whatever the file holds, the
// built-in sources keep their places and captions, every caption is one the
// source group can show once, every message names the file, and a source
// taken from the file is one the program can search: its fields are those
// of an entry of that name as written (the path one of that entry's paths,
// the XPaths its own, trimmed), its addresses are http or https base
// addresses that give a search address, its XPaths compile.
#include "FuzzInput.h"

#include "engines/ListSource.h"
#include "sources/SourcesFile.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

using namespace sarnivo;

QString trimmedText(const QJsonValue& value)
{
    return value.toString().trimmed();
}

bool hasControlCharacter(const QString& text)
{
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return true;
    }
    return false;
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

bool isListSourceOf(const ListRule& rule, const QJsonObject& entry)
{
    const QJsonObject xpath = entry.value(u"xpath"_s).toObject();
    const QString magnet = trimmedText(xpath.value(u"magnet"_s));
    const QString link = magnet.isEmpty() ? trimmedText(xpath.value(u"link"_s)) : magnet;
    return pathsOf(entry.value(u"paths"_s)).contains(rule.pathTemplate)
           && rule.groupXPath == trimmedText(xpath.value(u"group"_s))
           && rule.titleXPath == trimmedText(xpath.value(u"name"_s)) && rule.linkXPath == link
           && rule.sizeXPath == trimmedText(xpath.value(u"size"_s))
           && rule.dateXPath == trimmedText(xpath.value(u"date"_s));
}

bool isSiteSourceOf(const SearchSource& source, const QJsonObject& entry)
{
    return source.domain == trimmedText(entry.value(u"domain"_s)).toLower();
}

void checkListSource(const ListRule& rule)
{
    QList<QUrl> bases = {rule.baseUrl};
    bases += rule.mirrors;
    for (const QUrl& base : std::as_const(bases)) {
        if (!isBaseAddress(base))
            fuzz::Fail("a list source's address is no http or https base address");
        // Every address the source is tried at must give a page to load.
        const QUrl address = ListSourceAddress(rule, base, u"k"_s);
        if (!address.isValid() || address.host() != base.host())
            fuzz::Fail("a base address gives no search address on its own host");
    }
    if (!rule.pathTemplate.contains(u"{k}"_s))
        fuzz::Fail("a search path without the keyword's place");
    if (rule.groupXPath.isEmpty() || rule.titleXPath.isEmpty() || rule.linkXPath.isEmpty())
        fuzz::Fail("a list source without a group, title or address XPath");
    for (const QString* xpath :
         {&rule.groupXPath, &rule.titleXPath, &rule.linkXPath, &rule.sizeXPath, &rule.dateXPath}) {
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

    for (const QString& message : set.messages) {
        if (!message.startsWith(SourcesFileName()) || message.size() == SourcesFileName().size())
            fuzz::Fail("a message that does not name the file or says nothing");
    }
    if (set.sources.size() < builtIns.size())
        fuzz::Fail("built-in sources lost");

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
        if (source.caption.isEmpty() || source.caption != source.caption.trimmed()
            || hasControlCharacter(source.caption))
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
            checkListSource(source.list);
            for (const QJsonObject& entry : entries)
                written = written || isListSourceOf(source.list, entry);
            break;
        case SourceKind::MagnetSearch:
            fuzz::Fail("the file made a source of the built-in magnet site");
        }
        if (!written)
            fuzz::Fail("a source that no entry of its name writes");
    }
    return 0;
}
