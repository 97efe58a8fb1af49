#include "NetworkInterfaces.h"

#include "MacAddress.h"

#include <QMutex>
#include <QNetworkInterface>

namespace NetworkInterfaces {
namespace {
QMutex& mutex()
{
    static QMutex m;
    return m;
}
QString& preferred()
{
    static QString name = qEnvironmentVariable("KALVEX_INTERFACE");
    return name;
}
}

void setPreferredInterface(const QString& name)
{
    QMutexLocker lock(&mutex());
    preferred() = name;
}

QString preferredInterface()
{
    QMutexLocker lock(&mutex());
    return preferred();
}

OwnAddress ownHardwareAddress()
{
    OwnAddress out;
    const QList<QNetworkInterface> all = QNetworkInterface::allInterfaces();
    out.listed = !all.isEmpty();
    const QString wanted = preferredInterface();
    for (const QNetworkInterface& itf : all) {
        const QByteArray hw = MacAddress::parse(itf.hardwareAddress());
        if (!wanted.isEmpty()) {
            if (itf.name() != wanted)
                continue;
        } else {
            const auto flags = itf.flags();
            if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
                continue;
            if (hw.isEmpty() || hw == QByteArray(6, '\0'))
                continue;
        }
        out.interfaceName = itf.name();
        out.hardwareAddress = hw;
        break;
    }
    return out;
}
}
