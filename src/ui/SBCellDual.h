// SBCellDual: the two-line item cell (the text's first two lines as main and
// detail text); SBCellSelection: the choice cell, the item's text with the
// chosen value at the right.
#pragma once

#include "SBCellBase.h"

class SBCellDual : public SBCellBase {
    Q_OBJECT
public:
    static constexpr qreal kCellHeight = 53;
    static QString cellIdentifier() { return QStringLiteral("SBCellDual"); }
    static SBCellBase* produceCell();
    static qreal cellHeightForItem(const Dict&, MenuListFields*, ItemCellHost*) { return kCellHeight; }
    using SBCellBase::SBCellBase;
    qreal cellHeight() const override { return kCellHeight; }
    void drawItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
};

class SBCellSelection : public SBCellBase {
    Q_OBJECT
public:
    static constexpr qreal kCellHeight = 53;
    static QString cellIdentifier() { return QStringLiteral("SBCellSelection"); }
    static SBCellBase* produceCell();
    static qreal cellHeightForItem(const Dict&, MenuListFields*, ItemCellHost*) { return kCellHeight; }
    // The position of the choice shown: "selectedIndex" counts from 1; below 2 (or none) is 0.
    static int choiceIndex(const Dict& item);
    using SBCellBase::SBCellBase;
    qreal cellHeight() const override { return kCellHeight; }
    void drawItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    QString accessibilityLabel() const override;
};
