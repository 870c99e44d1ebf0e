#pragma once

#include <libxml/xpath.h>

#include <memory>

namespace sarnivo {

// libxml2 as the engines use it, set up in this one place: its tables are
// made once per process before any thread parses, and it prints nothing of
// its own (broken markup in a page and a typo in a user's XPath are normal).

// Sets libxml2 up; every use of it calls this first. Cheap after the first call.
void UseLibxml();

struct XPathContextFree
{
    void operator()(xmlXPathContext* context) const { xmlXPathFreeContext(context); }
};
using XPathContext = std::unique_ptr<xmlXPathContext, XPathContextFree>;

// An XPath context on `doc` (null: for compiling expressions only) whose
// errors go nowhere. Null only when libxml2 has no memory left.
XPathContext QuietXPathContext(xmlDocPtr doc);

} // namespace sarnivo
