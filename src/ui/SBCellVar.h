// SBCellVar: the item cell of variable height, for full-screen texts
// ("textarea") and items shown with big artwork above their text. A tap on
// the artwork selects the row; a hold on it plays the row directly.
#pragma once

#include "SBCellBase.h"

class Label;
class NPUIArtworkView;

class SBCellVar : public SBCellBase {
    Q_OBJECT
public:
    static constexpr int kArtworkTag = -5;
    static constexpr qreal kBigArtworkRow = 310;
    static constexpr qreal kArtworkSide = 300;
    static QString cellIdentifier() { return QStringLiteral("SBCellVar"); }
    static SBCellBase* produceCell();
    static qreal cellHeightForItem(const Dict& item, MenuListFields* list, ItemCellHost* menu);

    SBCellVar(Style style, const QString& reuseIdentifier);

    qreal cellHeight() const override;
    bool scaleImage() const override { return false; }
    void drawItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    void setImage(const Image& image) override;
    QString accessibilityLabel() const override;

    NPUIArtworkView* artwork() const { return artwork_; }
    Label* textView() const { return textView_; }
    QString text() const { return text_; }
    // The item's "textarea", else its "text" (any letter case).
    static QString shownText(const Dict& item);

private:
    NPUIArtworkView* artwork_;
    Label* textView_;
    QString text_;
};
