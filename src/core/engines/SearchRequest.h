#pragma once

#include "engines/EngineRules.h"

#include <QMetaType>
#include <QString>

namespace sarnivo {

// How a source is searched: through the web search engines restricted to
// its domain, or on a site's own list pages.
enum class SourceKind { SiteSearch, ListSearch };

// One entry of the source group: its caption is also its key.
struct SearchSource
{
    QString caption;
    SourceKind kind = SourceKind::SiteSearch;
    QString domain;     // site sources only
    EngineRules list{}; // list sources only: the rules of the list site

    friend bool operator==(const SearchSource&, const SearchSource&) = default;
};

// What the user asked for: a source and a keyword as typed. The search gives
// each request it starts an id, so that a page that arrives for an older one
// is known for what it is.
struct SearchRequest
{
    SearchSource source;
    QString keyword;
    quint64 id = 0;
    int page = 1; // from 1
};

} // namespace sarnivo

Q_DECLARE_METATYPE(sarnivo::SearchSource)
Q_DECLARE_METATYPE(sarnivo::SearchRequest)
