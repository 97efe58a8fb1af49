/*
 * Builds the parts of a switch row and turns its stored value into a state and back.
 * addLabelAndSwitch() creates the label and the switch with empty frames and tags, by which the
 * screen can find and place them later. storeSwitch() writes the texts that isOn() reads back, so
 * the two must agree.
 */
#include "SettingsCells.h"

#include "Action.h"
#include "AppDelegate.h"
#include "Button.h"
#include "Image.h"
#include "Label.h"
#include "Switch.h"
#include "Log.h"

namespace SettingsCells {

// A missing value is neither number nor text and reads as off, so a switch needs no stored value
// to be off.
bool isOn(const Value& stored) { return (stored.isNumber() || stored.isString()) && stored.toInt() != 0; }

Button* infoButton(const Action& action, const QString& rowLabel)
{
    const Image image = Image::named(QStringLiteral("infoDisclosure.png"));
    // Without the image the button still gets 22 by 22 points, so that it can be tapped.
    auto* button = new Button(Rect(Point(), image.isNull() ? Size(22, 22) : image.size()));
    button->setImage(image, Control::Normal);
    button->addTarget(action, Control::TouchUpInside);
    button->setAccessibilityLabel(fillTemplate(
        AppDelegate::shared().globalDictString(QStringLiteral("INFORMATION_SPECIFIC_PLAYER"), QStringLiteral("%@ Information")), {rowLabel}));
    return button;
}

QString spokenLabel(const QString& rowLabel, bool on)
{
    const AppDelegate& app = AppDelegate::shared();
    const QString state = on ? app.globalDictString(QStringLiteral("ON"), QStringLiteral("On"))
                             : app.globalDictString(QStringLiteral("OFF"), QStringLiteral("Off"));
    // For the row "Party Mode" switched on, this gives "Party Mode. On" when the string table
    // holds no other text.
    return fillTemplate(QStringLiteral("%@. %@"), {rowLabel, state});
}

void addLabelAndSwitch(View* content, qreal fontSize, bool wraps, const Action& changed)
{
    auto* label = new Label(Rect());
    label->setTag(kLabelTag);
    label->setFont(Font::boldSystemFontOfSize(fontSize));
    label->setMinimumFontSize(fontSize);
    label->setAdjustsFontSizeToFitWidth(true);
    // Zero lines means no limit, which word wrapping needs; a single line is cut in the middle
    // instead.
    label->setNumberOfLines(wraps ? 0 : 1);
    label->setLineBreakMode(wraps ? Label::LineBreakMode::WordWrap : Label::LineBreakMode::MiddleTruncation);
    label->setHighlightedTextColor(QColor(255, 255, 255));
    content->addSubview(label);
    auto* control = new Switch(Rect());
    control->setTag(kSwitchTag);
    control->addTarget(changed, Control::ValueChanged);
    content->addSubview(control);
}

void storeSwitch(const QString& key, bool on) { AppDelegate::shared().addAppState(Value(on ? QStringLiteral("1") : QStringLiteral("0")), key, true); }

}
