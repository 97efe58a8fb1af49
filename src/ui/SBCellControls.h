// The control cells: SBCellSwitch (check-box items: on and off commands),
// SBCellSlider (slider items: the value sent with the "do" action) and
// SBCellInput (text entry: the text kept in the item's "input" for the menu
// screen, which places it into the command). A cell never builds a command:
// its screen resolves the action and runs it, and the cell writes the new
// value back into the item, so that the row keeps showing it.
#pragma once

#include "SBCellBase.h"
#include "TextFieldDelegate.h"

class Label;
class NPUISlider;
class Switch;
class TextField;
class ZVTimeInput;

class SBCellSwitch : public SBCellBase {
    Q_OBJECT
public:
    static constexpr qreal kCellHeight = 53;
    static constexpr int kSwitchTag = -7;
    static QString cellIdentifier() { return QStringLiteral("SBCellSwitch"); }
    static SBCellBase* produceCell();
    static qreal cellHeightForItem(const Dict&, MenuListFields*, ItemCellHost*) { return kCellHeight; }

    SBCellSwitch(Style style, const QString& reuseIdentifier);
    qreal cellHeight() const override { return kCellHeight; }
    void drawItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    // The switch's value-changed action: the "on" or "off" action runs; a
    // change the screen could not send is put back.
    void doSwitch();
    QString accessibilityLabel() const override;
    Switch* theSwitch() const { return switch_; }
    Label* label() const { return label_; }

private:
    Switch* switch_;
    Label* label_;
};

class SBCellSlider : public SBCellBase {
    Q_OBJECT
public:
    static constexpr qreal kCellHeight = 89;
    static constexpr int kSliderTag = -8;
    static QString cellIdentifier() { return QStringLiteral("SBCellSlider"); }
    static SBCellBase* produceCell();
    static qreal cellHeightForItem(const Dict&, MenuListFields*, ItemCellHost*) { return kCellHeight; }

    SBCellSlider(Style style, const QString& reuseIdentifier);
    qreal cellHeight() const override { return kCellHeight; }
    void drawItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    // Touch up inside: the "do" action with the value under its "valtag".
    void doSliderChange();
    QString accessibilityLabel() const override;
    NPUISlider* slider() const { return slider_; }
    Label* label() const { return label_; }
    bool isSlider() const { return isSlider_; }
    bool hasSlider() const { return hasSlider_; }

private:
    Dict source() const;

    NPUISlider* slider_;
    Label* label_;
    bool isSlider_ = false;
    bool hasSlider_ = false;
    float currentValue_ = 0;
    float minValue_ = 0;
    float maxValue_ = 0;
};

class SBCellInput : public SBCellBase, public TextFieldDelegate {
    Q_OBJECT
public:
    static constexpr qreal kCellHeight = 76;
    static constexpr int kFieldTag = -3;
    static QString cellIdentifier() { return QStringLiteral("SBCellInput"); }
    static SBCellBase* produceCell();
    static qreal cellHeightForItem(const Dict&, MenuListFields*, ItemCellHost*) { return kCellHeight; }

    SBCellInput(Style style, const QString& reuseIdentifier);
    qreal cellHeight() const override { return kCellHeight; }
    void drawItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    void setImage(const Image& image) override;
    // The field's text (seconds for a time) becomes the input's "initialText".
    void processEntry(TextField* field);

    void textFieldDidBeginEditing(TextField* field) override;
    void textFieldDidEndEditing(TextField* field) override;
    bool textFieldShouldReturn(TextField* field) override;
    QString accessibilityLabel() const override;

    ZVTimeInput* textField() const { return field_; }
    Label* label() const { return label_; }
    Dict inputElement() const { return inputElement_; }
    QString inputStyle() const { return inputStyle_; }

private:
    ZVTimeInput* field_;
    Label* label_;
    Dict inputElement_ = Dict::null();
    QString inputStyle_;
};
