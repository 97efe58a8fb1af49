// SBCellImage: the item cell with artwork at the left and up to three text
// lines (drawn by SBCellImageText); a tap on the artwork plays the item.
// SBCellSmallImage is the same in a one-line row; AVCellList is the album
// row: cover, album, artist and year.
#pragma once

#include "SBCellBase.h"

#include <QPointer>

class ZVImageControl;
class SBCellImage;

class SBCellImageText : public View {
    Q_OBJECT
public:
    explicit SBCellImageText(const Rect& frame = Rect());
    SBCellImage* cell() const { return cell_.data(); }
    void setCell(SBCellImage* cell) { cell_ = cell; }
    QStringList textLines() const { return textLines_; }
    void setTextLines(const QStringList& lines);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    void drawRect(QPainter& painter, const Rect& rect) override;

private:
    QPointer<SBCellImage> cell_;
    QStringList textLines_;
    bool highlighted_ = false;
};

class SBCellImage : public SBCellBase {
    Q_OBJECT
public:
    static constexpr qreal kCellHeight = 75;
    static constexpr int kArtworkTag = -5;
    static constexpr double kDeselectDelay = 0.3;
    static QString cellIdentifier() { return QStringLiteral("SBCellImage"); }
    static SBCellBase* produceCell();
    static qreal cellHeightForItem(const Dict&, MenuListFields*, ItemCellHost*) { return kCellHeight; }

    SBCellImage(Style style, const QString& reuseIdentifier, qreal rowHeight = kCellHeight);

    qreal cellHeight() const override { return rowHeight_; }
    void drawItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    void setImage(const Image& image) override;
    void setHighlighted(bool highlighted, bool animated = false) override;
    void setSelected(bool selected, bool animated = false) override;
    // A tap on the artwork.
    virtual void artworkPlay();

    ZVImageControl* artwork() const { return artwork_; }
    SBCellImageText* textView() const { return textView_; }

protected:
    // Shows the artwork (or hides it) and lays out the text lines beside it.
    void layoutLines(const QStringList& lines, ItemCellHost* host, bool alwaysArtwork);
    // Clears the content's backgrounds so that the selection shows through.
    void clearContentBackgrounds();

private:
    qreal rowHeight_;
    ZVImageControl* artwork_;
    SBCellImageText* textView_;
};

class SBCellSmallImage : public SBCellImage {
    Q_OBJECT
public:
    static constexpr qreal kCellHeight = 46;
    static SBCellBase* produceCell();
    static qreal cellHeightForItem(const Dict&, MenuListFields*, ItemCellHost*) { return kCellHeight; }
    using SBCellImage::SBCellImage;
};

class AVCellList : public SBCellImage {
    Q_OBJECT
public:
    static QString cellIdentifier() { return QStringLiteral("AVCellList"); }
    static SBCellBase* produceCell();
    static int itemsPerRow(const Value&) { return 1; }
    static TableViewCell::SeparatorStyle separatorStyle() { return TableViewCell::SeparatorStyle::SingleLine; }

    using SBCellImage::SBCellImage;

    void makeStatesForElements(SBCElementContainer& elements, const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    void configureAccessoryForItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    void findImageForItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    Image getImage() override;
    void drawItem(const Dict& item, MenuListFields* list, ItemCellHost* menu) override;
    void artworkPlay() override;
    QString accessibilityLabel() const override;
};
