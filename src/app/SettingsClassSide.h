// SettingsClassSide: what the state store asks of the settings screen's class
// at launch. Until the settings screen is built this does nothing.
#pragma once

class SettingsClassSide {
public:
    virtual ~SettingsClassSide() = default;
    // Announces every stored setting ("ZorvoBoolSettingChanged").
    virtual void notifyAllSettingsKeys() {}
    // Stores and announces the default of every setting that has none, party mode's too.
    virtual void setDefaults() {}
};
