#include "Libxml.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace sarnivo {

namespace {

void ignoreError(void*, xmlErrorPtr) {}

void ignoreMessage(void*, const char*, ...) {}

} // namespace

void UseLibxml()
{
    static const bool done = [] {
        xmlInitParser();
        // Threads started from now on print nothing either.
        xmlThrDefSetGenericErrorFunc(nullptr, ignoreMessage);
        return true;
    }();
    (void)done;
    // libxml2 keeps this per thread; a query over its budget otherwise
    // tells standard error so.
    xmlSetGenericErrorFunc(nullptr, ignoreMessage);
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
