#include "ParsePage.h"

#include "extract/BodySource.h"
#include "extract/Charset.h"
#include "extract/ResultParsers.h"

namespace sarnivo {

SearchResults ParsePage(SourceKind kind, const LoadedPage& page)
{
    SearchResults rows;
    ParsePage(kind, page, [&rows](SearchResult&& row) { rows.append(std::move(row)); });
    return rows;
}

void ParsePage(SourceKind kind, const LoadedPage& page, const RowSink& sink)
{
    // One decoding: a valid UTF-8 page is read in place, any other is
    // converted once; the rows copy out only their own fields.
    const Utf8Page text = PageUtf8(page.body, page.contentType);
    const QByteArrayView body = BodySource(text.text);
    if (kind == SourceKind::MagnetSearch)
        MagnetRowsTo(body, sink);
    else
        SiteRowsTo(body, sink);
}

} // namespace sarnivo
