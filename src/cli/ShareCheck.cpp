#include "ShareCheck.h"

#include "settings/ConfigFile.h"
#include "shares/ShareChecker.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkProxyFactory>

namespace sarnivo {

QHash<QString, ShareVerdict> CheckShareLinks(const QStringList& links,
                                             const ShareServices& services)
{
    // The desktop's proxy settings, as the page loader takes them.
    QNetworkProxyFactory::setUseSystemConfiguration(true);
    QNetworkAccessManager network;
    ShareChecker checker(&network, services);

    QHash<QString, ShareVerdict> verdicts;
    QEventLoop loop;
    QObject::connect(&checker, &ShareChecker::checked, &loop,
                     [&](const QString& link, ShareState state, const QString& reason) {
                         verdicts.insert(link, ShareVerdict{state, reason});
                     });
    QObject::connect(&checker, &ShareChecker::allChecked, &loop, &QEventLoop::quit);
    checker.check(links);
    // Links answered without a request are reported inside check(), and
    // then nothing is left to wait for. Every request ends (the checker's
    // time limit sees to that), so the wait does too.
    if (checker.busy())
        loop.exec();
    return verdicts;
}

ShareServices ConfiguredShareServices()
{
    const QString path = ConfigFilePath();
    return path.isEmpty() ? ShareServices() : ShareServiceAddress(path);
}

} // namespace sarnivo
