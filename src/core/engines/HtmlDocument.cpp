#include "HtmlDocument.h"

#include "engines/Libxml.h"
#include "extract/Charset.h"

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <climits>
#include <memory>

namespace sarnivo {

namespace {

QString fromXml(const xmlChar* text)
{
    return text ? QString::fromUtf8(reinterpret_cast<const char*>(text)) : QString();
}

struct XmlFree
{
    void operator()(xmlChar* p) const { xmlFree(p); }
    void operator()(xmlXPathObject* p) const { xmlXPathFreeObject(p); }
};

QString takeXml(xmlChar* text)
{
    const std::unique_ptr<xmlChar, XmlFree> owned(text);
    return fromXml(text);
}

} // namespace

HtmlDocument::HtmlDocument(const Utf8Page& page)
{
    UseLibxml();
    if (page.text.isEmpty())
        return;
    const int size = int(qMin<qsizetype>(page.text.size(), INT_MAX));
    m_doc = htmlReadMemory(page.text.data(), size, nullptr, "UTF-8",
                           HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING
                               | HTML_PARSE_NONET | HTML_PARSE_IGNORE_ENC);
}

HtmlDocument::HtmlDocument(QByteArrayView bytes, const QByteArray& charset)
    : HtmlDocument(
        PageUtf8(bytes, charset.isEmpty() ? QByteArray() : "text/html; charset=" + charset))
{}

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
    const XPathContext ctx = QuietXPathContext(doc);
    if (!ctx)
        return nullptr;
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
    return ContentTypeCharset(contentType);
}

} // namespace sarnivo
