/*
 * Turns the interface's hardware address and the device's identifier text into fixed-size bytes,
 * with a text form built on each.
 */
#include "NetworkUtilities.h"

#include "DeviceInfo.h"
#include "MacAddress.h"
#include "NetworkInterfaces.h"

#include <QCryptographicHash>
#include <QUuid>

QByteArray NetworkUtilities::getMacAddressForAdaptor(const QString& name)
{
    // The preference is set before the lookup below, so that it can count there; an empty name
    // leaves it alone.
    if (!name.isEmpty())
        NetworkInterfaces::setPreferredInterface(name);
    const QByteArray mac = NetworkInterfaces::ownHardwareAddress().hardwareAddress;
    return mac.size() == 6 ? mac : QByteArray(6, '\0');
}

QString NetworkUtilities::getMacAddressAsStringForAdaptor(const QString& name)
{
    return MacAddress::toText(getMacAddressForAdaptor(name));
}

QByteArray NetworkUtilities::getUUIDforDevice()
{
    const QString text = DeviceInfo::uniqueIdentifier();
    const QUuid uuid = QUuid::fromString(text);
    // Text that doesn't parse gives a null UUID, as does the all-zero UUID, and both go on to the
    // digest, cut from 20 bytes to 16.
    if (!uuid.isNull())
        return uuid.toRfc4122();
    // Not in the form of a UUID: sixteen bytes of its digest, as stable as the text.
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha1).left(16);
}

QString NetworkUtilities::getUUIDAsString() { return QString::fromLatin1(getUUIDforDevice().toHex()); }
