/*
 * Turns a share state into the text a row shows or a script reads, and sums a list of states into
 * the panel's one-line count.
 */
#include "ShareState.h"

namespace sarnivo {

QString ShareStateCaption(ShareState state)
{
    switch (state) {
    case ShareState::Valid:
        return QStringLiteral("有效");
    case ShareState::NeedsCode:
        return QStringLiteral("需提取码");
    case ShareState::Dead:
        return QStringLiteral("已失效");
    case ShareState::Unknown:
        return QStringLiteral("未知");
    case ShareState::Checking:
        return QStringLiteral("检查中…");
    case ShareState::Unsupported:
        // Unsupported leaves the switch, so it gets an empty caption.
        break;
    }
    return {};
}

QString ShareStateWord(ShareState state)
{
    switch (state) {
    case ShareState::Valid:
        return QStringLiteral("valid");
    case ShareState::NeedsCode:
        return QStringLiteral("needs_code");
    case ShareState::Dead:
        return QStringLiteral("dead");
    case ShareState::Unknown:
        return QStringLiteral("unknown");
    case ShareState::Checking:
        return QStringLiteral("checking");
    case ShareState::Unsupported:
        break;
    }
    // Reached by Unsupported's break and by any value outside the enum.
    return QStringLiteral("unsupported");
}

QString ShareCountsText(const QList<ShareState>& states)
{
    int valid = 0;
    int needsCode = 0;
    int dead = 0;
    int unknown = 0;
    bool anyShare = false;
    for (const ShareState state : states) {
        switch (state) {
        case ShareState::Valid:
            ++valid;
            break;
        case ShareState::NeedsCode:
            ++needsCode;
            break;
        case ShareState::Dead:
            ++dead;
            break;
        case ShareState::Unknown:
            ++unknown;
            break;
        case ShareState::Checking:
            // Checking adds to no figure, but breaking rather than continuing still marks that a
            // share is present.
            break;
        case ShareState::Unsupported:
            // continue skips anyShare, so {Valid, Checking, Unsupported} gives 有效 1 with other
            // figures 0, while a list of only Unsupported states gives empty text.
            continue;
        }
        anyShare = true;
    }
    if (!anyShare)
        return {};
    return QStringLiteral("网盘链接：有效 %1，需提取码 %2，失效 %3，未知 %4")
        .arg(valid)
        .arg(needsCode)
        .arg(dead)
        .arg(unknown);
}

} // namespace sarnivo
