#pragma once

#include "common/Keyword.h"
#include "engines/ListSource.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace sarnivo {

// How a source is searched: through the web search engines restricted to
// its domain, on the built-in magnet site, or on a site's own list pages.
enum class SourceKind { SiteSearch, MagnetSearch, ListSearch };

// One entry of the source group: its caption is also the key for kind and domain.
struct SearchSource
{
    QString caption;
    SourceKind kind;
    QString domain;  // site sources only
    ListRule list{}; // list sources only

    friend bool operator==(const SearchSource&, const SearchSource&) = default;
};

// The web search engine every site source goes through.
QString WebSearchHost();
// The magnet-link search site of the magnet source.
QString MagnetSiteHost();
// Where the web search engine sends a search it takes for a robot's.
QString VerificationHost();

// The caption of the only magnet source.
QString MagnetCaption();

// The twenty sources in the order the source group lists them.
const QList<SearchSource>& SourceCatalogue();

// True when the caption is exactly the magnet source's caption.
bool IsMagnetCaption(const QString& caption);

// Domain of the site source whose caption equals `caption` exactly, else empty.
QString SiteDomainOf(const QString& caption);

} // namespace sarnivo

Q_DECLARE_METATYPE(sarnivo::SearchSource)
