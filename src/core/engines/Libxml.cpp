#include "Libxml.h"

#include <libxml/parser.h>

namespace sarnivo {

namespace {

void ignoreError(void*, xmlErrorPtr) {}

} // namespace

void UseLibxml()
{
    static const bool done = [] {
        xmlInitParser();
        return true;
    }();
    (void)done;
}

XPathContext QuietXPathContext(xmlDocPtr doc)
{
    UseLibxml();
    XPathContext context(xmlXPathNewContext(doc));
    if (context)
        context->error = ignoreError;
    return context;
}

} // namespace sarnivo
