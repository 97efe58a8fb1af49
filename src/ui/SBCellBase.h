// SBCellBase: the base of the item cells, each of which renders one menu or
// server item for the screen that shows it, and itself the plain one-line
// cell. The host picks a kind by class name (ItemCellClasses), makes it,
// asks its row height, draws it for every row shown and hands it loaded
// images. The element container keeps what the cell worked out of its item.
#pragma once

#include "Image.h"
#include "IndexPath.h"
#include "ItemCellHost.h"
#include "MenuListFields.h"
#include "TableViewCell.h"
#include "Value.h"
#include "Weak.h"

class Font;

struct SBCElementContainer {
    Value radio;
    Value selectedIndex;           // kept for the host
    QString action;                // "do", "go", "none", or a null text
    Dict loopItem = Dict::null();  // the first element of "item_loop"
    Value imagePath;               // an icon path, an absolute address, an album or track id
    Dict dataset = Dict::null();   // the item
    Dict windowFields = Dict::null();
    Weak<MenuListFields> list;
    Weak<ItemCellHost> menu;
};

class SBCellBase : public TableViewCell {
    Q_OBJECT
public:
    struct Flags {
        bool hasItems = false;       // selecting the row opens a further list
        bool hasIndex = false;       // the screen shows a section index
        bool hasLoop = false;        // the item carries an "item_loop"
        bool hasBigArtwork = false;
        bool hasRadio = false;       // never set
        bool hasArtwork = false;     // the cell shows or waits for an image
        bool isFullscreen = false;   // never set
    };

    static constexpr qreal kCellHeight = 46;
    static QString cellIdentifier() { return QStringLiteral("SBCellBase"); }
    static SBCellBase* produceCell();
    static qreal cellHeightForItem(const Dict& item, MenuListFields* list, ItemCellHost* menu);

    SBCellBase(Style style, const QString& reuseIdentifier);
    ~SBCellBase() override;

    // The row height of this cell's kind.
    virtual qreal cellHeight() const { return kCellHeight; }
    // Fills the cell for the item; called for every row the host shows.
    virtual void drawItem(const Dict& item, MenuListFields* list, ItemCellHost* menu);
    // A loaded image for the cell's currentArtworkString.
    virtual void setImage(const Image& image);

    void makeStatesForItem(const Dict& item, MenuListFields* list, ItemCellHost* menu);
    virtual void makeStatesForElements(SBCElementContainer& elements, const Dict& item, MenuListFields* list, ItemCellHost* menu);
    static QString findActionInItem(const Dict& item, MenuListFields* list);
    virtual void findImageForItem(const Dict& item, MenuListFields* list, ItemCellHost* menu);
    void findImageForElements(SBCElementContainer& elements, const Dict& item, MenuListFields* list);
    // The item image (cached, a placeholder, or none while nothing is known).
    virtual Image getImage();
    Image getImageForElements(SBCElementContainer& elements);
    Image getMenuImage();
    bool drawMenuImage4Item(const Dict& item);
    virtual void configureAccessoryForItem(const Dict& item, MenuListFields* list, ItemCellHost* menu);
    virtual bool scaleImage() const { return true; }
    // Acts as a selection of the cell's row.
    void directPlay();

    QString accessibilityLabel() const override;

    Value currentArtworkString() const { return elements_.imagePath; }
    ItemCellHost* menu() const { return elements_.menu.get(); }
    MenuListFields* list() const { return elements_.list.get(); }
    Dict dataset() const { return elements_.dataset; }
    bool hasArtwork() const { return flags_.hasArtwork; }
    const Flags& flags() const { return flags_; }
    SBCElementContainer& elements() { return elements_; }

    // The item's "homeMenuText", else its "text".
    static QString itemText(const Dict& item);
    // The item's text, or the word for "empty" when it has none.
    static QString spokenText(const Dict& item);
    // The string table's word for "empty"; nothing when it has none.
    static QString emptyWord();
    // A path resolved against the current server's base address (unchanged without one).
    static QString absoluteAddress(const QString& path);
    // The text's height in the font, wrapped at the width and limited to maxHeight.
    static qreal wrappedHeight(const Font& font, const QString& text, qreal width, qreal maxHeight);

protected:
    IndexPath indexPathInHost() const;
    qreal hostTableWidth() const;
    Flags flags_;

private:
    SBCElementContainer elements_;
};
