#pragma once

// The built-in rules of the two sites read with patterns, for the tests of
// the pattern readers: Baidu's result pages and the magnet site's lists.

#include "engines/Engine.h"
#include "engines/EngineSettings.h"
#include "sources/SourcesFile.h"

namespace sarnivo::test {

inline Engine BaiduEngine()
{
    return FindEngine(BuiltInEngines(), u"baidu");
}

// The built-in list source, 电影磁力下载.
inline Engine MagnetSite()
{
    for (const SearchSource& source : BuiltInSources()) {
        if (source.kind == SourceKind::ListSearch)
            return Engine(source.list);
    }
    return Engine();
}

inline const PatternRule& BaiduPatterns()
{
    static const PatternRule rule = BaiduEngine().rules().results.pattern;
    return rule;
}

inline const PatternRule& MagnetPatterns()
{
    static const PatternRule rule = MagnetSite().rules().results.pattern;
    return rule;
}

// The rows of a saved page read as the search reads an answer of that site.
inline SearchResults RowsOf(const Engine& site, const QByteArray& body)
{
    LoadedPage page;
    page.requestedUrl = site.baseAddress();
    page.finalUrl = page.requestedUrl;
    page.httpStatus = 200;
    page.body = body;
    return site.read(page).rows;
}

} // namespace sarnivo::test
