// ZVOptionsPicker: the picker panel with one wheel of choices
// ("OptionsPicker"), given as a list of titles or as a map from value to
// title (in the map's own order). It slides in over the shell, as wide as it.
#pragma once

#include "PickerView.h"
#include "Value.h"
#include "ZVPicker.h"

#include <QPointer>

class ZVOptionsPicker : public ZVPicker, public PickerViewDataSource, public PickerViewDelegate {
    Q_OBJECT
public:
    static QString NIBName() { return QStringLiteral("OptionsPicker"); }

    // initWithArray: and initWithDictionary:
    explicit ZVOptionsPicker(const List& titles, QObject* parent = nullptr);
    explicit ZVOptionsPicker(const Dict& titlesByValue, QObject* parent = nullptr);
    ~ZVOptionsPicker() override;

    // The chosen row's entry: the list's title, or the map's value; none without a row.
    Value value() const;
    // Selects the row whose title equals the object; anything else changes nothing.
    void setValue(const Value& value, bool animated = false);
    int row() const;
    PickerView* picker();

    int numberOfComponentsInPickerView(PickerView*) override { return 1; }
    int pickerViewNumberOfRowsInComponent(PickerView*, int component) override;
    QString pickerViewTitleForRow(PickerView*, int row, int component) override;

    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }
    // Placed again at the bottom of the shell, with its width.
    void didRotateFromInterfaceOrientation(Orientation from) override;

protected:
    View* makePickerContent(qreal width) override;

private:
    void place();
    QString titleAt(int row) const;

    List array_ = List::null();
    Dict dict_ = Dict::null();
    QPointer<PickerView> picker_;
};
