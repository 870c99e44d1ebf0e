// Any page through each built-in engine's rules, and a list site's, as a
// search reads it (Engine::read). Whatever the page holds, the answer is
// one the window can show: rows only in an answer of rows, each with a
// title of at most kMaxFieldChars, a link that is an http or https address
// (or a magnet link), a destination that is one or nothing; a failure says
// why; a budget cut gives its reason; and reading the page again, with a
// sink this time, gives the same rows.
// Input: a byte choosing the rules, a byte choosing the budget and the
// Content-Type, then the page.
#include "FuzzInput.h"

#include "engines/Engine.h"
#include "sources/SourcesFile.h"

using namespace Qt::StringLiterals;

namespace {

using namespace sarnivo;

// The built-in engines, the built-in list site, and a list site of XPath
// rules such as users write.
const QList<Engine>& sites()
{
    static const QList<Engine> all = [] {
        QList<Engine> sites = BuiltInEngines();
        for (const SearchSource& source : BuiltInSources()) {
            if (source.kind == SourceKind::ListSearch)
                sites.append(Engine(source.list));
        }
        EngineRules list;
        list.caption = u"列表"_s;
        list.baseAddress = QUrl(u"https://list.example"_s);
        list.request.path = u"/s/{k}"_s;
        list.results.xpath.group = u"//table//tr[td]"_s;
        list.results.xpath.title = u"./td[1]//a"_s;
        list.results.xpath.link = u"(./td//a[starts-with(@href, 'magnet:')])[1]/@href"_s;
        list.results.xpath.size = u"./td[3]"_s;
        list.results.xpath.date = u"normalize-space(./td[4])"_s;
        sites.append(Engine(list));
        return sites;
    }();
    return all;
}

// An address as the XPath rules make them: valid, http or https, a host,
// written fully encoded.
bool isWebAddress(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https")
           && !url.host().isEmpty() && url.toString(QUrl::FullyEncoded) == text;
}

// An address as a pattern rule takes it from the page: by its scheme.
bool isWebText(const QString& text)
{
    return text.startsWith(u"http://", Qt::CaseInsensitive)
           || text.startsWith(u"https://", Qt::CaseInsensitive);
}

void checkRow(const SearchResult& row, bool xpath)
{
    if (row.title.size() > kMaxFieldChars || row.size.size() > kMaxFieldChars
        || row.date.size() > kMaxFieldChars)
        fuzz::Fail("a row's title, size or date over the limit");
    const bool magnet = row.link.startsWith(u"magnet:", Qt::CaseInsensitive);
    if (xpath) {
        if (row.title.isEmpty() || row.link.isEmpty())
            fuzz::Fail("an XPath row without a title or a link");
        if (row.title != row.title.simplified())
            fuzz::Fail("an XPath row's title not simplified");
        if (!magnet && !isWebAddress(row.link))
            fuzz::Fail("an XPath row's link is neither a web address nor a magnet link");
        if (!row.target.isEmpty() && !isWebAddress(row.target))
            fuzz::Fail("an XPath row's destination is no web address");
        return;
    }
    if (!row.link.isEmpty() && !magnet && !isWebText(row.link))
        fuzz::Fail("a row's link is neither a web address nor a magnet link");
    if (!row.target.isEmpty() && !isWebText(row.target))
        fuzz::Fail("a row's destination is no web address");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const Engine& site = sites().at(data[0] % sites().size());
    ParseBudget budget;
    switch (data[1] % 4) {
    case 1:
        budget.items = 40; // a page cut short
        break;
    case 2:
        budget.xpathOperations = 2'000; // queries that run out
        break;
    case 3:
        budget.attributesPerTag = 2;
        break;
    default:
        break;
    }
    static const QByteArray contentTypes[] = {"text/html; charset=utf-8", "text/html; charset=gbk",
                                              "text/html", ""};
    LoadedPage page;
    page.requestedUrl = site.baseAddress().resolved(QUrl(u"/s?q=k"_s));
    page.finalUrl = page.requestedUrl;
    page.httpStatus = 200;
    page.contentType = contentTypes[(data[1] / 4) % 4];
    page.body = fuzz::Bytes(data + 2, size - 2);

    const bool xpath = site.rules().results.kind == ResultRule::Kind::XPath;
    const EngineAnswer answer = site.read(page, {}, budget);
    switch (answer.kind) {
    case EngineAnswer::Kind::Rows:
        if (answer.rows.size() != answer.rowCount)
            fuzz::Fail("rows counted that are not in the answer");
        for (const SearchResult& row : answer.rows)
            checkRow(row, xpath);
        if (!answer.reason.isEmpty()
            && !(answer.reason.startsWith(site.caption() + u"："_s) && !answer.rows.isEmpty()))
            fuzz::Fail("a reason beside rows that is no budget's");
        break;
    case EngineAnswer::Kind::Blocked:
        if (!answer.rows.isEmpty() || answer.blockedAddress != page.requestedUrl)
            fuzz::Fail("a block with rows or without the address asked for");
        break;
    case EngineAnswer::Kind::NotUnderstood:
    case EngineAnswer::Kind::Failed:
        if (!answer.rows.isEmpty() || answer.reason.isEmpty())
            fuzz::Fail("a failure with rows or without a reason");
        break;
    }

    // The same page again, the rows handed over one by one.
    SearchResults sunk;
    const EngineAnswer again = site.read(
        page, [&sunk](SearchResult&& row) { sunk.append(std::move(row)); }, budget);
    if (again.kind != answer.kind || again.reason != answer.reason || sunk != answer.rows
        || !again.rows.isEmpty())
        fuzz::Fail("a second read of the page differs");
    return 0;
}
