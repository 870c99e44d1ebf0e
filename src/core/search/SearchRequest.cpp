#include "SearchRequest.h"

#include "search/PageLoader.h"

namespace sarnivo {

QUrl SearchAddress(const SearchRequest& request)
{
    const QString keyword = SearchKeyword(request.keyword);
    if (keyword.isEmpty())
        return QUrl();
    const QString text = request.source.kind == SourceKind::MagnetSearch
                             ? MagnetSearchAddress(keyword)
                             : SiteSearchAddress(keyword, request.source.domain);
    return PageLoader::RequestUrl(text);
}

} // namespace sarnivo
