#include "engines/ListSource.h"

#include "common/Keyword.h"
#include "engines/HtmlDocument.h"
#include "engines/Libxml.h"

#include <algorithm>

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace sarnivo {

namespace {

const QString kKeywordMark = QStringLiteral("{k}");
const QString kPageMark = QStringLiteral("{p}");

// The keyword as one path segment or one query value: every byte but the
// unreserved ones encoded, so '/', '?', '#', '&', '=', '+' and '%' of the
// keyword are data wherever the template puts it.
QString encodedKeyword(const QString& keyword)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(keyword));
}

bool isAsciiHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Browsers drop tabs and line breaks anywhere in an address and blanks at
// its ends; pages wrap long magnet links.
QString cleanAddressText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            out.append(c);
    }
    return out.trimmed();
}

// A BitTorrent info hash as magnet sites print it: 40 hex digits or 32
// base32 characters.
bool isInfoHash(const QString& text)
{
    const auto all = [&text](auto accepts) {
        return std::all_of(text.begin(), text.end(), accepts);
    };
    if (text.size() == 40)
        return all([](QChar c) { return isAsciiHexDigit(c); });
    if (text.size() == 32)
        return all([](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'2' && c <= u'7');
        });
    return false;
}

// The row's address, absolute, or empty when it is none the program opens.
QString rowLink(const QString& text, const QUrl& base)
{
    const QString cleaned = cleanAddressText(text);
    if (cleaned.isEmpty())
        return QString();
    // Sites that print only the hash: the magnet link it stands for, not a
    // page of that name beside the list.
    if (isInfoHash(cleaned))
        return QStringLiteral("magnet:?xt=urn:btih:") + cleaned;
    const QUrl url(cleaned);
    if (!url.isValid())
        return QString();
    const QUrl resolved = base.resolved(url);
    const QString scheme = resolved.scheme();
    if (scheme == u"magnet")
        return cleaned; // as written: its parameters are the client's to read
    if ((scheme == u"http" || scheme == u"https") && !resolved.host().isEmpty())
        return resolved.toString(QUrl::FullyEncoded);
    return QString();
}

} // namespace

QList<QUrl> ListSourceBases(const ListRule& rule)
{
    QList<QUrl> bases;
    const auto add = [&bases](const QUrl& url) {
        if (url.isValid() && !url.isEmpty() && !bases.contains(url))
            bases.append(url);
    };
    add(rule.baseUrl);
    for (const QUrl& mirror : rule.mirrors)
        add(mirror);
    return bases;
}

QUrl ListSourceAddress(const ListRule& rule, const QUrl& baseUrl, const QString& keyword, int page)
{
    const QString trimmed = SearchKeyword(keyword);
    if (trimmed.isEmpty() || !baseUrl.isValid())
        return QUrl();
    const QString encoded = encodedKeyword(trimmed);
    const QString pageText = QString::number(qMax(page, 1));

    QString path = rule.pathTemplate;
    path.replace(kKeywordMark, encoded);
    path.replace(kPageMark, pageText);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');

    QString base = baseUrl.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (base.endsWith(u'/'))
        base.chop(1);
    return QUrl(base + path);
}

QList<ListRow> ParseListPage(const ListRule& rule, QByteArrayView pageBytes,
                             const QByteArray& contentType, const QUrl& pageUrl)
{
    QList<ListRow> rows;
    const HtmlDocument doc(pageBytes, HtmlDocument::charsetOfContentType(contentType));
    if (!doc.isValid() || rule.groupXPath.isEmpty())
        return rows;

    QUrl base = pageUrl;
    const QString baseHref = cleanAddressText(doc.string(QStringLiteral("(//base/@href)[1]")));
    if (!baseHref.isEmpty())
        base = pageUrl.resolved(QUrl(baseHref));

    const auto field = [&doc](const QString& xpath, HtmlNode group) {
        return xpath.isEmpty() ? QString() : doc.string(xpath, group).simplified();
    };
    for (const HtmlNode group : doc.select(rule.groupXPath)) {
        const QString link = rowLink(doc.string(rule.linkXPath, group), base);
        const QString title = field(rule.titleXPath, group);
        if (link.isEmpty() || title.isEmpty())
            continue; // a header row, an advert: nothing to open or nothing to show
        rows.append(
            ListRow{title, link, field(rule.sizeXPath, group), field(rule.dateXPath, group)});
    }
    return rows;
}

bool IsValidXPath(const QString& xpath)
{
    if (xpath.trimmed().isEmpty())
        return false;
    const XPathContext context = QuietXPathContext(nullptr);
    if (!context)
        return false;
    const QByteArray expression = xpath.toUtf8();
    xmlXPathCompExprPtr compiled = xmlXPathCtxtCompile(
        context.get(), reinterpret_cast<const xmlChar*>(expression.constData()));
    const bool valid = compiled != nullptr;
    if (compiled)
        xmlXPathFreeCompExpr(compiled);
    return valid;
}

} // namespace sarnivo
