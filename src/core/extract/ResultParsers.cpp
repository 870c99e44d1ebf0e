#include "ResultParsers.h"

#include "extract/ContainerTargets.h"
#include "extract/DataToolsRows.h"
#include "extract/HtmlText.h"
#include "extract/RegexMatches.h"

#include <QVarLengthArray>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

namespace sarnivo {

namespace {

constexpr QByteArrayView kAnchorEnd = "</a>";

// A pattern of ASCII items runs over the UTF-8 page byte by byte, which is
// faster and finds the same matches when they begin and end at ASCII text;
// any other pattern is matched by characters.
RegexOptions optionsFor(const QString& pattern, RegexOptions options)
{
    const bool ascii =
        std::all_of(pattern.cbegin(), pattern.cend(), [](QChar c) { return c.unicode() < 0x80; });
    return ascii ? options | RegexOption::ByteWise : options;
}

RegexOptions titleOptions(const PatternRule& rule)
{
    return optionsFor(rule.title, RegexOption::DotAll);
}

RegexOptions linkOptions(const PatternRule& rule)
{
    return optionsFor(rule.link, RegexOption::Caseless);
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
    if (pattern.isEmpty())
        return;
    ForEachRegexMatch(body, pattern, options, [&](RegexMatch match) {
        use(match.begin, body.sliced(match.begin, match.size()));
    });
}

// The text between the first ">" and the first "</a>" of a title match;
// empty when the ">" is the one of the "</a>" or either is missing.
QByteArrayView anchorTextOf(QByteArrayView match)
{
    const qsizetype tagEnd = match.indexOf('>');
    const qsizetype anchorEnd = match.indexOf(kAnchorEnd);
    const qsizetype length = anchorEnd - tagEnd - 1;
    if (tagEnd < 0 || anchorEnd < 0 || length <= 0)
        return QByteArrayView("", 0);
    return match.sliced(tagEnd + 1, length);
}

// The removals and cuts of the rule applied to a title's UTF-8 bytes.
// Markers and removals are whole characters, so the cleaning works on the
// UTF-8 text as it would on the decoded one; a title is short, so it is
// cleaned on the stack, and only the row's string is allocated.
QString cleanedTitle(const PatternRule& rule, QByteArrayView text)
{
    if (rule.titleRemovals.isEmpty() && rule.titleCuts.isEmpty())
        return QString::fromUtf8(text);
    QVarLengthArray<char, 256> title(text.begin(), text.end());
    const auto find = [&title](QByteArrayView part) {
        return std::string_view(title.data(), size_t(title.size()))
            .find(std::string_view(part.data(), size_t(part.size())));
    };
    for (const QByteArray& removal : rule.titleRemovals) {
        if (const size_t at = find(removal); !removal.isEmpty() && at != std::string_view::npos)
            title.erase(title.begin() + at, title.begin() + at + removal.size());
    }
    for (const QByteArray& marker : rule.titleCuts) {
        if (const size_t at = find(marker); !marker.isEmpty() && at != std::string_view::npos)
            title.resize(qsizetype(at));
    }
    return QString::fromUtf8(title.data(), title.size());
}

bool isSkipped(const PatternRule& rule, QByteArrayView title)
{
    return std::any_of(rule.skippedTitles.cbegin(), rule.skippedTitles.cend(),
                       [title](const QByteArray& skipped) { return title == skipped; });
}

QString linkOfBytes(const PatternRule& rule, QByteArrayView match)
{
    // The usual removal is the attribute name the pattern starts with: no
    // copy is needed to drop it.
    QByteArray copy;
    for (const QByteArray& removal : rule.linkRemovals) {
        if (removal.isEmpty())
            continue;
        if (copy.isNull() && match.startsWith(removal)) {
            match = match.sliced(removal.size());
            continue;
        }
        if (copy.isNull()) {
            if (!match.contains(removal))
                continue;
            copy = match.toByteArray();
        }
        const qsizetype at = copy.indexOf(removal);
        if (at >= 0)
            copy.remove(at, removal.size());
    }
    return copy.isNull() ? QString::fromUtf8(match) : QString::fromUtf8(copy);
}

// Where a match lies in the page, without a string of its own until its row
// is made: a page of hundreds of thousands of titles then holds them once.
struct Span
{
    qsizetype at = 0;
    qsizetype size = 0;

    QByteArrayView in(QByteArrayView body) const { return body.sliced(at, size); }
};

// The title text of each match that takes a row, and where its match begins
// (where the text begins, unless the title is a part of its match): a page
// of hundreds of thousands of titles keeps no more than it needs.
struct Titles
{
    QList<Span> texts;
    QList<qsizetype> starts; // when a text is a part of its match

    qsizetype startOf(qsizetype i) const
    {
        return starts.isEmpty() ? texts.at(i).at : starts.at(i);
    }
};

Titles titleSpans(QByteArrayView body, const PatternRule& rule)
{
    Titles titles;
    forEachMatch(body, rule.title, titleOptions(rule), [&](qsizetype at, QByteArrayView match) {
        const QByteArrayView text = rule.titleIsAnchorText ? anchorTextOf(match) : match;
        if (!rule.skippedTitles.isEmpty() && isSkipped(rule, text))
            return;
        titles.texts.append({text.data() - body.data(), text.size()});
        if (rule.titleIsAnchorText)
            titles.starts.append(at);
    });
    return titles;
}

SearchResults collected(QByteArrayView body, const PatternRule& rule,
                        void (*rowsTo)(QByteArrayView, const PatternRule&, const RowSink&))
{
    SearchResults rows;
    rowsTo(body, rule, [&rows](SearchResult&& row) { rows.append(std::move(row)); });
    return rows;
}

} // namespace

QString PatternTitleOf(const PatternRule& rule, const QString& match)
{
    const QByteArray bytes = match.toUtf8();
    return cleanedTitle(rule, rule.titleIsAnchorText ? anchorTextOf(bytes) : QByteArrayView(bytes));
}

QString PatternLinkOf(const PatternRule& rule, const QString& match)
{
    return linkOfBytes(rule, match.toUtf8());
}

bool IsSkippedTitle(const PatternRule& rule, const QString& title)
{
    return isSkipped(rule, title.toUtf8());
}

QString PatternTitleOfField(const PatternRule& rule, const QString& field)
{
    // Plain text first, so that markup and references cannot hide a marker.
    return cleanedTitle(rule, PlainText(field).toUtf8()).trimmed();
}

void PatternPassRowsTo(QByteArrayView body, const PatternRule& rule, const RowSink& sink)
{
    const Titles titles = titleSpans(body, rule);
    QList<Span> links;
    if (rule.linkAfterTitle) {
        // Links come in page order, so the row a link falls in only moves on.
        links.resize(titles.texts.size());
        qsizetype row = -1;
        forEachMatch(body, rule.link, linkOptions(rule), [&](qsizetype at, QByteArrayView match) {
            while (row + 1 < titles.texts.size() && titles.startOf(row + 1) <= at)
                ++row;
            if (row >= 0 && links.at(row).size == 0)
                links[row] = {at, match.size()};
        });
    } else {
        // Titles and links pair by their order on the page; links past the
        // last title have no row.
        forEachMatch(body, rule.link, linkOptions(rule), [&](qsizetype at, QByteArrayView match) {
            if (links.size() < titles.texts.size())
                links.append({at, match.size()});
        });
    }
    SharedTitles shared;
    std::optional<ContainerTargets> targets;
    if (!rule.targetAttribute.isEmpty())
        targets.emplace(body, rule.targetAttribute, rule.placeholderHosts);
    for (qsizetype i = 0; i < titles.texts.size(); ++i) {
        const Span link = i < links.size() ? links.at(i) : Span{};
        sink({shared.take(cleanedTitle(rule, titles.texts.at(i).in(body))),
              link.size == 0 ? QString() : linkOfBytes(rule, link.in(body)),
              targets ? targets->next(titles.startOf(i)) : QString()});
    }
}

SearchResults PatternPassRows(QByteArrayView body, const PatternRule& rule)
{
    return collected(body, rule, PatternPassRowsTo);
}

void PatternRowsTo(QByteArrayView body, const PatternRule& rule, const RowSink& sink)
{
    std::optional<QList<DataToolsResult>> results;
    if (rule.dataTools)
        results = ReadDataToolsResults(body);
    if (!results) {
        PatternPassRowsTo(body, rule, sink);
        return;
    }
    SharedTitles shared;
    std::optional<ContainerTargets> targets;
    if (!rule.targetAttribute.isEmpty())
        targets.emplace(body, rule.targetAttribute, rule.placeholderHosts);
    for (DataToolsResult& result : *results)
        sink({shared.take(PatternTitleOfField(rule, result.title)), std::move(result.url),
              targets ? targets->next(result.at) : QString()});
}

SearchResults PatternRows(QByteArrayView body, const PatternRule& rule)
{
    return collected(body, rule, PatternRowsTo);
}

} // namespace sarnivo
