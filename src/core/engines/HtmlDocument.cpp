#include "HtmlDocument.h"

#include <libxml/HTMLparser.h>
#include <libxml/encoding.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <climits>
#include <memory>

namespace sarnivo {

namespace {

void initLibxml()
{
    // Once per process, before any thread parses: libxml2's own tables.
    static const bool done = [] {
        xmlInitParser();
        return true;
    }();
    (void)done;
}

QString fromXml(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

struct XmlFree
{
    void operator()(xmlChar* p) const { xmlFree(p); }
    void operator()(xmlXPathContext* p) const { xmlXPathFreeContext(p); }
    void operator()(xmlXPathObject* p) const { xmlXPathFreeObject(p); }
};

QString takeXml(xmlChar* text)
{
    const std::unique_ptr<xmlChar, XmlFree> owned(text);
    return fromXml(text);
}

// Bad rules (a user's XPath with a typo) are a normal case: no output on stderr.
void ignoreXmlError(void*, xmlErrorPtr) {}

bool isCharsetByte(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-'
           || c == '_' || c == '.' || c == ':';
}

// The value after "charset" in `text` from `from` on ("charset = 'x'"), else empty.
QByteArray charsetValueAt(QByteArrayView text, qsizetype from)
{
    qsizetype i = from;
    const auto skipBlanks = [&] {
        while (i < text.size()
               && (text[i] == ' ' || text[i] == '\t' || text[i] == '\r' || text[i] == '\n'))
            ++i;
    };
    skipBlanks();
    if (i >= text.size() || text[i] != '=')
        return QByteArray();
    ++i;
    skipBlanks();
    if (i < text.size() && (text[i] == '"' || text[i] == '\''))
        ++i;
    const qsizetype begin = i;
    while (i < text.size() && isCharsetByte(text[i]))
        ++i;
    return text.sliced(begin, i - begin).toByteArray();
}

// The charset a <meta> near the start of the page names, else empty. Read here
// rather than left to the parser, so <meta charset> and http-equiv behave the
// same on every libxml2 version.
QByteArray metaCharset(QByteArrayView bytes)
{
    const QByteArray head =
        bytes.first(qMin<qsizetype>(bytes.size(), 4096)).toByteArray().toLower();
    qsizetype at = 0;
    while ((at = head.indexOf("<meta", at)) >= 0) {
        qsizetype end = head.indexOf('>', at);
        if (end < 0)
            end = head.size();
        const QByteArrayView tag = QByteArrayView(head).sliced(at, end - at);
        const qsizetype name = tag.indexOf("charset");
        if (name >= 0) {
            const QByteArray value = charsetValueAt(tag, name + 7);
            if (!value.isEmpty())
                return value;
        }
        at = end;
    }
    return QByteArray();
}

// The name libxml2 (iconv) is given: Chinese pages labelled GB2312 or GBK hold
// GB18030 characters as browsers read them.
QByteArray effectiveCharset(const QByteArray& charset)
{
    const QByteArray lower = charset.trimmed().toLower();
    if (lower == "gb2312" || lower == "gbk" || lower == "x-gbk" || lower == "gb_2312-80")
        return QByteArrayLiteral("GB18030");
    return lower;
}

bool knownCharset(const QByteArray& charset)
{
    xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(charset.constData());
    if (!handler)
        return false;
    xmlCharEncCloseFunc(handler);
    return true;
}

} // namespace

HtmlDocument::HtmlDocument(QByteArrayView bytes, const QByteArray& charset)
{
    initLibxml();
    if (bytes.isEmpty())
        return;
    QByteArray encoding = effectiveCharset(charset.isEmpty() ? metaCharset(bytes) : charset);
    if (encoding.isEmpty() || !knownCharset(encoding))
        encoding = QByteArrayLiteral("utf-8");
    const int size = int(qMin<qsizetype>(bytes.size(), INT_MAX));
    m_doc = htmlReadMemory(bytes.data(), size, nullptr, encoding.constData(),
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                               | HTML_PARSE_NONET);
}

HtmlDocument::~HtmlDocument()
{
    if (m_doc)
        xmlFreeDoc(m_doc);
}

HtmlDocument::HtmlDocument(HtmlDocument&& other) noexcept : m_doc(other.m_doc)
{
    other.m_doc = nullptr;
}

HtmlDocument& HtmlDocument::operator=(HtmlDocument&& other) noexcept
{
    if (this != &other) {
        if (m_doc)
            xmlFreeDoc(m_doc);
        m_doc = other.m_doc;
        other.m_doc = nullptr;
    }
    return *this;
}

namespace {

std::unique_ptr<xmlXPathObject, XmlFree> evaluate(xmlDocPtr doc, const QString& xpath,
                                                  HtmlNode context)
{
    if (!doc || xpath.isEmpty())
        return nullptr;
    const std::unique_ptr<xmlXPathContext, XmlFree> ctx(xmlXPathNewContext(doc));
    if (!ctx)
        return nullptr;
    ctx->error = ignoreXmlError;
    ctx->node = context ? context : reinterpret_cast<xmlNodePtr>(doc);
    const QByteArray expression = xpath.toUtf8();
    return std::unique_ptr<xmlXPathObject, XmlFree>(xmlXPathEvalExpression(
        reinterpret_cast<const xmlChar*>(expression.constData()), ctx.get()));
}

} // namespace

QList<HtmlNode> HtmlDocument::select(const QString& xpath, HtmlNode context) const
{
    QList<HtmlNode> nodes;
    const auto result = evaluate(m_doc, xpath, context);
    if (!result || result->type != XPATH_NODESET || !result->nodesetval)
        return nodes;
    const xmlNodeSetPtr set = result->nodesetval;
    nodes.reserve(set->nodeNr);
    for (int i = 0; i < set->nodeNr; ++i) {
        // Namespace nodes are copies that die with the result: never handed out.
        if (set->nodeTab[i]->type != XML_NAMESPACE_DECL)
            nodes.append(set->nodeTab[i]);
    }
    return nodes;
}

HtmlNode HtmlDocument::first(const QString& xpath, HtmlNode context) const
{
    const QList<HtmlNode> nodes = select(xpath, context);
    return nodes.isEmpty() ? nullptr : nodes.first();
}

bool HtmlDocument::test(const QString& xpath, HtmlNode context) const
{
    const auto result = evaluate(m_doc, xpath, context);
    return result && xmlXPathCastToBoolean(result.get()) == 1;
}

QString HtmlDocument::string(const QString& xpath, HtmlNode context) const
{
    const auto result = evaluate(m_doc, xpath, context);
    return result ? takeXml(xmlXPathCastToString(result.get())) : QString();
}

QString HtmlDocument::text(HtmlNode node)
{
    return node ? takeXml(xmlNodeGetContent(node)) : QString();
}

QString HtmlDocument::attribute(HtmlNode node, const char* name)
{
    if (!node || node->type != XML_ELEMENT_NODE)
        return QString();
    return takeXml(xmlGetProp(node, reinterpret_cast<const xmlChar*>(name)));
}

QByteArray HtmlDocument::charsetOfContentType(QByteArrayView contentType)
{
    const QByteArray lower = contentType.toByteArray().toLower();
    qsizetype at = 0;
    while ((at = lower.indexOf("charset", at)) >= 0) {
        const QByteArray value = charsetValueAt(lower, at + 7);
        if (!value.isEmpty())
            return value;
        at += 7;
    }
    return QByteArray();
}

} // namespace sarnivo
