/*
 * Drives one share check as a chain of requests. FirstShareQuestion picks the first request for
 * the link's disk, and ReadShareAnswer turns each loaded answer into a verdict, plus a next
 * question for Baidu's code check and Quark's two-step lookup. The caller keeps the ShareAsk of
 * the question it sent and passes it back with the page, since that tag alone decides which disk's
 * rule reads the answer.
 */
#include "ShareQuestion.h"

#include "shares/OtherDiskShares.h"
#include "shares/QuarkShare.h"

namespace sarnivo {

namespace {

// A final verdict with no next request, which ends the check.
ShareReading done(const ShareVerdict& verdict)
{
    return {verdict, std::nullopt};
}

} // namespace

ShareQuestion FirstShareQuestion(const ShareServices& services, const ShareLink& link,
                                 ShareEndpoint baiduEndpoint)
{
    switch (link.disk) {
    case ShareDisk::Baidu: {
        const ShareEndpoint endpoint = BaiduEndpoint(link, baiduEndpoint);
        // A ListApi endpoint is tagged BaiduList, so ReadShareAnswer later reads the answer by the
        // list endpoint's rule; anything else is read as the share page.
        return {endpoint == ShareEndpoint::ListApi ? ShareAsk::BaiduList : ShareAsk::BaiduPage,
                BaiduShareRequest(services, link, endpoint)};
    }
    case ShareDisk::Quark:
        return {ShareAsk::QuarkToken, QuarkTokenRequest(services, link)};
    case ShareDisk::Aliyun:
        return {ShareAsk::Aliyun, AliyunShareRequest(services, link)};
    case ShareDisk::Pan115:
        return {ShareAsk::Pan115, Pan115ShareRequest(services, link)};
    case ShareDisk::Pan123:
        return {ShareAsk::Pan123, Pan123ShareRequest(services, link)};
    }
    return {};
}

ShareReading ReadShareAnswer(const ShareServices& services, const ShareLink& link, ShareAsk asked,
                             const LoadedPage& page)
{
    switch (asked) {
    case ShareAsk::BaiduPage:
    case ShareAsk::BaiduList: {
        const ShareVerdict verdict = ClassifyBaiduAnswer(
            asked == ShareAsk::BaiduList ? ShareEndpoint::ListApi : ShareEndpoint::SharePage, page);
        // NeedsCode leads to a verify request only when CanTryBaiduCode allows it for the link,
        // and the NeedsCode verdict is returned alongside that request.
        if (verdict.state == ShareState::NeedsCode && CanTryBaiduCode(link))
            return {verdict,
                    ShareQuestion{ShareAsk::BaiduVerify, BaiduVerifyRequest(services, link)}};
        return done(verdict);
    }
    case ShareAsk::BaiduVerify:
        return done(ClassifyBaiduVerify(page));
    case ShareAsk::QuarkToken: {
        const QuarkToken token = ReadQuarkToken(page);
        if (token.verdict)
            return done(*token.verdict);
        // A token with no verdict of its own decides nothing yet: the reading is Unknown with 检查中
        // until the detail request, which carries the token, is answered.
        return {
            UnknownVerdict(QStringLiteral("检查中")),
            ShareQuestion{ShareAsk::QuarkDetail, QuarkDetailRequest(services, link, token.token)}};
    }
    case ShareAsk::QuarkDetail:
        return done(ClassifyQuarkDetail(page));
    case ShareAsk::Aliyun:
        return done(ClassifyAliyunAnswer(page));
    case ShareAsk::Pan115:
        return done(ClassifyPan115Answer(page));
    case ShareAsk::Pan123:
        return done(ClassifyPan123Answer(page));
    }
    return done(UnknownVerdict(QStringLiteral("无法识别的回答")));
}

} // namespace sarnivo
