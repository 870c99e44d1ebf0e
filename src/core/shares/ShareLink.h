#pragma once

#include <QString>
#include <QUrl>

#include <array>
#include <optional>

namespace sarnivo {

// The cloud disks whose shares are checked.
enum class ShareDisk {
    Baidu,  // 百度网盘, pan.baidu.com
    Quark,  // 夸克网盘, pan.quark.cn
    Aliyun, // 阿里云盘, www.alipan.com (formerly www.aliyundrive.com)
    Pan115, // 115网盘, 115.com and 115cdn.com
    Pan123, // 123云盘, www.123pan.com, 123684.com and 123865.com
};

constexpr std::array<ShareDisk, 5> kShareDisks = {
    ShareDisk::Baidu, ShareDisk::Quark, ShareDisk::Aliyun, ShareDisk::Pan115, ShareDisk::Pan123};

// The disk as scripts and the settings name it: baidu, quark, aliyun, 115, 123.
QString ShareDiskWord(ShareDisk disk);
// The disk as a row shows it: 百度, 夸克, 阿里, 115, 123.
QString ShareDiskCaption(ShareDisk disk);

// How a link names a share.
enum class ShareLinkKind {
    ShortLink, // /s/<id> (Baidu: /s/1<id>), the form every disk has
    InitLink,  // Baidu's /share/init?surl=<id>, the page that asks for the extraction code
    PairLink,  // Baidu's /share/link?shareid=<number>&uk=<number>
};

// One share as a link names it. A Baidu short link and init link with the
// same id are the same share.
struct ShareLink
{
    ShareDisk disk = ShareDisk::Baidu;
    ShareLinkKind kind = ShareLinkKind::ShortLink;
    QString id;      // the share's id: "AbC" of Baidu's /s/1AbC and /share/init?surl=AbC
    QString shareId; // of a Baidu pair link
    QString uk;      // of a Baidu pair link
    QString code;    // the extraction code the link carries (?pwd=, 115's ?password=), or empty

    // The same text for every link of the same share with the same code.
    QString key() const;

    friend bool operator==(const ShareLink&, const ShareLink&) = default;
};

// The share a link names: an http or https address of one of the disks'
// share hosts (any case, its default port) in one of its forms; nullopt for
// anything else, which is not checked. A code that is not made of letters
// and digits is left out, the share still named.
std::optional<ShareLink> ParseShareLink(const QUrl& url);
std::optional<ShareLink> ParseShareLink(const QString& link);

// The disk a link's share is on, for the rows: ShareDiskCaption or
// ShareDiskWord of it, empty for a link that is no share.
QString ShareDiskCaptionOf(const QString& link);
QString ShareDiskWordOf(const QString& link);

} // namespace sarnivo
