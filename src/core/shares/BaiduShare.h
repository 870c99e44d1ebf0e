#pragma once

#include "common/LoadedPage.h"
#include "common/PageRequest.h"
#include "shares/ShareLink.h"
#include "shares/ShareService.h"
#include "shares/ShareVerdict.h"

namespace sarnivo {

// Which of Baidu's addresses a check asks.
enum class ShareEndpoint {
    SharePage, // the page a browser opens: /s/1<id>, or /share/link?shareid=…&uk=…
    ListApi,   // /share/list?…&shorturl=<id>, which answers JSON
};

// The endpoint a check of the link asks: the preferred one where the link
// allows it; a pair link has only its page.
ShareEndpoint BaiduEndpoint(const ShareLink& link, ShareEndpoint preferred);

// The first request of a check of a Baidu share. Redirects are not
// followed: where the share page sends us is the answer.
PageRequest BaiduShareRequest(const ShareServices& services, const ShareLink& link,
                              ShareEndpoint endpoint);

// What the share page or the list endpoint says of the share: its error
// number (errno; -62, -64 and -65 are the service throttling us, whatever
// else the page says), its "not found" page, where it redirects us, its
// list of files.
ShareVerdict ClassifyBaiduAnswer(ShareEndpoint asked, const LoadedPage& page);

// The request that tries the link's code on a share that asks for one;
// only a link with a short id and a code has it.
bool CanTryBaiduCode(const ShareLink& link);
PageRequest BaiduVerifyRequest(const ShareServices& services, const ShareLink& link);

// What the service says of the code: errno 0, the share opens with it.
ShareVerdict ClassifyBaiduVerify(const LoadedPage& page);

} // namespace sarnivo
