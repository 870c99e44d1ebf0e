#pragma once

#include "shares/ShareLink.h"

#include <QString>
#include <QUrl>
#include <QUrlQuery>

#include <array>

namespace sarnivo {

// Where each disk's shares are checked: the disk's own service, or another
// address the settings give (a mirror, or a test's loopback server).
class ShareServices
{
public:
    // The address the settings gave for the disk; empty for its own service.
    QUrl movedTo(ShareDisk disk) const;
    // Any address that is not http or https with a host counts as none.
    void moveTo(ShareDisk disk, const QUrl& address);
    // The disk's service as the answers kept are filed under: its word, and
    // the address it was moved to, if any. Answers of a test's server are
    // never taken for the disk's own.
    QString serviceKey(ShareDisk disk) const;

    // An address at the disk's service: `path` (and `query`) below the
    // address it was moved to, its own path kept; at `ownBase` when it was
    // not moved. A disk whose requests go to two hosts names each as
    // `ownBase`; moved, both go to the one address.
    QUrl url(ShareDisk disk, const char* ownBase, const QString& path,
             const QUrlQuery& query = {}) const;

    friend bool operator==(const ShareServices&, const ShareServices&) = default;

private:
    std::array<QUrl, kShareDisks.size()> m_moved;
};

// The services from the settings file: [Shares] with a key per disk
// (baidu=, quark=, aliyun=, 115=, 123=), each an http or https address.
// A value that is not one is ignored, like a missing one.
ShareServices ShareServiceAddress(const QString& configPath);

// A query whose values are sent with every character that has a meaning in
// a query percent-encoded ('+', '/', '=' and '&' included), as services
// that read their tokens back expect.
QUrlQuery StrictQuery(std::initializer_list<std::pair<const char*, QString>> items);

} // namespace sarnivo
