#pragma once

#include "common/LoadedPage.h"
#include "common/PageRequest.h"

#include <QString>

namespace sarnivo {

// The request that submitting a form of the page would send, as a browser
// sends it: the form is the first node `formXPath` selects; its fields are
// its named inputs (text and hidden ones, checked boxes and radio buttons,
// never a button), the chosen option of each select and each text area,
// in page order, UTF-8 percent-encoded; its method is POST when it says so,
// else GET (the fields then make the query); its action resolves against the
// page's address (or its <base>), and no action is the page's own address.
//
// An empty request when the page has no such form, when the form would
// send the user off the site the page came from (another scheme, host or
// port), or when it holds more than a search form does (fields beyond
// kMaxFormFields or kMaxFormBytes in all).
PageRequest PageFormRequest(const LoadedPage& page, const QString& formXPath);

inline constexpr int kMaxFormFields = 64;
inline constexpr int kMaxFormBytes = 8 * 1024;

} // namespace sarnivo
