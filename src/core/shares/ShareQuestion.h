#pragma once

#include "common/LoadedPage.h"
#include "common/PageRequest.h"
#include "shares/BaiduShare.h"
#include "shares/ShareLink.h"
#include "shares/ShareService.h"
#include "shares/ShareVerdict.h"

#include <optional>

namespace sarnivo {

// The requests a check of a share may make, one disk's after another.
enum class ShareAsk {
    BaiduPage,   // the share page (or a pair link's page)
    BaiduList,   // the list endpoint
    BaiduVerify, // the link's code tried on a share that asks for one
    QuarkToken,
    QuarkDetail,
    Aliyun,
    Pan115,
    Pan123,
};

struct ShareQuestion
{
    ShareAsk ask = ShareAsk::BaiduPage;
    PageRequest request;
};

// What an answer leads to: the share's verdict, or the next request of the
// same check.
struct ShareReading
{
    ShareVerdict verdict;
    std::optional<ShareQuestion> next;
};

// The first request of a check of the share, at its disk's service. Baidu's
// short and init links ask `baiduEndpoint`.
ShareQuestion FirstShareQuestion(const ShareServices& services, const ShareLink& link,
                                 ShareEndpoint baiduEndpoint = ShareEndpoint::SharePage);

// Reads the answer to `asked` by its disk's rule. A share that asks for a
// code is asked again with the link's code where the disk can try one, and
// counts as valid when the code is right.
ShareReading ReadShareAnswer(const ShareServices& services, const ShareLink& link, ShareAsk asked,
                             const LoadedPage& page);

} // namespace sarnivo
