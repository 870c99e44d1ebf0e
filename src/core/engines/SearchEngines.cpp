/*
 * Holds the program's table of web search engines, and the generic code that drives each of them
 * except the built-in Baidu row: building its request, telling a robot check from a result page,
 * and reading the results. buildEngines fills the table once; SearchEngines keeps it in a static,
 * so FindSearchEngine can hand out pointers that stay valid. BuildEngineRequest turns a keyword
 * into a GET query or a POST form. ReadEngineAnswer parses the body once, runs IsEngineBlocked
 * first and ParseEngineResults only when not blocked, and targetOf finds each result's destination
 * from the engine's ResultRules.
 */
#include "SearchEngines.h"

#include "common/Keyword.h"

#include <QUrlQuery>

namespace sarnivo {

namespace {

// XPath test for one class among the element's classes, the way CSS's ".name"
// matches: not fooled by "b_algoBig" or by extra spaces.
QString hasClass(const char16_t* name)
{
    // For example, hasClass(u"b_algo") gives "contains(concat(' ', normalize-space(@class), ' '),
    // ' b_algo ')", which matches class "x  b_algo" but not "b_algoBig".
    return QStringLiteral("contains(concat(' ', normalize-space(@class), ' '), ' ")
           + QString::fromUtf16(name) + QStringLiteral(" ')");
}

QList<SearchEngine> buildEngines()
{
    QList<SearchEngine> engines;

    // The Baidu row sets only its names and address; builtInBaidu makes every generic function
    // below return an empty or false answer for it.
    SearchEngine baidu;
    baidu.id = QStringLiteral("baidu");
    baidu.caption = QStringLiteral("百度");
    baidu.baseAddress = QUrl(QStringLiteral("https://www.baidu.com"));
    baidu.builtInBaidu = true;
    engines.append(baidu);

    // Bing's answers are in an ordered list; ads and answer boxes are its
    // other items, with classes of their own.
    SearchEngine bing;
    bing.id = QStringLiteral("bing");
    bing.caption = QStringLiteral("必应");
    bing.baseAddress = QUrl(QStringLiteral("https://cn.bing.com"));
    bing.method = QByteArrayLiteral("GET");
    bing.path = QStringLiteral("/search");
    bing.queryKey = QStringLiteral("q");
    // Only list items of the results list that carry the b_algo class are blocks.
    bing.results.block =
        QStringLiteral("//ol[@id='b_results']/li[") + hasClass(u"b_algo") + QStringLiteral("]");
    bing.results.headingLink = QStringLiteral(".//h2//a[@href]");
    bing.results.linkAttribute = QStringLiteral("href");
    bing.results.targetParameter = QStringLiteral("u");
    // The destination is in the link's "u" parameter, written as "a1" followed by base64url.
    bing.results.targetCoding = TargetCoding::A1Base64Url;
    bing.blocked.finalPathHolds = {QStringLiteral("captcha"), QStringLiteral("challenge")};
    // A challenge or captcha form counts only on a page without the results list, so a result page
    // that happens to hold such a form is not taken for a check.
    bing.blocked.page =
        QStringLiteral("//form[contains(@id, 'challenge') or contains(@action, 'challenge')"
                       " or contains(@id, 'captcha') or contains(@action, 'captcha')]"
                       " and not(//ol[@id='b_results'])");
    engines.append(bing);

    // Sogou: plain results are "vrwrap" or "rb" blocks; its own specials
    // (news, video strips) are vrwrap blocks holding a "special-wrap".
    SearchEngine sogou;
    sogou.id = QStringLiteral("sogou");
    sogou.caption = QStringLiteral("搜狗");
    sogou.baseAddress = QUrl(QStringLiteral("https://www.sogou.com"));
    sogou.method = QByteArrayLiteral("GET");
    sogou.path = QStringLiteral("/web");
    sogou.queryKey = QStringLiteral("query");
    // A block is a div that is vrwrap without a special-wrap inside it, or any div of class rb.
    sogou.results.block = QStringLiteral("//div[(") + hasClass(u"vrwrap")
                          + QStringLiteral(" and not(.//div[") + hasClass(u"special-wrap")
                          + QStringLiteral("])) or ") + hasClass(u"rb") + QStringLiteral("]");
    sogou.results.headingLink = QStringLiteral(".//h3//a[@href]");
    sogou.results.linkAttribute = QStringLiteral("href");
    // descendant-or-self lets the block's own data-url count before any element inside it.
    sogou.results.targets = {QStringLiteral("(descendant-or-self::*[@data-url])[1]/@data-url")};
    sogou.blocked.finalPathStart = QStringLiteral("/antispider");
    engines.append(sogou);

    // 360 has written the destination on the heading link as data-mdurl, and
    // earlier as data-url.
    SearchEngine so360;
    so360.id = QStringLiteral("so360");
    so360.caption = QStringLiteral("360搜索");
    so360.baseAddress = QUrl(QStringLiteral("https://www.so.com"));
    so360.method = QByteArrayLiteral("GET");
    so360.path = QStringLiteral("/s");
    so360.queryKey = QStringLiteral("q");
    so360.results.block = QStringLiteral("//li[") + hasClass(u"res-list") + QStringLiteral("]");
    so360.results.headingLink = QStringLiteral(".//h3//a[@href]");
    so360.results.linkAttribute = QStringLiteral("href");
    // data-mdurl is tried first; data-url only when the first gives no web address.
    so360.results.targets = {QStringLiteral("(.//h3//a[@href])[1]/@data-mdurl"),
                             QStringLiteral("(.//h3//a[@href])[1]/@data-url")};
    so360.blocked.finalPathHolds = {QStringLiteral("captcha")};
    so360.blocked.finalHostHolds = {QStringLiteral("captcha")};
    so360.blocked.page = QStringLiteral("contains(string(//title), '安全验证')");
    engines.append(so360);

    // DuckDuckGo's page without JavaScript takes the query as a form; its ads
    // are web results too, marked "result--ad".
    SearchEngine duckduckgo;
    duckduckgo.id = QStringLiteral("duckduckgo");
    duckduckgo.caption = QStringLiteral("DuckDuckGo");
    duckduckgo.baseAddress = QUrl(QStringLiteral("https://html.duckduckgo.com"));
    // The keyword goes as a form body to "/html/", not in the query.
    duckduckgo.method = QByteArrayLiteral("POST");
    duckduckgo.path = QStringLiteral("/html/");
    duckduckgo.queryKey = QStringLiteral("q");
    duckduckgo.results.block = QStringLiteral("//div[@id='links']/div[") + hasClass(u"web-result")
                               + QStringLiteral(" and not(") + hasClass(u"result--ad")
                               + QStringLiteral(")]");
    duckduckgo.results.headingLink = QStringLiteral(".//h2//a[@href]");
    duckduckgo.results.linkAttribute = QStringLiteral("href");
    duckduckgo.results.targetParameter = QStringLiteral("uddg");
    // When a link has no uddg parameter, the heading link itself is taken as the destination.
    duckduckgo.results.linkIsTarget = true;
    duckduckgo.blocked.page = QStringLiteral("//form[@id='challenge-form']");
    engines.append(duckduckgo);

    return engines;
}

bool isWebUrl(const QUrl& url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https")
           && !url.host().isEmpty();
}

// The text as a destination address, when it is an http or https one. Read as
// leniently as a browser reads a link: pages write addresses unencoded.
QString webAddress(const QString& text)
{
    // QUrl's default tolerant parsing accepts unencoded characters; the result is written back
    // fully encoded.
    const QUrl url(text.trimmed());
    return isWebUrl(url) ? url.toString(QUrl::FullyEncoded) : QString();
}

QString targetOf(const ResultRules& rules, const HtmlDocument& page, HtmlNode block,
                 const QUrl& link)
{
    // Each XPath is tried in order; one that gives no http or https address falls through to the
    // next.
    for (const QString& xpath : rules.targets) {
        const QString target = webAddress(page.string(xpath, block));
        if (!target.isEmpty())
            return target;
    }
    if (!rules.targetParameter.isEmpty()) {
        const QUrlQuery query(link);
        // Once the parameter is present, its value alone decides: a bad value gives an empty
        // target without falling back to linkIsTarget.
        if (query.hasQueryItem(rules.targetParameter)) {
            QString value = query.queryItemValue(rules.targetParameter, QUrl::FullyDecoded);
            if (rules.targetCoding == TargetCoding::A1Base64Url) {
                if (!value.startsWith(u"a1"))
                    return QString();
                // Drops the "a1" mark and decodes the rest as base64url; any decoding error leaves
                // the target empty.
                const auto decoded = QByteArray::fromBase64Encoding(
                    value.mid(2).toLatin1(),
                    QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    return QString();
                value = QString::fromUtf8(*decoded);
            }
            return webAddress(value);
        }
    }
    return rules.linkIsTarget ? link.toString(QUrl::FullyEncoded) : QString();
}

bool holdsAny(const QString& text, const QStringList& parts)
{
    // Case-insensitive substring test; an empty list never matches.
    for (const QString& part : parts) {
        if (text.contains(part, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

} // namespace

const QList<SearchEngine>& SearchEngines()
{
    // Built on the first call (a function-local static, initialised once even across threads) and
    // kept for the rest of the process.
    static const QList<SearchEngine> engines = buildEngines();
    return engines;
}

const SearchEngine* FindSearchEngine(QStringView id)
{
    for (const SearchEngine& engine : SearchEngines()) {
        // Exact, case-sensitive comparison with the id.
        if (engine.id == id)
            return &engine;
    }
    return nullptr;
}

EngineRequest BuildEngineRequest(const SearchEngine& engine, const QString& keyword,
                                 const QString& domain, const QUrl& baseAddress)
{
    const QString trimmed = SearchKeyword(keyword);
    if (engine.builtInBaidu || trimmed.isEmpty())
        return EngineRequest();
    // For example, keyword "foo bar" on "example.com" with key "q" gives the field
    // "q=foo%20bar%20site%3Aexample.com".
    const QString value = domain.isEmpty() ? trimmed : trimmed + QStringLiteral(" site:") + domain;
    // Every byte outside the unreserved characters encoded, so nothing the user
    // typed ('&', '#', '+', '=') can change the request's structure.
    const QByteArray field = engine.queryKey.toUtf8() + '=' + QUrl::toPercentEncoding(value);

    QUrl url = baseAddress.isEmpty() ? engine.baseAddress : baseAddress;
    // Replaces any path the base address had with the engine's own.
    url.setPath(engine.path);
    EngineRequest request;
    request.method = engine.method;
    // Only an exact "POST" sends a body; any other method puts the field in the query.
    if (engine.method == "POST") {
        request.body = field;
        request.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    } else {
        // The field is already percent-encoded ASCII, so strict parsing keeps it exactly as built.
        url.setQuery(QString::fromLatin1(field), QUrl::StrictMode);
    }
    request.url = url;
    return request;
}

EngineResults ParseEngineResults(const SearchEngine& engine, const HtmlDocument& page,
                                 const QUrl& pageUrl)
{
    EngineResults results;
    if (engine.builtInBaidu)
        return results;
    const ResultRules& rules = engine.results;
    const QByteArray attribute = rules.linkAttribute.toUtf8();
    for (HtmlNode block : page.select(rules.block)) {
        const HtmlNode heading = page.first(rules.headingLink, block);
        if (!heading)
            continue;
        // attribute holds the UTF-8 name for the whole loop, so the pointer passed here stays
        // valid.
        const QString href = HtmlDocument::attribute(heading, attribute.constData()).trimmed();
        if (href.isEmpty())
            continue;
        // Relative links resolve against the page's address; javascript: and other non-web links
        // are then dropped.
        const QUrl link = pageUrl.resolved(QUrl(href));
        if (!isWebUrl(link))
            continue;
        EngineResult result;
        result.title = HtmlDocument::text(heading).simplified();
        result.link = link.toString(QUrl::FullyEncoded);
        result.target = targetOf(rules, page, block, link);
        results.append(result);
    }
    return results;
}

bool IsEngineBlocked(const SearchEngine& engine, const QUrl& requestedUrl, const QUrl& finalUrl,
                     int httpStatus, const HtmlDocument& page)
{
    if (engine.builtInBaidu)
        return false;
    // A 429 status is checked before any rule, so it blocks even an engine with no block rules.
    if (httpStatus == 429)
        return true;
    const BlockRules& rules = engine.blocked;
    // Without word of a redirect, the answer came from where it was asked.
    const QUrl& answeredBy = finalUrl.isEmpty() ? requestedUrl : finalUrl;
    const QString path = answeredBy.path();
    // Path and host are matched as substrings of the address that answered.
    if (holdsAny(path, rules.finalPathHolds) || holdsAny(answeredBy.host(), rules.finalHostHolds))
        return true;
    if (!rules.finalPathStart.isEmpty()
        && path.startsWith(rules.finalPathStart, Qt::CaseInsensitive))
        return true;
    // The page XPath runs last and only when set, since it costs a walk of the document.
    return !rules.page.isEmpty() && page.test(rules.page);
}

bool IsEngineBlocked(const SearchEngine& engine, const QUrl& requestedUrl, const QUrl& finalUrl,
                     int httpStatus, QByteArrayView body, const QByteArray& contentType)
{
    // Parses the body itself; ReadEngineAnswer instead shares one parsed document between the
    // check and the results.
    const HtmlDocument page(body, HtmlDocument::charsetOfContentType(contentType));
    return IsEngineBlocked(engine, requestedUrl, finalUrl, httpStatus, page);
}

EngineAnswer ReadEngineAnswer(const SearchEngine& engine, const QUrl& requestedUrl,
                              const QUrl& finalUrl, int httpStatus, const QByteArray& contentType,
                              QByteArrayView body)
{
    const HtmlDocument page(body, HtmlDocument::charsetOfContentType(contentType));
    EngineAnswer answer;
    answer.blocked = IsEngineBlocked(engine, requestedUrl, finalUrl, httpStatus, page);
    if (!answer.blocked)
        answer.results =
            ParseEngineResults(engine, page, finalUrl.isEmpty() ? requestedUrl : finalUrl);
    return answer;
}

} // namespace sarnivo
