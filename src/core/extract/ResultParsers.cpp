#include "ResultParsers.h"

#include "extract/ContainerTargets.h"
#include "extract/DataToolsRows.h"
#include "extract/HtmlText.h"
#include "extract/RegexMatches.h"

#include <QVarLengthArray>

#include <string_view>
#include <utility>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

// Titles may span lines; links are matched in any letter case. The four
// patterns are ASCII and their matches begin and end at ASCII text, so they
// run over the UTF-8 page byte by byte.
constexpr RegexOptions kTitleOptions = RegexOption::DotAll | RegexOption::ByteWise;
constexpr RegexOptions kLinkOptions = RegexOption::Caseless | RegexOption::ByteWise;

// The web search engine's host, whose result links the site pages carry.
constexpr QByteArrayView kWebSearchHost = "www.baidu.com";

// Removed from a site title in this order, each at its first occurrence.
constexpr QByteArrayView kThreeDots = "...";
constexpr QByteArrayView kSiteTitleRemovals[] = {
    "data-tools='{\"title\":\"",
    "\",\"url",
    kThreeDots,
};

// A site title ends before each of these, tried in this order: the names
// the download sites append to their page titles.
constexpr QByteArrayView kSiteTitleCutMarkers[] = {
    "_",          "(关注",
    "\u2013华为", // en dash, not a hyphen
    "一木禾",     "免费下载", " - 免费高速下载", " - 城通网盘",
};

constexpr QByteArrayView kHrefPrefix = "href=\"";
constexpr QByteArrayView kAnchorEnd = "</a>";
constexpr QByteArrayView kMagnetLinkCaption = "磁力链接";

template <typename Text, typename Part>
void removeFirst(Text& text, const Part& part)
{
    const qsizetype at = text.indexOf(part);
    if (at >= 0)
        text.remove(at, part.size());
}

template <typename Text>
void cutAtMarkers(Text& text)
{
    for (QByteArrayView marker : kSiteTitleCutMarkers) {
        qsizetype at;
        if constexpr (std::is_same_v<Text, QString>)
            at = text.indexOf(QString::fromUtf8(marker));
        else
            at = text.indexOf(marker);
        if (at >= 0)
            text.truncate(at);
    }
}

// Pages repeat titles, a list of them over and over at times; rows share
// one copy of a title seen among the last few.
class SharedTitles
{
public:
    QString take(QString title)
    {
        const size_t hash = qHash(title);
        for (int i = 0; i < kRemembered; ++i) {
            if (m_hashes[i] == hash && m_recent[i] == title)
                return m_recent[i];
        }
        m_recent[m_next] = title;
        m_hashes[m_next] = hash;
        m_next = (m_next + 1) % kRemembered;
        return title;
    }

private:
    static constexpr int kRemembered = 16;
    QString m_recent[kRemembered];
    size_t m_hashes[kRemembered] = {};
    int m_next = 0;
};

// The matches of `pattern` as views into `body`, handed to `use` one by one.
template <typename Use>
void forEachMatch(QByteArrayView body, const QString& pattern, RegexOptions options, Use use)
{
    ForEachRegexMatch(body, pattern, options, [&](RegexMatch match) {
        use(match.begin, body.sliced(match.begin, match.size()));
    });
}

QString siteTitleOfBytes(QByteArrayView match)
{
    // Markers and removals are whole characters, so the cleaning works on
    // the UTF-8 text as it would on the decoded one; a title is short, so
    // it is cleaned on the stack, and only the row's string is allocated.
    QVarLengthArray<char, 256> title(match.begin(), match.end());
    const auto find = [&title](QByteArrayView part) {
        return std::string_view(title.data(), size_t(title.size()))
            .find(std::string_view(part.data(), size_t(part.size())));
    };
    for (QByteArrayView removal : kSiteTitleRemovals) {
        if (const size_t at = find(removal); at != std::string_view::npos)
            title.erase(title.begin() + at, title.begin() + at + removal.size());
    }
    for (QByteArrayView marker : kSiteTitleCutMarkers) {
        if (const size_t at = find(marker); at != std::string_view::npos)
            title.resize(qsizetype(at));
    }
    return QString::fromUtf8(title.data(), title.size());
}

QString siteLinkOfBytes(QByteArrayView match)
{
    // The pattern lets no second href=" into a match: only a leading one goes.
    if (match.startsWith(kHrefPrefix))
        match = match.sliced(kHrefPrefix.size());
    return QString::fromUtf8(match);
}

// The title text of a magnet title match; nothing when it is no title.
QByteArrayView magnetTitleOfBytes(QByteArrayView match)
{
    const qsizetype tagEnd = match.indexOf('>');
    const qsizetype anchorEnd = match.indexOf(kAnchorEnd);
    const qsizetype length = anchorEnd - tagEnd - 1;
    if (tagEnd < 0 || anchorEnd < 0 || length <= 0)
        return QByteArrayView("", 0);
    return match.sliced(tagEnd + 1, length);
}

} // namespace

QString SiteTitlePattern()
{
    return u"data-tools(.*?)url"_s;
}

QString SiteLinkPattern()
{
    QString host = QString::fromLatin1(kWebSearchHost);
    host.replace(QLatin1Char('.'), QLatin1String("\\."));
    // "A-z", not "A-Z": the class also takes "[\]^_`", and with them the
    // "_" that the engine's link tokens carry.
    return u"href=\"http:\\/\\/"_s + host + u"\\/link\\?url=[-0-9a-zA-z]+"_s;
}

QString MagnetTitlePattern()
{
    return u"<a class=\"title\"(.*?)</a>"_s;
}

QString MagnetLinkPattern()
{
    // btih names a torrent by its first version's hash, btmh by the second's.
    return u"magnet:\\?xt=urn:bt(?:ih|mh):\\w+"_s;
}

QString SiteTitleOf(const QString& match)
{
    return siteTitleOfBytes(match.toUtf8());
}

QString SiteLinkOf(const QString& match)
{
    QString link = match;
    removeFirst(link, QLatin1String(kHrefPrefix.data(), kHrefPrefix.size()));
    return link;
}

QString MagnetTitleOf(const QString& match)
{
    const qsizetype tagEnd = match.indexOf(QLatin1Char('>'));
    const qsizetype anchorEnd = match.indexOf(QLatin1String("</a>"));
    const qsizetype length = anchorEnd - tagEnd - 1;
    if (tagEnd < 0 || anchorEnd < 0 || length <= 0)
        return QString();
    return match.mid(tagEnd + 1, length);
}

bool IsSkippedMagnetTitle(const QString& title)
{
    return title == QString::fromUtf8(kMagnetLinkCaption);
}

QString SiteTitleOfField(const QString& field)
{
    // Plain text first, so that markup and references cannot hide a marker.
    QString title = PlainText(field);
    removeFirst(title, QLatin1String(kThreeDots.data(), kThreeDots.size()));
    cutAtMarkers(title);
    return title.trimmed();
}

namespace {

// Where a match lies in the page, without a string of its own until its row
// is made: a page of hundreds of thousands of titles then holds them once.
struct Span
{
    qsizetype at = 0;
    qsizetype size = 0;

    QByteArrayView in(QByteArrayView body) const { return body.sliced(at, size); }
};

SearchResults collected(void (*rowsTo)(QByteArrayView, const RowSink&), QByteArrayView body)
{
    SearchResults rows;
    rowsTo(body, [&rows](SearchResult&& row) { rows.append(std::move(row)); });
    return rows;
}

} // namespace

void SitePatternRowsTo(QByteArrayView body, const RowSink& sink)
{
    QList<Span> titleMatches;
    forEachMatch(body, SiteTitlePattern(), kTitleOptions, [&](qsizetype at, QByteArrayView match) {
        titleMatches.append({at, match.size()});
    });
    // Titles and links pair by their order on the page; links past the
    // last title have no row.
    QList<Span> linkMatches;
    forEachMatch(body, SiteLinkPattern(), kLinkOptions, [&](qsizetype at, QByteArrayView match) {
        if (linkMatches.size() < titleMatches.size())
            linkMatches.append({at, match.size()});
    });
    SharedTitles titles;
    ContainerTargets targets(body);
    for (qsizetype i = 0; i < titleMatches.size(); ++i) {
        const Span title = titleMatches.at(i);
        sink({titles.take(siteTitleOfBytes(title.in(body))),
              i < linkMatches.size() ? siteLinkOfBytes(linkMatches.at(i).in(body)) : QString(),
              targets.next(title.at)});
    }
}

SearchResults SitePatternRows(QByteArrayView body)
{
    return collected(SitePatternRowsTo, body);
}

void SiteRowsTo(QByteArrayView body, const RowSink& sink)
{
    std::optional<QList<DataToolsResult>> results = ReadDataToolsResults(body);
    if (!results) {
        SitePatternRowsTo(body, sink);
        return;
    }
    SharedTitles titles;
    ContainerTargets targets(body);
    for (DataToolsResult& result : *results)
        sink({titles.take(SiteTitleOfField(result.title)), std::move(result.url),
              targets.next(result.at)});
}

SearchResults SiteRows(QByteArrayView body)
{
    return collected(SiteRowsTo, body);
}

void MagnetRowsTo(QByteArrayView body, const RowSink& sink)
{
    QList<Span> titleSpans;  // each row's title text
    QList<qsizetype> starts; // where each row's title match begins
    forEachMatch(body, MagnetTitlePattern(), kTitleOptions,
                 [&](qsizetype at, QByteArrayView match) {
                     const QByteArrayView title = magnetTitleOfBytes(match);
                     if (title == kMagnetLinkCaption)
                         return;
                     titleSpans.append({title.data() - body.data(), title.size()});
                     starts.append(at);
                 });
    // Links come in page order, so the row a link falls in only moves on.
    QList<Span> links(titleSpans.size());
    qsizetype row = -1;
    forEachMatch(body, MagnetLinkPattern(), kLinkOptions, [&](qsizetype at, QByteArrayView match) {
        while (row + 1 < starts.size() && starts.at(row + 1) <= at)
            ++row;
        if (row >= 0 && links.at(row).size == 0)
            links[row] = {at, match.size()};
    });
    SharedTitles titles;
    for (qsizetype i = 0; i < titleSpans.size(); ++i) {
        const Span link = links.at(i);
        sink({titles.take(QString::fromUtf8(titleSpans.at(i).in(body))),
              link.size == 0 ? QString() : QString::fromUtf8(link.in(body))});
    }
}

SearchResults MagnetRows(QByteArrayView body)
{
    return collected(MagnetRowsTo, body);
}

} // namespace sarnivo
