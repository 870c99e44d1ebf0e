#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace sarnivo {

// How a link names a share of the Baidu cloud disk.
enum class ShareLinkKind {
    ShortLink, // /s/1<id>
    InitLink,  // /share/init?surl=<id>, the page that asks for the extraction code
    PairLink,  // /share/link?shareid=<number>&uk=<number>
};

// One share as a link names it. A short link and an init link with the same
// id are the same share.
struct ShareLink
{
    ShareLinkKind kind = ShareLinkKind::ShortLink;
    QString id;      // the short id: "AbC" of /s/1AbC and of /share/init?surl=AbC
    QString shareId; // of a pair link
    QString uk;      // of a pair link

    // The same text for every link of the same share.
    QString key() const;

    friend bool operator==(const ShareLink&, const ShareLink&) = default;
};

// The host whose shares are checked.
QString BaiduShareHost();

// The share a link names: an http or https address of exactly the Baidu
// cloud-disk host (any case, its default port) in one of the three forms;
// nullopt for anything else, which is not checked.
std::optional<ShareLink> ParseShareLink(const QUrl& url);
std::optional<ShareLink> ParseShareLink(const QString& link);

} // namespace sarnivo
