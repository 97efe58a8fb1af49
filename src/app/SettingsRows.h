// SettingsRows: the rows of the settings screen, one switch each: the label,
// the help text, the application-state key, its default where it has one,
// and for the party-mode row the screen of its details and that it needs
// the password. Built once.
#pragma once

#include <QList>
#include <QString>

#include <optional>

class QObject;

struct SettingsRow {
    QString key;
    QString text;
    QString help;
    std::optional<int> defaultValue;
    QString detailsClass;
    bool usePassword = false;
    QString token;  // a label from the string table, with the text as its default
};

namespace SettingsRows {
const QList<SettingsRow>& all();
// The rows a device shows: "Pause On Call" only on phones.
QList<SettingsRow> forDevice(bool isPhone);
// The label shown: the string table's text of the row's token, else its text.
QString label(const SettingsRow& row);
}

// The setting's announcement: "ZorvoBoolSettingChanged" with
// {"ZorvoSettingName": key, "ZorvoSettingValue": value} and the sender as object.
void announceSetting(QObject* sender, const QString& key, int value);
