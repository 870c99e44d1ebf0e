#pragma once

#include <QList>
#include <QMetaType>
#include <QString>

namespace sarnivo {

// What is known of a row's cloud-disk share.
enum class ShareState {
    Unsupported, // not a share of a disk we check
    Checking,    // asked, no answer yet
    Valid,       // the share opens and holds files
    NeedsCode,   // the share opens with an extraction code
    Dead,        // the service says the share is gone
    Unknown,     // no answer that says either way
};

// The state as a row shows it: "有效", "需提取码", "已失效", "未知", "检查中…";
// empty for a link that is not checked.
QString ShareStateCaption(ShareState state);

// The state as scripts read it: valid, needs_code, dead, unknown, unsupported,
// checking.
QString ShareStateWord(ShareState state);

// The panel's summary of the rows' shares, e.g.
// "网盘链接：有效 3，需提取码 1，失效 5，未知 1". Rows still being checked and
// links that are not checked are not counted; empty when no row has a share.
QString ShareCountsText(const QList<ShareState>& states);

} // namespace sarnivo

Q_DECLARE_METATYPE(sarnivo::ShareState)
