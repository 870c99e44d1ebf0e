#pragma once

#include "common/LoadedPage.h"
#include "common/PageRequest.h"
#include "shares/ShareLink.h"
#include "shares/ShareService.h"
#include "shares/ShareVerdict.h"

#include <QString>

#include <optional>

namespace sarnivo {

// Quark asks twice: a token for the share (sent with the link's code), then
// the share's list of files with that token.

PageRequest QuarkTokenRequest(const ShareServices& services, const ShareLink& link);

// The first answer: the token to go on with, or what it already says of
// the share (code 41008: a code is needed or the one sent is wrong; 41004,
// 41010, 41011: the share is gone).
struct QuarkToken
{
    QString token;                       // set when the check goes on
    std::optional<ShareVerdict> verdict; // set when it does not
};
QuarkToken ReadQuarkToken(const LoadedPage& page);

PageRequest QuarkDetailRequest(const ShareServices& services, const ShareLink& link,
                               const QString& token);

// The second answer: code 0 and files in data.list, the share opens.
ShareVerdict ClassifyQuarkDetail(const LoadedPage& page);

} // namespace sarnivo
