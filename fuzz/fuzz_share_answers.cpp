// Any answer through each disk's rule that reads it. Whatever the service
// sent, the verdict is one the rows can show: a state a check ends in
// (valid, needs a code, dead, unknown), a reason to show, throttling only
// with an unknown state, HTTP 429 always throttling, no answer at all never
// a dead share; the same answer always gives the same verdict.
// Input: a byte choosing the rule, a byte choosing the status, one of
// flags (a failure beside the body, a body cut at the limit, where the
// load ended), then the body.
#include "FuzzInput.h"

#include "shares/BaiduShare.h"
#include "shares/OtherDiskShares.h"
#include "shares/QuarkShare.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

using namespace sarnivo;

void checkVerdict(const ShareVerdict& verdict, const LoadedPage& page)
{
    switch (verdict.state) {
    case ShareState::Valid:
    case ShareState::NeedsCode:
    case ShareState::Dead:
    case ShareState::Unknown:
        break;
    default:
        fuzz::Fail("a verdict in a state no check ends in");
    }
    if (verdict.reason.trimmed().isEmpty() && !(page.httpStatus == 0 && page.loaded()))
        fuzz::Fail("a verdict without a reason");
    if (verdict.throttled && verdict.state != ShareState::Unknown)
        fuzz::Fail("throttled, yet it says what the share is");
    if (page.httpStatus == 429 && !verdict.throttled)
        fuzz::Fail("HTTP 429 not taken for throttling");
    if (page.httpStatus == 0 && verdict.state != ShareState::Unknown)
        fuzz::Fail("no answer, yet a verdict on the share");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    static const int statuses[] = {200, 200, 200, 200, 0, 301, 302, 403, 404, 429, 500, 503};
    LoadedPage page;
    page.requestedUrl = QUrl(u"https://pan.baidu.com/s/1abc"_s);
    page.httpStatus = statuses[data[1] % std::size(statuses)];
    const uint8_t flags = data[2];
    if (flags & 1)
        page.failureReason = u"连接中断"_s;
    if (flags & 2) {
        page.overLimit = true;
        page.failureReason = u"回答过大"_s;
    }
    static const QUrl landings[] = {QUrl(), QUrl(u"https://pan.baidu.com/s/1abc"_s),
                                    QUrl(u"https://pan.baidu.com/share/init?surl=abc"_s),
                                    QUrl(u"https://pan.baidu.com/error/404.html"_s),
                                    QUrl(u"https://other.example/error/404.html"_s)};
    page.finalUrl = landings[(flags >> 2) % std::size(landings)];
    if (page.httpStatus >= 400 && page.failureReason.isEmpty())
        page.failureReason = u"HTTP "_s + QString::number(page.httpStatus);
    page.contentType = (flags & 0x20) ? "application/json" : "text/html; charset=utf-8";
    page.body = fuzz::Bytes(data + 3, size - 3);

    const auto classify = [&page](uint8_t rule) -> ShareVerdict {
        switch (rule % 8) {
        case 0:
            return ClassifyBaiduAnswer(ShareEndpoint::SharePage, page);
        case 1:
            return ClassifyBaiduAnswer(ShareEndpoint::ListApi, page);
        case 2:
            return ClassifyBaiduVerify(page);
        case 3:
            return ClassifyAliyunAnswer(page);
        case 4:
            return ClassifyPan115Answer(page);
        case 5:
            return ClassifyPan123Answer(page);
        case 6:
            return ClassifyQuarkDetail(page);
        default: {
            const QuarkToken token = ReadQuarkToken(page);
            if (token.verdict.has_value() == !token.token.isEmpty())
                fuzz::Fail(
                    "a Quark token answer that gives both a token and a verdict, or neither");
            return token.verdict.value_or(ShareVerdict{ShareState::Unknown, u"令牌"_s, false});
        }
        }
    };
    const ShareVerdict verdict = classify(data[0]);
    checkVerdict(verdict, page);
    if (classify(data[0]) != verdict)
        fuzz::Fail("the same answer read twice gives two verdicts");
    return 0;
}
