// A page body through both parsers into the results table, end to end: the
// table must hold exactly what the extraction alone finds on that body.
#include "FuzzInput.h"

#include "extract/ResultParsers.h"
#include "results/ResultsTable.h"

namespace {

using namespace sarnivo;

using Parser = int (*)(ResultsTable&, const BodyTextReader&, const PendingEventsHook&);
using Extractor = PageResults (*)(const QString&);

void check(Parser parse, Extractor extract, const QString& body, int minReads = 2)
{
    ResultsTable table;
    int reads = 0;
    const int appended = parse(table, [&] { ++reads; return body; }, {});
    const PageResults expected = extract(body);

    if (reads < minReads || reads > 2)
        fuzz::Fail("a parse must read the body once per pass");
    if (appended != expected.titles.size() || table.RowCount() != appended + 1)
        fuzz::Fail("row count differs from the titles found");
    for (int k = 1; k <= appended; ++k) {
        if (table.CellText(ResultsTable::kTitleColumn, k) != expected.titles.at(k - 1))
            fuzz::Fail("title row differs from the extracted title");
        const QString link = k <= expected.links.size() ? expected.links.at(k - 1) : QString();
        if (table.GetResultLink(k) != link)
            fuzz::Fail("link row differs from the extracted link");
    }
    if (table.CurrentRow() < 0 || table.CurrentRow() >= table.RowCount())
        fuzz::Fail("current row outside the table");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString body = QString::fromUtf8(fuzz::Bytes(data, size));
    check(ParseSiteResults, ExtractSiteResults, body);
    check(ParseMagnetResults, ExtractMagnetResults, body);
    // Rows from data-tools attributes come from one read of the page.
    check(ParseSitePage, ExtractSitePage, body, 1);
    return 0;
}
