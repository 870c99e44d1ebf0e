// Any XPath on any page: HtmlDocument takes a path a step at a time where
// libxml2 would merge overlapping node sets, and must select the very nodes
// that libxml2 selects evaluating the path whole, in document order. (libxml2
// itself sorts a text node after an element with children before that
// element's descendants, so its order is not the measure.) Both queries run
// on the same tree with the same operation budget; when either runs out,
// nothing is compared.
// Input: the expression up to the first line break, then the page (its
// first 8 KB: libxml2's own evaluation is the slow one).
#include "FuzzInput.h"

#include "engines/HtmlDocument.h"

#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <QHash>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

using namespace sarnivo;

void ignoreError(void*, xmlErrorPtr) {}

constexpr unsigned long kOperations = 200'000;

// libxml2's own answer: the nodes (namespace nodes left out, as
// HtmlDocument leaves them), or nullopt when it ran out of operations.
std::optional<QList<HtmlNode>> wholeAnswer(xmlDocPtr doc, const QByteArray& xpath, HtmlNode context)
{
    const std::unique_ptr<xmlXPathContext, decltype(&xmlXPathFreeContext)> ctx(
        xmlXPathNewContext(doc), xmlXPathFreeContext);
    if (!ctx)
        return std::nullopt;
    ctx->error = ignoreError;
    ctx->opLimit = kOperations;
    ctx->node = context;
    // In parentheses, away from libxml2's streaming evaluator, which loses
    // the node itself from ".//.": the answer compared is the one XPath
    // gives. An expression that does not compile as written selects nothing.
    xmlXPathCompExprPtr compiled =
        xmlXPathCtxtCompile(ctx.get(), reinterpret_cast<const xmlChar*>(xpath.constData()));
    if (!compiled)
        return QList<HtmlNode>();
    xmlXPathFreeCompExpr(compiled);
    const QByteArray whole = '(' + xpath + ')';
    const std::unique_ptr<xmlXPathObject, decltype(&xmlXPathFreeObject)> result(
        xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(whole.constData()), ctx.get()),
        xmlXPathFreeObject);
    if (ctx->opCount >= ctx->opLimit)
        return std::nullopt;
    QList<HtmlNode> nodes;
    if (result && result->type == XPATH_NODESET && result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            if (result->nodesetval->nodeTab[i]->type != XML_NAMESPACE_DECL)
                nodes.append(result->nodesetval->nodeTab[i]);
        }
    }
    return nodes;
}

// Each node's place in document order: a node, then its attributes, then
// its children.
QHash<HtmlNode, qsizetype> documentOrder(xmlNodePtr top)
{
    QHash<HtmlNode, qsizetype> order;
    QList<xmlNodePtr> pending{top};
    while (!pending.isEmpty()) {
        const xmlNodePtr node = pending.takeLast();
        order.insert(node, order.size());
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attribute = node->properties; attribute; attribute = attribute->next)
                order.insert(reinterpret_cast<xmlNodePtr>(attribute), order.size());
        }
        if (node->type == XML_ENTITY_REF_NODE)
            continue;
        QList<xmlNodePtr> children;
        for (xmlNodePtr child = node->children; child; child = child->next)
            children.append(child);
        for (auto child = children.crbegin(); child != children.crend(); ++child)
            pending.append(*child);
    }
    return order;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = fuzz::Bytes(data, size);
    const qsizetype newline = input.indexOf('\n');
    if (newline <= 0)
        return 0;
    const QString text = QString::fromUtf8(input.left(newline));
    // The expression as HtmlDocument takes it (Qt drops a byte order mark).
    const QByteArray xpath = text.toUtf8();
    if (xpath.contains('\0') || xpath != input.left(newline).right(xpath.size()))
        return 0;
    const QByteArray html = input.mid(newline + 1, 8 * 1024);

    ParseBudget budget;
    budget.xpathOperations = kOperations;
    const HtmlDocument page(html, "UTF-8", budget);
    if (!page.isValid())
        return 0;
    // The document node, and the page's first element as a second context.
    const HtmlNode root = page.first(u"/"_s);
    if (!root)
        fuzz::Fail("no document node");
    const QList<HtmlNode> elements = page.select(u"(//*)[1]"_s);
    const QHash<HtmlNode, qsizetype> order = documentOrder(reinterpret_cast<xmlNodePtr>(root->doc));
    for (HtmlNode context : {root, elements.isEmpty() ? root : elements.first()}) {
        const QList<HtmlNode> mine = page.select(text, context);
        if (page.outOfOperations())
            return 0;
        std::optional<QList<HtmlNode>> whole = wholeAnswer(root->doc, xpath, context);
        if (!whole)
            continue;
        const auto before = [&order](HtmlNode a, HtmlNode b) {
            return order.value(a, -1) < order.value(b, -1);
        };
        if (!std::is_sorted(mine.cbegin(), mine.cend(), before)
            || std::adjacent_find(mine.cbegin(), mine.cend()) != mine.cend())
            fuzz::Fail("a path taken a step at a time gives nodes out of document order");
        std::stable_sort(whole->begin(), whole->end(), before);
        if (mine != *whole) {
            std::fprintf(stderr, "xpath %s: %lld nodes, libxml2 %lld\n", xpath.constData(),
                         qlonglong(mine.size()), qlonglong(whole->size()));
            fuzz::Fail("a path taken a step at a time selects other nodes");
        }
    }
    return 0;
}
