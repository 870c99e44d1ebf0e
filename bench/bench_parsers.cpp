// Speed of the pattern searches and of the whole parse. Bytes per second
// count the page's bytes as loaded (the body source's bytes for the bare
// pattern searches, which is what the engine scans).
#include "GeneratedPages.h"

#include "engines/Engine.h"
#include "engines/EngineSettings.h"
#include "extract/BodySource.h"
#include "extract/Charset.h"
#include "extract/RegexMatches.h"
#include "extract/ResultParsers.h"
#include "sources/SourcesFile.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

using namespace sarnivo;

namespace {

// 16,777,216 bytes, the size of every generated page except the hostile ones.
constexpr qsizetype kLargePage = 16 * 1024 * 1024;

// Holds the raw bytes for whole-parse runs and the UTF-8 body source for bare pattern searches.
struct Page
{
    std::string name;
    QByteArray bytes;
    QByteArray body; // the body source, UTF-8
};

// Builds the body source once here, so charset conversion and body extraction stay outside the
// timed loops.
Page makePage(std::string name, QByteArray bytes)
{
    const Utf8Page text = PageUtf8(bytes);
    QByteArray body = BodySource(text.text).toByteArray();
    return {std::move(name), std::move(bytes), std::move(body)};
}

void searchPatterns(benchmark::State& state, const Page& page, const QString& pattern,
                    RegexOptions options)
{
    // Keeps only the last iteration's count, reported as the "matches" counter.
    qsizetype matches = 0;
    for (auto _ : state) {
        const QList<RegexMatch> found = RegexMatches(page.body, pattern, options);
        matches = found.size();
        // DoNotOptimize keeps the match list from being dropped as unused.
        benchmark::DoNotOptimize(found.constData());
    }
    // Counts the body source's bytes, the text the patterns scan, not the loaded page's bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * page.body.size());
    state.counters["matches"] = double(matches);
}

// The two sites read with patterns: Baidu, and the magnet list source.
Engine baidu()
{
    return FindEngine(BuiltInEngines(), u"baidu");
}

// Returns the first built-in source of kind ListSearch, or a default Engine when there is none.
Engine magnetSite()
{
    for (const SearchSource& source : BuiltInSources()) {
        if (source.kind == SourceKind::ListSearch)
            return Engine(source.list);
    }
    return Engine();
}

// The read as the window and the command-line tool run it: loaded page in,
// rows out.
void parsePage(benchmark::State& state, const Page& page, const Engine& site)
{
    // Built once outside the loop, with status 200 and no redirect, so only site.read is timed.
    LoadedPage loaded;
    loaded.requestedUrl = site.baseAddress();
    loaded.finalUrl = loaded.requestedUrl;
    loaded.httpStatus = 200;
    loaded.body = page.bytes;
    qsizetype rows = 0;
    for (auto _ : state) {
        const SearchResults found = site.read(loaded).rows;
        rows = found.size();
        benchmark::DoNotOptimize(found.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * page.bytes.size());
    state.counters["rows"] = double(rows);
}

void registerAll()
{
    // These are static because each benchmark holds a std::cref to its page. The pages must
    // outlive RunSpecifiedBenchmarks, and each is generated only once.
    static const Page search2022 = makePage("2022", bench::SearchPage2022());
    static const Page search16 = makePage("16MiB", bench::LargeSearchPage(kLargePage));
    static const Page classic16 =
        makePage("classic-16MiB", bench::LargeClassicSearchPage(kLargePage));
    static const Page abstracts16 =
        makePage("classic-abstracts-16MiB", bench::LargeClassicSearchPage(kLargePage, 200));
    static const Page dense16 = makePage("dense-titles-16MiB", bench::DenseTitlesPage(kLargePage));
    static const Page magnet16 = makePage("magnet-16MiB", bench::LargeMagnetPage(kLargePage));
    static const Page hostileSite = makePage("hostile-5MB", bench::HostileSearchPage());
    // Both hostile pages share a name, but their full benchmark names still differ through the
    // pattern or parser prefix.
    static const Page hostileMagnet = makePage("hostile-5MB", bench::HostileMagnetPage());

    struct Pattern
    {
        std::string name;
        QString pattern;
        RegexOptions options;
        std::vector<const Page*> pages;
    };
    // Each pattern runs on its own site's pages and on the 2022 page. Only the title patterns are
    // given a hostile page.
    const Pattern patterns[] = {
        {"site-title",
         baidu().rules().results.pattern.title,
         RegexOption::DotAll,
         {&search2022, &search16, &classic16, &hostileSite}},
        {"site-link",
         baidu().rules().results.pattern.link,
         RegexOption::Caseless,
         {&search2022, &search16, &classic16}},
        {"magnet-title",
         magnetSite().rules().results.pattern.title,
         RegexOption::DotAll,
         {&search2022, &magnet16, &hostileMagnet}},
        {"magnet-link",
         magnetSite().rules().results.pattern.link,
         RegexOption::Caseless,
         {&search2022, &magnet16}},
    };
    for (const Pattern& p : patterns) {
        for (const Page* page : p.pages) {
            // Yields names such as "RegexMatches/site-title/2022".
            benchmark::RegisterBenchmark(("RegexMatches/" + p.name + "/" + page->name).c_str(),
                                         searchPatterns, std::cref(*page), p.pattern, p.options)
                ->Unit(benchmark::kMillisecond);
        }
    }

    struct Parser
    {
        std::string name;
        Engine site;
        std::vector<const Page*> pages;
    };
    // Only the site parser gets the abstracts and dense-titles pages.
    const Parser parsers[] = {
        {"ParsePage/site",
         baidu(),
         {&search2022, &search16, &classic16, &abstracts16, &dense16, &hostileSite}},
        {"ParsePage/magnet", magnetSite(), {&search2022, &magnet16, &hostileMagnet}},
    };
    for (const Parser& p : parsers) {
        for (const Page* page : p.pages) {
            benchmark::RegisterBenchmark((p.name + "/" + page->name).c_str(), parsePage,
                                         std::cref(*page), p.site)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    // Initialize has consumed the benchmark flags, so anything left over ends the program with 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    // registerAll generates every page, so a --benchmark_filter run still pays for building all of
    // them.
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
