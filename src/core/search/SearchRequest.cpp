#include "SearchRequest.h"

#include <QUrlQuery>

namespace sarnivo {

namespace {

// The keyword as it enters the address: UTF-8 with every byte outside the
// unreserved characters percent-encoded, so that neither the query's '&',
// '+' and '=' nor a path's '/' in it can change the request's structure.
QString encodedKeyword(const QString& keyword)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(keyword));
}

QUrl siteSearchAddress(const QString& keyword, const QString& domain)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(WebSearchHost());
    url.setPath(QStringLiteral("/s"));
    // The engine reads "+site:" inside the word as its site restriction.
    QUrlQuery query;
    query.addQueryItem(QStringLiteral("word"),
                       encodedKeyword(keyword) + QStringLiteral("+site:") + domain);
    query.addQueryItem(QStringLiteral("rn"), QStringLiteral("100"));
    query.addQueryItem(QStringLiteral("lm"), QStringLiteral("0"));
    query.addQueryItem(QStringLiteral("ct"), QStringLiteral("0"));
    url.setQuery(query);
    return url;
}

QUrl magnetSearchAddress(const QString& keyword)
{
    QUrl url;
    url.setScheme(QStringLiteral("http"));
    url.setHost(MagnetSiteHost());
    // Already encoded: the keyword is one path segment whatever it holds.
    url.setPath(QStringLiteral("/list/") + encodedKeyword(keyword) + QStringLiteral("/1"),
                QUrl::StrictMode);
    return url;
}

} // namespace

QUrl SearchAddress(const SearchRequest& request)
{
    const QString keyword = SearchKeyword(request.keyword);
    if (keyword.isEmpty())
        return QUrl();
    if (request.source.kind == SourceKind::ListSearch)
        return ListSourceAddress(request.source.list, request.source.list.baseUrl, keyword);
    return request.source.kind == SourceKind::MagnetSearch
               ? magnetSearchAddress(keyword)
               : siteSearchAddress(keyword, request.source.domain);
}

} // namespace sarnivo
