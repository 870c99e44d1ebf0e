// Speed of the pattern searches and of the whole parse. Bytes per second
// count the page's bytes as loaded (the body text's UTF-8 size for the bare
// pattern searches, which is what the engine scans).
#include "GeneratedPages.h"

#include "extract/PageText.h"
#include "extract/ResultParsers.h"
#include "extract/StringHelper.h"
#include "results/ResultsTable.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <functional>
#include <string>

using namespace sarnivo;

namespace {

constexpr qsizetype kLargePage = 16 * 1024 * 1024;

struct Page
{
    std::string name;
    QByteArray bytes;
    QString body;
};

Page makePage(std::string name, QByteArray bytes)
{
    QString body = PageBodyText(bytes);
    return {std::move(name), std::move(bytes), std::move(body)};
}

void searchPatterns(benchmark::State& state, const Page& page, const QString& pattern,
                    TRegExOptions options)
{
    const qsizetype scanned = page.body.toUtf8().size();
    qsizetype matches = 0;
    for (auto _ : state) {
        const QStringList found = GetRegexMatches(page.body, pattern, options);
        matches = found.size();
        benchmark::DoNotOptimize(found.constData());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * scanned);
    state.counters["matches"] = double(matches);
}

using Parse = std::function<int(ResultsTable&, const BodyTextReader&)>;

// The parse as the window runs it, over body text already read.
void parseBody(benchmark::State& state, const Page& page, const Parse& parse)
{
    ResultsTable table;
    int titles = 0;
    for (auto _ : state)
        titles = parse(table, [&page] { return page.body; });
    state.SetBytesProcessed(int64_t(state.iterations()) * page.bytes.size());
    state.counters["titles"] = titles;
}

// The parse as the command-line tool runs it: the page decoded once, then
// parsed.
void decodeAndParse(benchmark::State& state, const Page& page, const Parse& parse)
{
    ResultsTable table;
    int titles = 0;
    for (auto _ : state) {
        const QString body = PageBodyText(page.bytes);
        titles = parse(table, [&body] { return body; });
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * page.bytes.size());
    state.counters["titles"] = titles;
}

int parseSite(ResultsTable& table, const BodyTextReader& read)
{
    return ParseSiteResults(table, read);
}

// The window's parse of a web search page: rows from the data-tools
// attributes when the page allows it, else the two passes.
int parseSitePage(ResultsTable& table, const BodyTextReader& read)
{
    return ParseSitePage(table, read);
}

int parseMagnet(ResultsTable& table, const BodyTextReader& read)
{
    return ParseMagnetResults(table, read);
}

void registerAll()
{
    static const Page search2022 = makePage("2022", bench::SearchPage2022());
    static const Page search16 = makePage("16MiB", bench::LargeSearchPage(kLargePage));
    static const Page magnet16 = makePage("magnet-16MiB", bench::LargeMagnetPage(kLargePage));
    static const Page hostileSite = makePage("hostile-5MB", bench::HostileSearchPage());
    static const Page hostileMagnet = makePage("hostile-5MB", bench::HostileMagnetPage());

    struct Pattern
    {
        std::string name;
        QString pattern;
        TRegExOptions options;
        std::vector<const Page*> pages;
    };
    const Pattern patterns[] = {
        {"site-title", SiteTitlePattern(), roSingleLine, {&search2022, &search16, &hostileSite}},
        {"site-link", SiteLinkPattern(), roIgnoreCase, {&search2022, &search16}},
        {"magnet-title", MagnetTitlePattern(), roSingleLine,
         {&search2022, &magnet16, &hostileMagnet}},
        {"magnet-link", MagnetLinkPattern(), roIgnoreCase, {&search2022, &magnet16}},
    };
    for (const Pattern& p : patterns) {
        for (const Page* page : p.pages) {
            benchmark::RegisterBenchmark(("GetRegexMatches/" + p.name + "/" + page->name).c_str(),
                                         searchPatterns, std::cref(*page), p.pattern, p.options)
                ->Unit(benchmark::kMillisecond);
        }
    }

    struct Parser
    {
        std::string name;
        Parse parse;
        std::vector<const Page*> pages;
    };
    const Parser parsers[] = {
        {"ParseSiteResults", parseSite, {&search2022, &search16, &hostileSite}},
        {"ParseSitePage", parseSitePage, {&search2022, &search16, &hostileSite}},
        {"ParseMagnetResults", parseMagnet, {&search2022, &magnet16, &hostileMagnet}},
    };
    for (const Parser& p : parsers) {
        for (const Page* page : p.pages) {
            benchmark::RegisterBenchmark((p.name + "/" + page->name).c_str(), parseBody,
                                         std::cref(*page), p.parse)
                ->Unit(benchmark::kMillisecond);
            benchmark::RegisterBenchmark((p.name + "/" + page->name + "/with-decoding").c_str(),
                                         decodeAndParse, std::cref(*page), p.parse)
                ->Unit(benchmark::kMillisecond);
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
