#include "engines/Engine.h"

#include "common/Keyword.h"
#include "engines/HtmlDocument.h"
#include "engines/Libxml.h"
#include "engines/NextForm.h"
#include "extract/BodySource.h"
#include "extract/Charset.h"
#include "extract/PageTitle.h"
#include "extract/RegexMatches.h"

#include <QSet>
#include <QUrlQuery>

#include <libxml/tree.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>

using namespace Qt::StringLiterals;

namespace sarnivo {

namespace {

const EngineRules kNoRules;

// ---------------------------------------------------------------------------
// Requests

// The keyword as one value or one path segment: every byte but the
// unreserved ones encoded.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

struct Filling
{
    QString keyword; // trimmed, not encoded
    QString domain;
    int page = 1;
};

// The template with its placeholders filled in.
QString filled(const QString& pattern, const Filling& with)
{
    const QString query =
        with.domain.isEmpty() ? with.keyword : with.keyword + u" site:"_s + with.domain;
    QString text;
    text.reserve(pattern.size() + 64);
    for (qsizetype i = 0; i < pattern.size(); ++i) {
        if (pattern.at(i) == u'{' && i + 2 < pattern.size() && pattern.at(i + 2) == u'}') {
            switch (pattern.at(i + 1).unicode()) {
            case u'k':
                text += encoded(with.keyword);
                i += 2;
                continue;
            case u'd':
                text += encoded(with.domain);
                i += 2;
                continue;
            case u'q':
                text += encoded(query);
                i += 2;
                continue;
            case u'p':
                text += QString::number(with.page);
                i += 2;
                continue;
            default:
                break;
            }
        }
        text += pattern.at(i);
    }
    return text;
}

// Whether a placeholder fills a whole segment of the template's path with
// "." or "..". Filled values hold no "/" (it is encoded), so each segment of
// the template is one segment of the address.
bool fillsDotSegment(const QString& pattern, const Filling& with)
{
    const QString path = pattern.section(u'?', 0, 0);
    for (const QString& segment : path.split(u'/')) {
        if (!segment.contains(u'{'))
            continue;
        const QString value = filled(segment, with);
        if (value == u"." || value == u"..")
            return true;
    }
    return false;
}

bool asksByNumber(const RequestRule& rule)
{
    return !rule.pageKey.isEmpty() || rule.path.contains(u"{p}"_s)
           || (rule.method == "POST" && rule.form.contains(u"{p}"_s));
}

// ---------------------------------------------------------------------------
// Reading

bool isWebUrl(const QUrl& url)
{
    return url.isValid() && (url.scheme() == u"http" || url.scheme() == u"https")
           && !url.host().isEmpty();
}

// The text as a destination address, when it is an http or https one. Read as
// leniently as a browser reads a link: pages write addresses unencoded.
QString webAddress(const QString& text)
{
    const QUrl url(text.trimmed());
    return isWebUrl(url) ? url.toString(QUrl::FullyEncoded) : QString();
}

bool isAsciiHexDigit(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

// Text that names a web address by its scheme.
bool isWebText(QStringView text)
{
    return text.startsWith(u"http://", Qt::CaseInsensitive)
           || text.startsWith(u"https://", Qt::CaseInsensitive);
}

bool isOpenable(QStringView link)
{
    return link.isEmpty() || isWebText(link) || link.startsWith(u"magnet:", Qt::CaseInsensitive);
}

// Whether the address is written only in the characters an encoded address
// keeps as they are, each % starting an escape: nearly every link a page
// gives, which then needs no parse.
bool isEncodedAddress(QStringView text)
{
    // The characters an address keeps as they are: letters, digits and
    // -._~:/?#[]@!$&'()*+,;=.
    static constexpr auto kKept = [] {
        std::array<bool, 128> kept{};
        for (char c = 'a'; c <= 'z'; ++c)
            kept[uchar(c)] = kept[uchar(c - 'a' + 'A')] = true;
        for (char c = '0'; c <= '9'; ++c)
            kept[uchar(c)] = true;
        for (const char c : std::string_view("-._~:/?#[]@!$&'()*+,;="))
            kept[uchar(c)] = true;
        return kept;
    }();
    // Nearly every address has only those, seen in one pass without a branch.
    bool plain = true;
    for (const QChar c : text)
        plain &= c.unicode() < 128 && kKept[c.unicode()];
    if (plain)
        return true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'%') {
            if (i + 2 >= text.size() || !isAsciiHexDigit(text.at(i + 1))
                || !isAsciiHexDigit(text.at(i + 2)))
                return false;
            i += 2;
        } else if (c >= 128 || !kKept[c]) {
            return false;
        }
    }
    return true;
}

// A row's link or destination as an encoded address, so that no markup or
// blank a page put in it reaches a tooltip or an output raw.
QString encodedAddress(QString&& text)
{
    if (isEncodedAddress(text))
        return std::move(text);
    const QUrl url(text);
    return url.isValid() ? url.toString(QUrl::FullyEncoded) : QString();
}

// Browsers drop tabs and line breaks anywhere in an address and blanks at
// its ends; pages wrap long magnet links.
QString cleanAddressText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c != u'\t' && c != u'\n' && c != u'\r')
            out.append(c);
    }
    return out.trimmed();
}

// A BitTorrent info hash as magnet sites print it: 40 hex digits or 32
// base32 characters.
bool isInfoHash(const QString& text)
{
    const auto all = [&text](auto accepts) {
        return std::all_of(text.begin(), text.end(), accepts);
    };
    if (text.size() == 40)
        return all([](QChar c) { return isAsciiHexDigit(c); });
    if (text.size() == 32)
        return all([](QChar c) {
            return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'2' && c <= u'7');
        });
    return false;
}

// The row's address, absolute, or empty when it is none the program opens.
QString rowLink(const QString& text, const QUrl& base)
{
    const QString cleaned = cleanAddressText(text);
    if (cleaned.isEmpty())
        return QString();
    // Sites that print only the hash: the magnet link it stands for, not a
    // page of that name beside the list.
    if (isInfoHash(cleaned))
        return u"magnet:?xt=urn:btih:"_s + cleaned;
    const QUrl url(cleaned);
    if (!url.isValid())
        return QString();
    const QUrl resolved = base.resolved(url);
    const QString scheme = resolved.scheme();
    if (scheme == u"magnet")
        return cleaned; // its parameters are the client's to read, encoded as they are
    if (isWebUrl(resolved))
        return resolved.toString(QUrl::FullyEncoded);
    return QString();
}

} // namespace

QString LinkTarget(const XPathRule& rule, const QUrl& link)
{
    if (!rule.targetParameter.isEmpty()) {
        const QUrlQuery query(link);
        if (query.hasQueryItem(rule.targetParameter)) {
            QString value = query.queryItemValue(rule.targetParameter, QUrl::FullyDecoded);
            if (rule.targetCoding == TargetCoding::A1Base64Url) {
                if (!value.startsWith(u"a1"))
                    return QString();
                const auto decoded = QByteArray::fromBase64Encoding(
                    value.mid(2).toLatin1(),
                    QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
                if (!decoded)
                    return QString();
                value = QString::fromUtf8(*decoded);
            }
            return webAddress(value);
        }
    }
    return rule.linkIsTarget && isWebUrl(link) ? link.toString(QUrl::FullyEncoded) : QString();
}

namespace {

bool holdsAny(const QString& text, const QStringList& parts)
{
    return std::any_of(parts.cbegin(), parts.cend(), [&text](const QString& part) {
        return !part.isEmpty() && text.contains(part, Qt::CaseInsensitive);
    });
}

bool startsWithAny(const QString& text, const QStringList& parts)
{
    return std::any_of(parts.cbegin(), parts.cend(), [&text](const QString& part) {
        return !part.isEmpty() && text.startsWith(part, Qt::CaseInsensitive);
    });
}

bool addressMatches(const BlockRules& rules, const QUrl& url)
{
    const QString host = url.host();
    const QString path = url.path();
    return std::any_of(
               rules.hosts.cbegin(), rules.hosts.cend(),
               [&host](const QString& h) { return host.compare(h, Qt::CaseInsensitive) == 0; })
           || holdsAny(host, rules.hostHolds) || holdsAny(path, rules.pathHolds)
           || startsWithAny(path, rules.pathStarts);
}

// What a read needs of the page, each made once and only when asked for.
class Page
{
public:
    Page(const LoadedPage& page, const ParseBudget& budget) : m_page(page), m_budget(budget) {}

    QByteArrayView text()
    {
        if (!m_text) {
            m_utf8 = PageUtf8(m_page.body, m_page.contentType);
            m_text = m_utf8.text;
        }
        return *m_text;
    }

    const QString& title()
    {
        if (!m_title)
            m_title = Utf8PageTitle(text());
        return *m_title;
    }

    const HtmlDocument& document()
    {
        if (!m_document) {
            text(); // decoded once, for the patterns and the document alike
            m_document.emplace(m_utf8, m_budget);
        }
        return *m_document;
    }

    // Whether a document was built and its queries ran out of operations.
    bool outOfOperations() const { return m_document && m_document->outOfOperations(); }

    bool has(const PageMarker& marker)
    {
        if (!marker.titles.isEmpty() && marker.titles.contains(title()))
            return true;
        if (!marker.pattern.isEmpty() && holdsPattern(marker.pattern))
            return true;
        return !marker.xpath.isEmpty() && document().test(marker.xpath);
    }

private:
    bool holdsPattern(const QString& pattern)
    {
        const bool ascii = std::all_of(pattern.cbegin(), pattern.cend(),
                                       [](QChar c) { return c.unicode() < 0x80; });
        bool found = false;
        try {
            ForEachRegexMatch(text(), pattern,
                              ascii ? RegexOptions(RegexOption::ByteWise) : RegexOptions(),
                              [&found](RegexMatch) { found = true; });
        } catch (const RegexError&) {
            return false; // the rule reader lets no such pattern in
        }
        return found;
    }

    const LoadedPage& m_page;
    const ParseBudget& m_budget;
    Utf8Page m_utf8;
    std::optional<QByteArrayView> m_text;
    std::optional<QString> m_title;
    std::optional<HtmlDocument> m_document;
};

// The result blocks of a page and how they nest: when the page leaves a
// block unclosed, the parser nests the blocks after it inside, and their
// fields belong to them alone. A block's fields are read with the blocks
// nested in it out of the tree, so that no query walks through them again
// for each block around them (120 nested blocks around a large page would
// otherwise cost 120 walks of it).
class Blocks
{
public:
    Blocks(const HtmlDocument& document, QList<HtmlNode> blocks)
        : m_document(document), m_blocks(std::move(blocks))
    {
        const qsizetype count = m_blocks.size();
        m_starts.resize(count);
        m_ends.resize(count);
        m_parents.fill(-1, count);
        m_nested.resize(count);
        QList<qsizetype> open;
        for (qsizetype i = 0; i < count; ++i) {
            m_starts[i] = document.order(m_blocks.at(i));
            m_ends[i] = document.orderEnd(m_blocks.at(i));
            while (!open.isEmpty() && m_ends.at(open.last()) <= m_starts.at(i))
                open.removeLast();
            if (!open.isEmpty()) {
                m_parents[i] = open.last();
                m_nested[open.last()].append(m_blocks.at(i));
            }
            open.append(i);
        }
    }

    qsizetype size() const { return m_blocks.size(); }
    HtmlNode at(qsizetype i) const { return m_blocks.at(i); }
    // The blocks directly inside block i.
    const QList<HtmlNode>& nestedIn(qsizetype i) const { return m_nested.at(i); }

    // Whether a field of block i found `node` inside another block: a path
    // that leaves the block (an absolute one, or an axis such as following)
    // takes nothing of the others'.
    bool inAnotherBlock(HtmlNode node, qsizetype i) const
    {
        const qsizetype at = m_document.order(node);
        if (at < 0 || (m_starts.at(i) <= at && at < m_ends.at(i)))
            return false;
        // The last block that starts before the node, then the blocks
        // around it, for one that holds the node.
        qsizetype j =
            std::upper_bound(m_starts.cbegin(), m_starts.cend(), at) - m_starts.cbegin() - 1;
        for (; j >= 0; j = m_parents.at(j)) {
            if (m_starts.at(j) < at && at < m_ends.at(j))
                return true;
        }
        return false;
    }

private:
    const HtmlDocument& m_document;
    QList<HtmlNode> m_blocks;
    QList<qsizetype> m_starts, m_ends, m_parents;
    QList<QList<HtmlNode>> m_nested;
};

// A field of a block: the first node the expression selects outside other
// blocks, or the expression's string value when it gives no nodes (a
// function such as normalize-space()).
struct Field
{
    HtmlNode node = nullptr;
    QString value;
};

Field fieldOf(const HtmlDocument& document, const QString& xpath, const Blocks& blocks,
              qsizetype block)
{
    if (xpath.isEmpty())
        return {};
    const HtmlNode group = blocks.at(block);
    const QList<HtmlNode> nodes = document.select(xpath, group);
    for (HtmlNode node : nodes) {
        if (node != group && blocks.inAnotherBlock(node, block))
            continue;
        return {node, {}};
    }
    // An expression that is no path may still give a text (concat(), say);
    // a path that selected nothing has none.
    return {nullptr,
            nodes.isEmpty() && !document.isPath(xpath) ? document.string(xpath, group) : QString()};
}

// A field as the row shows it: its text simplified, at most kMaxFieldChars.
QString shownText(const Field& field)
{
    return field.node ? HtmlDocument::simplifiedText(field.node, kMaxFieldChars)
                      : CutText(field.value.simplified(), kMaxFieldChars);
}

// A field as an address: its text as written.
QString addressText(const Field& field)
{
    return field.node ? HtmlDocument::text(field.node) : field.value;
}

// The rows of the page; the reason they may be fewer than the page holds
// (its budget ran out), else empty.
QString xpathRows(const EngineRules& rules, Page& page, const QUrl& pageUrl, const RowSink& sink)
{
    const XPathRule& rule = rules.results.xpath;
    const HtmlDocument& document = page.document();
    if (!document.isValid() || rule.group.isEmpty())
        return document.isCut() ? rules.caption + u"：页面过大，只读取了前面的部分"_s : QString();
    QUrl base = pageUrl;
    const QString baseHref = cleanAddressText(document.string(QStringLiteral("(//base/@href)[1]")));
    if (!baseHref.isEmpty())
        base = pageUrl.resolved(QUrl(baseHref));

    const Blocks blocks(document, document.select(rule.group));
    for (qsizetype i = 0; i < blocks.size() && !document.outOfOperations(); ++i) {
        const HtmlDocument::Hidden nested(blocks.nestedIn(i));
        const auto field = [&](const QString& xpath) {
            return fieldOf(document, xpath, blocks, i);
        };
        const QString title = shownText(field(rule.title));
        const QString link = rowLink(addressText(field(rule.link)), base);
        if (link.isEmpty() || title.isEmpty())
            continue; // a header row, an advert: nothing to open or nothing to show
        QString target;
        for (const QString& xpath : rule.targets) {
            target = webAddress(addressText(field(xpath)));
            if (!target.isEmpty())
                break;
        }
        if (target.isEmpty())
            target = LinkTarget(rule, QUrl(link));
        const QString size = shownText(field(rule.size));
        const QString date = shownText(field(rule.date));
        if (document.outOfOperations())
            break; // the row may lack what the budget did not reach
        sink(SearchResult{title, link, target, size, date});
    }
    if (document.outOfOperations())
        return rules.caption + u"：页面过于复杂，只读取了一部分"_s;
    if (document.isCut())
        return rules.caption + u"：页面过大，只读取了前面的部分"_s;
    return QString();
}

} // namespace

Engine::Engine(EngineRules rules) : m_rules(std::make_shared<const EngineRules>(std::move(rules)))
{}

const EngineRules& Engine::rules() const
{
    return m_rules ? *m_rules : kNoRules;
}

bool operator==(const Engine& a, const Engine& b)
{
    return a.m_rules == b.m_rules || a.rules() == b.rules();
}

QList<QUrl> Engine::bases() const
{
    QList<QUrl> bases;
    QSet<QUrl> seen;
    const auto add = [&bases, &seen](const QUrl& url) {
        if (url.isValid() && !url.isEmpty() && !seen.contains(url)) {
            seen.insert(url);
            bases.append(url);
        }
    };
    add(rules().baseAddress);
    for (const QUrl& mirror : rules().mirrors)
        add(mirror);
    return bases;
}

PageRequest Engine::request(const SearchRequest& request, const QUrl& base, int page) const
{
    const EngineRules& r = rules();
    const QString keyword = SearchKeyword(request.keyword);
    const QUrl at = base.isEmpty() ? r.baseAddress : base;
    if (keyword.isEmpty() || !at.isValid() || at.isEmpty())
        return PageRequest{};
    const Filling with{
        keyword, request.source.kind == SourceKind::SiteSearch ? request.source.domain : QString(),
        qMax(page, 1)};
    if (with.page > 1 && !asksByNumber(r.request))
        return PageRequest{};

    QString path = filled(r.request.path, with);
    if (!path.startsWith(u'/'))
        path.prepend(u'/');
    if (with.page > 1 && !r.request.pageKey.isEmpty()) {
        path += path.contains(u'?') ? u'&' : u'?';
        path += encoded(r.request.pageKey) + u'='
                + QString::number(qint64(r.request.pageStart)
                                  + qint64(with.page - 1) * r.request.pageStep);
    }
    QString address = at.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (address.endsWith(u'/'))
        address.chop(1);

    PageRequest out;
    out.method = r.request.method;
    out.url = QUrl(address + path);
    if (out.method == "POST") {
        out.body = filled(r.request.form, with).toLatin1();
        out.contentType = QByteArrayLiteral("application/x-www-form-urlencoded");
    }
    return out;
}

PageRequest Engine::nextRequest(const SearchRequest& request, const QUrl& base, int page,
                                const LoadedPage& before) const
{
    const RequestRule& rule = rules().request;
    if (page <= 1 || SearchKeyword(request.keyword).isEmpty())
        return PageRequest{};
    if (asksByNumber(rule))
        return this->request(request, base, page);
    if (!rule.pageForm.isEmpty())
        return PageFormRequest(before, rule.pageForm);
    return PageRequest{};
}

QString Engine::refusal(const SearchRequest& request) const
{
    const QString keyword = SearchKeyword(request.keyword);
    if (keyword.isEmpty())
        return QString();
    const Filling with{
        keyword, request.source.kind == SourceKind::SiteSearch ? request.source.domain : QString(),
        1};
    return fillsDotSegment(rules().request.path, with) ? DotKeywordRefusal() : QString();
}

EngineAnswer Engine::read(const LoadedPage& loaded, const RowSink& sink,
                          const ParseBudget& budget) const
{
    const EngineRules& r = rules();
    EngineAnswer answer;
    Page page(loaded, budget);
    // Without word of a redirect, the answer came from where it was asked.
    const QUrl& asked = loaded.requestedUrl;
    const QUrl& answeredBy = loaded.finalUrl.isEmpty() ? asked : loaded.finalUrl;

    // A check for a human often comes with an error status: any answer that
    // came is looked at.
    if (loaded.httpStatus != 0 || loaded.loaded()) {
        const BlockRules& block = r.blocked;
        const bool byAddress = addressMatches(block, answeredBy)
                               && !(block.unlessAsked && addressMatches(block, asked));
        if (block.statuses.contains(loaded.httpStatus) || byAddress || page.has(block.page)) {
            answer.kind = EngineAnswer::Kind::Blocked;
            answer.blockedAddress = asked;
            return answer;
        }
    }
    if (!loaded.loaded()) {
        answer.kind = EngineAnswer::Kind::Failed;
        answer.reason = loaded.failureReason;
        return answer;
    }

    const RowSink keep = [&answer, &sink](SearchResult&& row) {
        ++answer.rowCount;
        // What a row shows stays short, whatever the page wrote.
        row.title = CutText(std::move(row.title), kMaxFieldChars);
        row.size = CutText(std::move(row.size), kMaxFieldChars);
        row.date = CutText(std::move(row.date), kMaxFieldChars);
        // A row opens a web page or a magnet link, or nothing: a pattern a
        // user wrote may match any text.
        if (!isOpenable(row.link))
            row.link.clear();
        if (!row.target.isEmpty() && !isWebText(row.target))
            row.target.clear();
        row.link = encodedAddress(std::move(row.link));
        row.target = encodedAddress(std::move(row.target));
        if (sink)
            sink(std::move(row));
        else
            answer.rows.append(std::move(row));
    };
    // Why the rows may be fewer than the page holds.
    QString limit;
    if (r.results.kind == ResultRule::Kind::Pattern)
        PatternRowsTo(BodySource(page.text()), r.results.pattern, keep);
    else
        limit = xpathRows(r, page, answeredBy, keep);

    answer.kind = EngineAnswer::Kind::Rows;
    if (answer.rowCount > 0) {
        answer.reason = limit;
        return answer;
    }
    for (const FailureRule& failure : r.failures) {
        if (page.has(failure.page)) {
            answer.kind = EngineAnswer::Kind::Failed;
            answer.reason = failure.reason;
            return answer;
        }
    }
    if (!r.noResults.isEmpty() && page.has(r.noResults))
        return answer;
    // A marker's query may be what ran out: the page is then not known
    // either way, and says why.
    if (limit.isEmpty() && page.outOfOperations())
        limit = r.caption + u"：页面过于复杂，只读取了一部分"_s;
    if (!limit.isEmpty()) {
        answer.kind = EngineAnswer::Kind::Failed;
        answer.reason = limit;
    } else if (!r.noResults.isEmpty()) {
        answer.kind = EngineAnswer::Kind::NotUnderstood;
        answer.reason = r.caption + u"：页面无法识别"_s;
    }
    return answer;
}

QUrl BrowserAddress(const PageRequest& request)
{
    if (request.method != "POST" || request.body.isEmpty())
        return request.url;
    QUrl url = request.url;
    url.setQuery(QString::fromLatin1(request.body), QUrl::StrictMode);
    return url;
}

QString DotKeywordRefusal()
{
    return u"关键词不能只是“.”或“..”"_s;
}

bool IsValidXPath(const QString& xpath)
{
    if (xpath.trimmed().isEmpty())
        return false;
    const XPathContext context = QuietXPathContext(nullptr);
    if (!context)
        return false;
    const QByteArray expression = xpath.toUtf8();
    xmlXPathCompExprPtr compiled = xmlXPathCtxtCompile(
        context.get(), reinterpret_cast<const xmlChar*>(expression.constData()));
    const bool valid = compiled != nullptr;
    if (compiled)
        xmlXPathFreeCompExpr(compiled);
    return valid;
}

} // namespace sarnivo
