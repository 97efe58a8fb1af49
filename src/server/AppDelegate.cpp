#include "AppDelegate.h"

#include "AppStateKeys.h"

#include "DeviceInfo.h"
#include "StringZorvo.h"

namespace {
AppDelegate*& installed()
{
    static AppDelegate* d = nullptr;
    return d;
}
}

AppDelegate& AppDelegate::shared()
{
    static AppDelegate plain;
    return installed() ? *installed() : plain;
}

void AppDelegate::install(AppDelegate* delegate) { installed() = delegate; }

Value AppDelegate::getAppStateForKey(const QString& key) const { return state_.value(key); }

void AppDelegate::addAppState(const Value& value, const QString& key)
{
    if (key.isEmpty() || value.isNull())
        return;
    state_.insert(key, value);
}

bool AppDelegate::addAppState(const Value& value, const QString& key, bool store)
{
    addAppState(value, key);
    return store ? storeAppData() : true;
}

void AppDelegate::removeAppStateForKey(const QString& key) { state_.remove(key); }

bool AppDelegate::removeAppStateForKey(const QString& key, bool store)
{
    removeAppStateForKey(key);
    return store ? storeAppData() : true;
}

bool AppDelegate::boolAppStateForKey(const QString& key) const
{
    const Value v = state_.value(key);
    if (v.isString()) {
        const QString t = v.stringPtr()->trimmed();
        return !t.isEmpty() && (t[0] == u'Y' || t[0] == u'y' || t[0] == u'T' || t[0] == u't' ||
                                (t[0] >= u'1' && t[0] <= u'9') || v.toInt() != 0);
    }
    return v.toBool();
}

QString AppDelegate::globalDictString(const QString& token, const QString& defaultText) const
{
    const Value v = strings_.value(token);
    if (v.isString() && !v.stringPtr()->isEmpty())
        return *v.stringPtr();
    return defaultText;
}

void AppDelegate::addGlobalDict(const Dict& strings)
{
    for (const auto& e : strings.entries()) {
        if (!e.second.isNull())
            strings_.insert(e.first, e.second);
    }
    stringsChanged();
}

void AppDelegate::addGlobalDictComet(const Value& reply)
{
    const Dict data = reply.toDict().value(QStringLiteral("data")).toDict();
    if (!data.isNull())
        addGlobalDict(data);
}

void AppDelegate::removeGlobalDictString(const QString& token) { strings_.remove(token); }

void AppDelegate::removeGlobalDictStrings(const QStringList& tokens)
{
    for (const auto& t : tokens)
        strings_.remove(t);
}

QString AppDelegate::MAC()
{
    if (mac_.isEmpty()) {
        const QString stored = state_.value(QStringLiteral("MAC")).toString();
        mac_ = stored.isEmpty() ? QStringLiteral("00:00:00:00:00:00") : stored;
    }
    return mac_.toLower();
}

void AppDelegate::setMAC(const QString& mac)
{
    mac_ = mac.toLower();
    state_.insert(QStringLiteral("MAC"), mac_);
}

QString AppDelegate::UUID()
{
    if (uuid_.isEmpty())
        uuid_ = DeviceInfo::uniqueIdentifier().remove(u'-');
    return uuid_;
}

QString AppDelegate::UUIDHash()
{
    if (uuidHash_.isEmpty()) {
        // The salt is a setting; it must stay the same from run to run, and it is never logged.
        const Value stored = state_.value(AppStateKey::deviceIdentifierSalt);
        const QString salt = stored.isString() && !stored.stringPtr()->isEmpty() ? *stored.stringPtr()
                                                                                 : QString(AppStateDefault::deviceIdentifierSalt);
        uuidHash_ = getSHA1Hash(UUID() + salt);
    }
    return uuidHash_;
}
