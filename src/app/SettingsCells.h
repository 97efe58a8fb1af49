// SettingsCells: what the settings and party-mode screens' switch rows
// share: reading a stored switch, the info button with its spoken label, the
// row's spoken label with its state, and storing a switch as "0"/"1".
#pragma once

#include "Value.h"

#include <QString>

class Action;
class Button;
class View;

namespace SettingsCells {
// A stored switch is on when it reads as a non-zero integer (a number or a text).
bool isOn(const Value& stored);
// The info button (the image "infoDisclosure.png") calling the action; its
// spoken label names the row ("INFORMATION_SPECIFIC_PLAYER", "%@ Information").
Button* infoButton(const Action& action, const QString& rowLabel);
// "%@. %@": the row's label and "On" or "Off".
QString spokenLabel(const QString& rowLabel, bool on);
// A switch row's label (tag -4: bold, white when highlighted, shrinking to
// fit down to its size, on several lines when it wraps) and switch (tag -3,
// sending the action when it changes), placed by the screen when it configures the row.
void addLabelAndSwitch(View* content, qreal fontSize, bool wraps, const Action& changed);
constexpr int kSwitchTag = -3;
constexpr int kLabelTag = -4;
// The text "0" or "1" under the key, saved at once.
void storeSwitch(const QString& key, bool on);
}
