// SettingsDefaults: the settings screen's class side at launch: every stored
// setting announced, and the default of every setting (party mode's
// options too) stored and announced where none is stored; party mode's
// default list of hidden items written when none is stored.
#pragma once

#include "SettingsClassSide.h"
#include "Value.h"

#include <QObject>

class SettingsDefaults final : public QObject, public SettingsClassSide {
    Q_OBJECT
public:
    void notifyAllSettingsKeys() override;
    void setDefaults() override;
    // The announcement of the settings class (the class is the sender).
    void executeSettingsKey(const QString& key, int value);

    // Party mode's class side at launch: its options' defaults and the default ignore list.
    static void setPartyModeDefaults(QObject* sender);
    // The default ignore list: placeholders, or the registry's items where it holds them.
    static Dict defaultIgnoreItems(const Dict& registry);
};
