#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

// libxml2's own types, so that users of this header need none of its headers.
struct _xmlDoc;
struct _xmlNode;

namespace sarnivo {

struct Utf8Page;

using HtmlNode = _xmlNode*;

// A web page parsed the way browsers and meta-search engines read broken HTML
// (libxml2's forgiving HTML parser), queried with XPath. The parser never
// prints, never touches the network, and gives a tree for any text.
class HtmlDocument
{
public:
    // The page's text as the page decoder gives it (PageUtf8), parsed as
    // UTF-8 whatever the page's own <meta> says: the decoder honoured it.
    explicit HtmlDocument(const Utf8Page& page);
    // The page's bytes as they came, decoded by PageUtf8 first. `charset` is
    // the label the HTTP header gave (the charset of its Content-Type), so it
    // wins over a <meta> but not over a byte order mark; empty when the header
    // named none. Text already decoded is given with "UTF-8".
    explicit HtmlDocument(QByteArrayView bytes, const QByteArray& charset = QByteArray());
    ~HtmlDocument();

    HtmlDocument(const HtmlDocument&) = delete;
    HtmlDocument& operator=(const HtmlDocument&) = delete;
    HtmlDocument(HtmlDocument&& other) noexcept;
    HtmlDocument& operator=(HtmlDocument&& other) noexcept;

    // False when no tree could be built at all (no text).
    bool isValid() const { return m_doc != nullptr; }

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

    // All text inside the node, entities decoded.
    static QString text(HtmlNode node);
    // The attribute's value, entities decoded; empty when it has none.
    static QString attribute(HtmlNode node, const char* name);

    // The charset named by a Content-Type header value, else empty (as
    // ContentTypeCharset reads it).
    static QByteArray charsetOfContentType(QByteArrayView contentType);

private:
    _xmlDoc* m_doc = nullptr;
};

} // namespace sarnivo
