#pragma once

#include "search/SourceCatalogue.h"

#include <QMetaType>
#include <QString>
#include <QUrl>

namespace sarnivo {

// What the user asked for: a source and a keyword as typed. The search gives
// each request it starts an id, so that a page that arrives for an older one
// is known for what it is.
struct SearchRequest
{
    SearchSource source;
    QString keyword;
    quint64 id = 0;
};

// The address a request loads: the web search engine's page of the keyword
// restricted to the source's domain, or the magnet site's list page of the
// keyword, or a list source's search page at its own address (not a
// mirror). The keyword is trimmed first (SearchKeyword); a blank one gives
// an empty URL.
QUrl SearchAddress(const SearchRequest& request);

} // namespace sarnivo

Q_DECLARE_METATYPE(sarnivo::SearchRequest)
