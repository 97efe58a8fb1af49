/*
 * Answers from system files, Qt's system queries and one environment variable, falling back where
 * a source is empty. The only state kept is the idiom override, which idiom() and setIdiom() share
 * under one mutex.
 */
#include "DeviceInfo.h"

#include <QCryptographicHash>
#include <QFile>
#include <QHostInfo>
#include <QMutex>
#include <QSysInfo>

#include <optional>

namespace {
QMutex& idiomMutex()
{
    static QMutex m;
    return m;
}
std::optional<DeviceInfo::Idiom>& idiomOverride()
{
    static std::optional<DeviceInfo::Idiom> i;
    return i;
}

// An unreadable file and a blank first line both give an empty array, so callers test only
// isEmpty() to move on to their next source.
QByteArray firstLine(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readLine().trimmed();
}
}

QString DeviceInfo::model()
{
    const QByteArray product = firstLine(QStringLiteral("/sys/class/dmi/id/product_name"));
    return product.isEmpty() ? QStringLiteral("Linux") : QString::fromUtf8(product);
}

QString DeviceInfo::name() { return QHostInfo::localHostName(); }

QString DeviceInfo::systemName() { return QSysInfo::prettyProductName(); }

QString DeviceInfo::systemVersion() { return QSysInfo::productVersion(); }

DeviceInfo::Idiom DeviceInfo::idiom()
{
    QMutexLocker lock(&idiomMutex());
    // Once setIdiom() has run, its choice wins over the environment for the rest of the process.
    if (idiomOverride())
        return *idiomOverride();
    // Case and outer spaces do not matter, so " Tablet " selects Tablet; any other text gives
    // Phone.
    return qgetenv("KALVEX_IDIOM").trimmed().toLower() == "tablet" ? Idiom::Tablet : Idiom::Phone;
}

void DeviceInfo::setIdiom(Idiom idiom)
{
    QMutexLocker lock(&idiomMutex());
    idiomOverride() = idiom;
}

QString DeviceInfo::uniqueIdentifier()
{
    // The order of these sources matters: the identifier changes if a different one supplies the
    // text.
    QByteArray machine = firstLine(QStringLiteral("/etc/machine-id"));
    if (machine.isEmpty())
        machine = firstLine(QStringLiteral("/var/lib/dbus/machine-id"));
    if (machine.isEmpty())
        machine = QSysInfo::machineUniqueId();
    if (machine.isEmpty())
        machine = QHostInfo::localHostName().toUtf8();
    // An application-specific digest, so the machine id itself never leaves the process.
    const QByteArray digest =
        QCryptographicHash::hash("kalvex-device-identifier:" + machine, QCryptographicHash::Sha256).left(16).toHex().toUpper();
    // Shaped like a UUID: 8-4-4-4-12.
    return QString::fromLatin1(digest.mid(0, 8) + '-' + digest.mid(8, 4) + '-' + digest.mid(12, 4) + '-' + digest.mid(16, 4) +
                               '-' + digest.mid(20, 12));
}
