#include "ParsePage.h"

#include "extract/PageText.h"
#include "extract/ResultParsers.h"

namespace sarnivo {

SearchResults ParsePage(SourceKind kind, const LoadedPage& page)
{
    const QString body = PageBodyText(page.body, page.contentType);
    const PageResults found = kind == SourceKind::MagnetSearch ? ExtractMagnetResults(body)
                                                               : ExtractSitePage(body);
    // Titles and links pair by their order on the page.
    SearchResults rows;
    rows.reserve(found.titles.size());
    for (qsizetype i = 0; i < found.titles.size(); ++i)
        rows.append({found.titles.at(i), found.links.value(i)});
    return rows;
}

} // namespace sarnivo
