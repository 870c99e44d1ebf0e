// The destinations engines write into their redirect links, decoded as the
// built-in rules read them (LinkTarget): Bing's u=a1<base64url> and
// DuckDuckGo's uddg=<percent-encoded>, and a link that is itself the
// destination. Any link gives an http or https address or nothing; a text
// that is a web address, written into a link the way each engine writes
// it, comes back as that address.
// Input: the text, used both as a link and as a destination.
#include "FuzzInput.h"

#include "engines/Engine.h"
#include "engines/EngineSettings.h"
#include "sources/SourcesFile.h"

#include <QUrlQuery>

using namespace Qt::StringLiterals;

namespace {

using namespace sarnivo;

const XPathRule& ruleOf(const QString& id)
{
    static const XPathRule bing = FindEngine(BuiltInEngines(), u"bing").rules().results.xpath;
    static const XPathRule duck = FindEngine(BuiltInEngines(), u"duckduckgo").rules().results.xpath;
    return id == u"bing" ? bing : duck;
}

bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https")
           && !url.host().isEmpty();
}

// The destination as the rules give one: the text read leniently, as a
// browser reads a link, when it is a web address.
QString expected(const QString& text)
{
    const QUrl url(text.trimmed());
    const bool web = url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https")
                     && !url.host().isEmpty();
    return web ? url.toString(QUrl::FullyEncoded) : QString();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    const QString text = QString::fromUtf8(bytes);

    // Anything as a link.
    for (const QString& id : {u"bing"_s, u"duckduckgo"_s}) {
        for (const QUrl& link : {QUrl(text), QUrl(text, QUrl::StrictMode)}) {
            const QString target = LinkTarget(ruleOf(id), link);
            if (!target.isEmpty() && !isWebAddress(target))
                fuzz::Fail("a destination that is no web address");
        }
    }

    // The text as a destination, written as each engine writes it.
    const QString want = expected(text);
    const QString base64 = QString::fromLatin1(
        text.toUtf8().toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    const QUrl bing(u"https://www.bing.com/ck/a?!&&p=x&u=a1"_s + base64 + u"&ntb=1"_s);
    if (LinkTarget(ruleOf(u"bing"_s), bing) != want)
        fuzz::Fail("Bing's a1 link does not give its destination back");
    QUrlQuery query;
    query.addQueryItem(u"uddg"_s, QString::fromLatin1(QUrl::toPercentEncoding(text)));
    query.addQueryItem(u"rut"_s, u"abc"_s);
    QUrl duck(u"https://duckduckgo.com/l/"_s);
    duck.setQuery(query);
    if (LinkTarget(ruleOf(u"duckduckgo"_s), duck) != want)
        fuzz::Fail("DuckDuckGo's uddg link does not give its destination back");
    return 0;
}
