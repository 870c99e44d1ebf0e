#pragma once

#include "common/LoadedPage.h"
#include "common/PageRequest.h"
#include "shares/ShareLink.h"
#include "shares/ShareService.h"
#include "shares/ShareVerdict.h"

namespace sarnivo {

// The disks that answer a check with one request. Each has its request and
// the rule that reads its answer; HTTP 429 is the service throttling us on
// every one of them.

// 阿里云盘: the share's public description. share_name (or share_title):
// the share is there; a code holding NotFound or Cancelled: gone;
// TooManyRequests: the service throttles us.
PageRequest AliyunShareRequest(const ShareServices& services, const ShareLink& link);
ShareVerdict ClassifyAliyunAnswer(const LoadedPage& page);

// 115: the share's first files, asked with the link's receive code.
// data.share_state 1: the share opens; any other value: gone, whatever the
// list beside it says (an expired share still lists its files). No state
// and an answer that asks for the receive code: the code is needed.
PageRequest Pan115ShareRequest(const ShareServices& services, const ShareLink& link);
ShareVerdict ClassifyPan115Answer(const LoadedPage& page);

// 123: the share's description. code 0: the share is there, and needs its
// code when data.HasPwd is true (the description cannot try a code); another
// code whose message says the share is gone: gone.
PageRequest Pan123ShareRequest(const ShareServices& services, const ShareLink& link);
ShareVerdict ClassifyPan123Answer(const LoadedPage& page);

} // namespace sarnivo
