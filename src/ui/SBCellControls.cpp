/*
 * Implements three rows with a control in them: a switch, a slider and a text field. Each drawItem
 * begins with makeStatesForItem, then loads the control from the item and lays it out for the
 * table's width, since cells are reused for other rows. When the user acts, the switch and slider
 * ask the host for the matching action, have it run and store the new value in the item. The text
 * field sends nothing itself: it stores the entry first and then passes the event on to the
 * screen's own delegate.
 */
#include "SBCellControls.h"

#include "AppDelegate.h"
#include "DictionaryZorvo.h"
#include "Font.h"
#include "ImageView.h"
#include "Label.h"
#include "Log.h"
#include "NPUISlider.h"
#include "Switch.h"
#include "TableView.h"
#include "ZVTimeFormatter.h"
#include "ZVTimeInput.h"

#include <cmath>

namespace {
// The label has no parent yet; each constructor adds it to its content view.
Label* makeTitleLabel(const Rect& frame)
{
    auto* label = new Label(frame);
    label->setFont(Font::boldSystemFontOfSize(19));
    label->setMinimumFontSize(15);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setTextAlignment(Label::TextAlignment::Left);
    return label;
}

void paintTitle(Label* label, const Rect& frame, const Dict& item, ItemCellHost* host)
{
    label->setFrame(frame);
    // Without a host the colours stay as they were, but the text is still replaced.
    if (host) {
        label->setBackgroundColor(host->bvBackgroundColor());
        label->setTextColor(host->bvTextColor());
    }
    label->setText(SBCellBase::itemText(item));
}

// The width left for a cell's text: the table less its margins, the accessory and the index.
qreal textWidth(qreal tableWidth, const SBCellBase::Flags& flags)
{
    // For a 320 wide table this gives 298 for a plain row, 283 with further items and 289 with
    // only an index. Further items take precedence when both flags are set.
    qreal width = tableWidth - 22;
    if (flags.hasItems)
        width -= 15;
    else if (flags.hasIndex)
        width -= 9;
    return width;
}

// A missing value or one of another type reads as off; numbers and strings are on when their
// integer value is not zero.
bool readsAsOn(const Value& value) { return (value.isNumber() || value.isString()) && value.toInt() != 0; }
}

// --- SBCellSwitch ----------------------------------------------------------------------------

SBCellSwitch::SBCellSwitch(Style style, const QString& reuseIdentifier)
    : SBCellBase(style, reuseIdentifier), switch_(new Switch(Rect(220, (kCellHeight - 27) / 2, 94, 27))),
      label_(makeTitleLabel(Rect(11, 4, 215, 45)))
{
    // The frames set in this constructor are provisional, because the table width is not known
    // before drawItem. What lasts is the fitted size of the switch, which drawItem reads back from
    // its frame. kCellHeight is this class's own 53, which hides the base's 46.
    switch_->setTag(kSwitchTag);
    switch_->addTarget(Action(this, &SBCellSwitch::doSwitch), Control::ValueChanged);
    const Size fitting = switch_->sizeThatFits(Size(94, 27));
    switch_->setFrame(Rect(frame().width() - 11 - fitting.width(), (kCellHeight - fitting.height()) / 2, fitting.width(), fitting.height()));
    label_->setLineBreakMode(Label::LineBreakMode::WordWrap);
    label_->setNumberOfLines(0);
    contentView()->addSubview(label_);
    contentView()->addSubview(switch_);
}

SBCellBase* SBCellSwitch::produceCell() { return new SBCellSwitch(Style::Default, cellIdentifier()); }

void SBCellSwitch::drawItem(const Dict& item, MenuListFields* list, ItemCellHost* host)
{
    makeStatesForItem(item, list, host);
    // The right margin grows from 11 to 26 to clear a section index, and by another 22 in a
    // context menu.
    qreal margin = flags().hasIndex ? 26 : 11;
    if (host && host->isContextMenu())
        margin += 22;
    const qreal width = hostTableWidth();
    const Size fitting = switch_->frame().size();
    // With a 320 wide table, margin 11 and a 94 by 27 switch, the switch lands at x 215, y 13, and
    // the title gets a width of 204.
    switch_->setFrame(Rect(width - margin - fitting.width(), (kCellHeight - fitting.height()) / 2, fitting.width(), fitting.height()));
    switch_->setOn(readsAsOn(item.value(QStringLiteral("checkbox"))));
    paintTitle(label_, Rect(11, 4, width - 11 - margin - fitting.width(), 45), item, host);
}

// The control has already moved when this runs, so isOn() is the state the user asked for. It
// selects the "on" or "off" action, which the host looks up for this row.
void SBCellSwitch::doSwitch()
{
    Dict item = dataset();
    ItemCellHost* host = menu();
    if (item.isNull() || !host)
        return;
    const bool on = switch_->isOn();
    const Dict action = host->findAction(on ? QStringLiteral("on") : QStringLiteral("off"), item, indexPathInHost());
    // A missing action and a negative result from doAction are treated alike, as a change that was
    // not sent.
    if (action.isNull() || host->doAction(action, item, true) < 0) {
        // The server never got the change: the row shows what the item still holds.
        Log::line(fillTemplate(QStringLiteral("Switch %@ not sent"), {itemText(item)}));
        switch_->setOn(!on, true);
        return;
    }
    // Written only after the action went through, so after a failure the item still holds the old
    // value for the next draw.
    item.insert(QStringLiteral("checkbox"), on ? 1 : 0);
}

QString SBCellSwitch::accessibilityLabel() const
{
    const AppDelegate& app = AppDelegate::shared();
    const QString state = switch_->isOn() ? app.globalDictString(QStringLiteral("ON"), QStringLiteral("On"))
                                          : app.globalDictString(QStringLiteral("OFF"), QStringLiteral("Off"));
    return fillTemplate(QStringLiteral("%@. %@"), {spokenText(dataset()), state});
}

// --- SBCellSlider ----------------------------------------------------------------------------

SBCellSlider::SBCellSlider(Style style, const QString& reuseIdentifier)
    : SBCellBase(style, reuseIdentifier), slider_(new NPUISlider(Rect(25, kCellHeight / 2 + 4, 270, 22))),
      label_(makeTitleLabel(Rect(11, 4, 298, kCellHeight / 2 - 4)))
{
    label_->setLineBreakMode(Label::LineBreakMode::MiddleTruncation);
    slider_->setTag(kSliderTag);
    slider_->setContinuous(false);
    // The command is tied to lifting the finger inside the control, so dragging does not send one
    // for every position passed.
    slider_->addTarget(Action(this, &SBCellSlider::doSliderChange), Control::TouchUpInside);
    contentView()->addSubview(label_);
    contentView()->addSubview(slider_);
}

SBCellBase* SBCellSlider::produceCell() { return new SBCellSlider(Style::Default, cellIdentifier()); }

// The dictionary that holds the slider's range, value and action: the item itself, the first
// element of its loop, or null when neither has a "slider". The const_cast is there because
// elements() has no const form; nothing is changed through it.
Dict SBCellSlider::source() const
{
    if (isSlider_)
        return dataset();
    return hasSlider_ ? const_cast<SBCellSlider*>(this)->elements().loopItem : Dict::null();
}

void SBCellSlider::drawItem(const Dict& item, MenuListFields* list, ItemCellHost* host)
{
    makeStatesForItem(item, list, host);
    // Both flags have to be set before source() is called, as it chooses by them. A "slider" on
    // the item itself wins over one in the loop.
    isSlider_ = item.contains(QStringLiteral("slider"));
    const Dict loop = elements().loopItem;
    hasSlider_ = !isSlider_ && flags().hasLoop && !loop.isNull() && loop.contains(QStringLiteral("slider"));
    const Dict from = source();
    minValue_ = float(nonNullObjextForKey(from, QStringLiteral("min")).toDouble());
    maxValue_ = float(nonNullObjextForKey(from, QStringLiteral("max")).toDouble());
    // Swapped limits keep the range in ascending order: min 100 and max 0 become 0 and 100.
    if (minValue_ > maxValue_) {
        Log::line(fillTemplate(QStringLiteral("Slider %@: min above max, swapped"), {itemText(item)}));
        std::swap(minValue_, maxValue_);
    }
    const Value initial = nonNullObjextForKey(from, QStringLiteral("initial"));
    // A missing or blank "initial" starts the slider at the lower limit, after any swap.
    currentValue_ = initial.isNumber() || (initial.isString() && !initial.stringPtr()->trimmed().isEmpty()) ? float(initial.toDouble()) : minValue_;
    // Limits go in before the value, so the value is set against this row's range and not that of
    // the row drawn earlier.
    slider_->setMaximumValue(maxValue_);
    slider_->setMinimumValue(minValue_);
    slider_->setValue(currentValue_);
    const qreal width = hostTableWidth();
    // The item's own slider is centred at y 33.5. One from the loop sits at 48.5, just below the
    // title, which ends at 44.5.
    const qreal y = isSlider_ ? (kCellHeight - 22) / 2 : kCellHeight / 2 + 4;
    slider_->setFrame(Rect(25, y, width - 50, 22));
    paintTitle(label_, Rect(11, 4, textWidth(width, flags()), kCellHeight / 2 - 4), item, host);
}

// Sends the slider's position with the "do" action. "valtag" holds the name of the parameter that
// is to carry the value; without it there is nowhere to put the number and nothing is sent.
void SBCellSlider::doSliderChange()
{
    ItemCellHost* host = menu();
    Dict from = source();
    if (!host || from.isNull())
        return;
    // The row's index path describes the item itself, so a slider taken from the loop passes a
    // default one instead.
    const Dict action = host->findAction(QStringLiteral("do"), from, isSlider_ ? indexPathInHost() : IndexPath());
    const Dict params = dictionaryForKey(action, QStringLiteral("params"));
    if (params.isNull() || !params.contains(QStringLiteral("valtag")))
        return;
    // The edits go into copies, because the action found must keep its "valtag" for the next time
    // the slider is moved.
    Dict sent = action.deepCopy();
    Dict sentParams = params.deepCopy();
    const QString key = stringForKey(sentParams, QStringLiteral("valtag"));
    sentParams.remove(QStringLiteral("valtag"));
    // With "valtag" set to "volume" and the slider at 42.5, the "valtag" entry is replaced by
    // "volume" with 42. The fraction is cut towards zero, so -3.5 is sent as -3.
    sentParams.insert(key, int64_t(std::trunc(slider_->value())));
    sent.insert(QStringLiteral("params"), sentParams);
    host->doAction(sent, dataset(), true);
    currentValue_ = slider_->value();
    // Keeps the fraction that was not sent: 42.5 stays 42.5, so a redraw puts the slider where it
    // was left.
    from.insert(QStringLiteral("initial"), double(currentValue_));
}

QString SBCellSlider::accessibilityLabel() const
{
    return spokenText(dataset()) + QStringLiteral(". ") + QString::number(double(slider_->value()), 'f', 0);
}

// --- SBCellInput -----------------------------------------------------------------------------

SBCellInput::SBCellInput(Style style, const QString& reuseIdentifier)
    : SBCellBase(style, reuseIdentifier), field_(new ZVTimeInput(Rect(11, (kCellHeight - 27) / 2 + 1, 290, 27))),
      label_(makeTitleLabel(Rect(11, 4, 298, kCellHeight / 2 - 4)))
{
    field_->setTag(kFieldTag);
    field_->setReturnKeyType(TextField::ReturnKeyType::Send);
    field_->setBorderStyle(TextField::BorderStyle::RoundedRect);
    field_->setClearButtonMode(TextField::ViewMode::Always);
    // The cell is the field's delegate, so it can store an entry before the screen hears about it.
    field_->setDelegate(this);
    field_->setAutocorrectionType(TextField::Autocorrection::No);
    field_->setAutocapitalizationType(TextField::Autocapitalization::None);
    label_->setLineBreakMode(Label::LineBreakMode::MiddleTruncation);
    label_->setNumberOfLines(1);
    contentView()->addSubview(label_);
    contentView()->addSubview(field_);
}

SBCellBase* SBCellInput::produceCell() { return new SBCellInput(Style::Default, cellIdentifier()); }

// Accessory, image and layout depend on each other in this order: the flags come from
// makeStatesForItem, the image path from findImageForItem, and hasArtwork(), which decides the
// indent, from getImage().
void SBCellInput::drawItem(const Dict& item, MenuListFields* list, ItemCellHost* host)
{
    makeStatesForItem(item, list, host);
    configureAccessoryForItem(item, list, host);
    findImageForItem(item, list, host);
    imageView()->setImage(getImage());
    qreal width = textWidth(hostTableWidth(), flags());
    if (host && host->isContextMenu())
        width -= 22;
    qreal x = 11;
    // An image takes a square of the cell's height, 76. In a 320 wide table the width falls from
    // 298 to 222 and x moves from 11 to 87, so the right edge stays at 309.
    if (hasArtwork()) {
        width -= kCellHeight;
        x = kCellHeight + 11;
    }
    field_->setFrame(Rect(x, kCellHeight - 27 - 8, width, 27));
    inputElement_ = dictionaryForKey(item, QStringLiteral("input"));
    const Value initial = inputElement_.value(QStringLiteral("initialText"));
    inputStyle_ = stringForKey(inputElement_, QStringLiteral("inputStyle"));
    // "_inputStyle" is consulted only when "inputStyle" is missing; an empty "inputStyle" still
    // counts as given.
    if (inputStyle_.isNull())
        inputStyle_ = stringForKey(inputElement_, QStringLiteral("_inputStyle"));
    // A time is held in the item as seconds and shown as formatted text; processEntry converts it
    // back.
    if (inputStyle_ == QLatin1String("time")) {
        field_->setPlaceholder(ZVTimeFormatter::stringFromSeconds(0));
        field_->setText(ZVTimeFormatter::stringFromSeconds(initial.toInt()));
    } else {
        field_->setPlaceholder(inputStyle_ == QLatin1String("ip") ? QStringLiteral("00.00.00.00") : QStringLiteral("..."));
        // A missing initial text clears the field, which would otherwise keep the entry of the row
        // drawn before.
        field_->setText(initial.isNull() ? QString() : textForm(initial));
    }
    field_->setIsTimePicker(inputStyle_ == QLatin1String("time"));
    if (host)
        field_->setBackgroundColor(host->bvBackgroundColor());
    const QString keyboard = stringForKey(inputElement_, QStringLiteral("_kbType"));
    // Keyboard type and secure entry are set for every row, also to their plain values, because a
    // reused field may come from an email or password row.
    field_->setKeyboardType(keyboard == QLatin1String("email") ? TextField::KeyboardType::EmailAddress : TextField::KeyboardType::Default);
    field_->setSecureTextEntry(keyboard == QLatin1String("password"));
    field_->setAutocapitalizationType(TextField::Autocapitalization::None);
    paintTitle(label_, Rect(x, 4, width, kCellHeight / 2 - 4), item, host);
    contentView()->bringSubviewToFront(field_);
}

// Shows the image as it is, without the base's adaptation by the host and without filing it as a
// menu icon.
void SBCellInput::setImage(const Image& image) { imageView()->setImage(image); }

// Stores the entry in the element that drawItem took from the item. Nothing is written when the
// host reports its data as invalid or the item had no "input"; a missing host alone does not
// prevent it.
void SBCellInput::processEntry(TextField* field)
{
    ItemCellHost* host = menu();
    if (!field || (host && host->dataInvalid()) || inputElement_.isNull())
        return;
    if (inputStyle_ == QLatin1String("time"))
        inputElement_.insert(QStringLiteral("initialText"), ZVTimeFormatter::secondsFromTimeString(field->text()));
    else
        inputElement_.insert(QStringLiteral("initialText"), field->text());
}

void SBCellInput::textFieldDidBeginEditing(TextField* field)
{
    if (TextFieldDelegate* screen = menu() ? menu()->textFieldHost() : nullptr)
        screen->textFieldDidBeginEditing(field);
}

void SBCellInput::textFieldDidEndEditing(TextField* field)
{
    // Stored before the screen is told, so a screen that reads "initialText" in its handler finds
    // the finished entry.
    processEntry(field);
    if (TextFieldDelegate* screen = menu() ? menu()->textFieldHost() : nullptr)
        screen->textFieldDidEndEditing(field);
}

// Stores the entry, lets the screen react, and only then gives up the keyboard focus. The screen's
// answer is not used: the result is true in every case.
bool SBCellInput::textFieldShouldReturn(TextField* field)
{
    processEntry(field);
    if (TextFieldDelegate* screen = menu() ? menu()->textFieldHost() : nullptr)
        screen->textFieldShouldReturn(field);
    if (field)
        field->resignFirstResponder();
    return true;
}

QString SBCellInput::accessibilityLabel() const
{
    const QString label = spokenText(dataset());
    // Speaks the entry after the title, or the placeholder when the field is empty, or the title
    // alone when there is neither.
    if (!field_->text().isEmpty())
        return label + QStringLiteral(". ") + field_->text();
    if (!field_->placeholder().isEmpty())
        return label + QStringLiteral(". ") + field_->placeholder();
    return label;
}
