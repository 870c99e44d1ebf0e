#pragma once

#include "common/Keyword.h"

#include <QList>
#include <QMetaType>
#include <QString>

namespace sarnivo {

enum class SourceKind { SiteSearch, MagnetSearch };

// One entry of the source group: its caption is also the key for kind and domain.
struct SearchSource
{
    QString caption;
    SourceKind kind;
    QString domain; // empty for the magnet source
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

// Address text of a site search: two lines, each ended by CR LF.
QString SiteSearchAddress(const QString& keyword, const QString& domain);

// Address text of a magnet search: one line ended by CR LF.
QString MagnetSearchAddress(const QString& keyword);

// The keyword as it enters an address: UTF-8, every byte outside the URL's
// unreserved characters percent-encoded, so no character of it can change
// the request's structure.
QString EncodeAddressKeyword(const QString& keyword);

} // namespace sarnivo

Q_DECLARE_METATYPE(sarnivo::SearchSource)
