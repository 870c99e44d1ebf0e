#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <memory>

// libxml2's own types, so that users of this header need none of its headers.
struct _xmlDoc;
struct _xmlNode;

namespace sarnivo {

struct Utf8Page;

using HtmlNode = _xmlNode*;

// What one page may cost to read: a page from anywhere must not take the
// program's memory or minutes of its time, whatever its markup or a rule's
// XPath asks for.
struct ParseBudget
{
    // The most markup items (tags, comments, attributes) the tree takes in;
    // the page is read up to the item that passes it. A result page has a
    // few thousand; each costs about 200 bytes of tree.
    qsizetype items = 64'000;
    // The most attributes of one tag; a tag with more ends the page there
    // (the parser compares each attribute with the tag's others).
    qsizetype attributesPerTag = 1'000;
    // The most XPath steps all queries of the page take together (libxml2
    // counts each node an axis visits and each operation); past it every
    // query gives nothing.
    unsigned long xpathOperations = 30'000'000;
};

// A web page parsed the way browsers and meta-search engines read broken HTML
// (libxml2's forgiving HTML parser), queried with XPath. The parser never
// prints, never touches the network, and gives a tree for any text.
//
// Reading stays within its ParseBudget: the tree holds at most its items,
// and the queries together at most its operations. A path whose steps would
// make libxml2 merge overlapping node sets (`.//h3//a` over nested blocks,
// `//div//a[@href]` over many) is evaluated a step at a time from each node,
// so its cost grows with the nodes visited, which the budget counts.
//
// Queries keep state (compiled expressions, the operations spent): one
// thread at a time per document.
class HtmlDocument
{
public:
    // The page's text as the page decoder gives it (PageUtf8), parsed as
    // UTF-8 whatever the page's own <meta> says: the decoder honoured it.
    explicit HtmlDocument(const Utf8Page& page, const ParseBudget& budget = ParseBudget());
    // The page's bytes as they came, decoded by PageUtf8 first. `charset` is
    // the label the HTTP header gave (the charset of its Content-Type), so it
    // wins over a <meta> but not over a byte order mark; empty when the header
    // named none. Text already decoded is given with "UTF-8".
    explicit HtmlDocument(QByteArrayView bytes, const QByteArray& charset = QByteArray(),
                          const ParseBudget& budget = ParseBudget());
    ~HtmlDocument();

    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;
    HtmlDocument(HtmlDocument&& other) noexcept;
    HtmlDocument& operator=(HtmlDocument&& other) noexcept;

    // False when no tree could be built at all (no text).
    bool isValid() const;

    // The tree holds only the page's first part: it had more markup items
    // than the budget takes.
    bool isCut() const;
    // The queries ran out of operations: from then on each gives nothing.
    bool outOfOperations() const;
    // The operations spent so far.
    unsigned long operationsSpent() const;

    // Elements and other nodes the expression selects, in document order,
    // evaluated from `context` (the document when null). An expression that
    // does not compile or does not give nodes selects nothing.
    QList<HtmlNode> select(const QString& xpath, HtmlNode context = nullptr) const;
    // The first node selected, else null.
    HtmlNode first(const QString& xpath, HtmlNode context = nullptr) const;
    // The expression's value as XPath's boolean() gives it; false when it does
    // not compile.
    bool test(const QString& xpath, HtmlNode context = nullptr) const;
    // The expression's value as XPath's string() gives it (the first node's
    // text for a node set); empty when it does not compile.
    QString string(const QString& xpath, HtmlNode context = nullptr) const;
    // Whether the expression is a union of paths, whose value is the nodes
    // select() gives (a path's string is then its first node's text).
    bool isPath(const QString& xpath) const;

    // Where a node stands in document order (an element's attributes after
    // it, before its children), and where its subtree ends: the nodes from
    // order(n) up to orderEnd(n) are n and what it holds. -1 for a node of
    // no document of this one.
    qsizetype order(HtmlNode node) const;
    qsizetype orderEnd(HtmlNode node) const;

    // Takes elements out of the tree while it lives, each with all it holds,
    // so that queries meanwhile neither see nor walk them; puts them back
    // exactly where they were. Nothing else may change the tree meanwhile.
    class Hidden
    {
    public:
        explicit Hidden(const QList<HtmlNode>& elements);
        ~Hidden();
        Hidden(const Hidden&) = delete;
        Hidden& operator=(const Hidden&) = delete;

    private:
        struct Place
        {
            HtmlNode node, parent, prev, next;
        };
        QList<Place> m_places;
    };

    // The node's own text: all text inside it, entities decoded, but none of
    // a link inside a link or a heading inside a heading (a page that nests
    // them would give each of them the rest of the page).
    static QString text(HtmlNode node);
    // The same as QString::simplified() makes it (runs of white space one
    // space, none at either end), at most `maxChars` characters of it: it
    // reads no further than that.
    static QString simplifiedText(HtmlNode node, qsizetype maxChars);
    // The attribute's value, entities decoded; empty when it has none.
    static QString attribute(HtmlNode node, const char* name);

    // The charset named by a Content-Type header value, else empty (as
    // ContentTypeCharset reads it).
    static QByteArray charsetOfContentType(QByteArrayView contentType);

private:
    struct State;
    std::unique_ptr<State> m_state;
};

// The text cut at `maxChars` characters, never between the two halves of a
// surrogate pair.
QString CutText(QString text, qsizetype maxChars);

} // namespace sarnivo
