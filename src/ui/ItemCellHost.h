// ItemCellHost: what a screen that hosts item cells answers; the cells call
// it on the screen they were drawn for. The look operations answer the
// light look unless the screen says otherwise; the action operations do
// nothing unless the screen runs item actions (the menu screen).
#pragma once

#include "Color.h"
#include "Image.h"
#include "IndexPath.h"
#include "Value.h"

#include <QColor>
#include <QString>

class TableView;
class TableViewCell;
class TextFieldDelegate;
class View;

class ItemCellHost {
public:
    virtual ~ItemCellHost() = default;

    virtual TableView* hostTableView() = 0;

    // Look.
    virtual QColor bvTextColor() const { return QColor(0, 0, 0); }
    virtual QColor bvLightTextColor() const { return QColor(85, 85, 85); }
    virtual QColor bvBackgroundColor() const { return Color::rgb255(243, 247, 252); }
    virtual QColor bvSelectionColor() const { return Color::rgb255(29, 74, 128); }
    virtual Image bvMenuImage(const Image& image) const { return image; }
    // A disclosure view, or none for the platform's own.
    virtual View* bvAccessoryView() { return nullptr; }

    // The list and the screen.
    virtual int count() const { return 0; }
    virtual int minRowsForIndex() const { return 51; }
    virtual bool useTouchToPlay() const { return false; }
    virtual bool isMenu() const { return false; }
    virtual bool isContextMenu() const { return false; }
    // "slideshow" or "non-slideshow".
    virtual QString style() const { return QStringLiteral("non-slideshow"); }
    // Registers the screen once for loaded images; with tracks also for track images.
    virtual void setImageLoader(bool /*tracks*/) {}
    // tableView:didSelectRowAtIndexPath:
    virtual void selectRow(const IndexPath& /*path*/) {}

    // Item actions: the resolved action (none when there is none), running it,
    // a keyed play, and what the base screen offers the cells.
    virtual Dict findAction(const QString& /*name*/, const Dict& /*item*/, const IndexPath& /*path*/) { return Dict::null(); }
    virtual int doAction(const Dict& /*action*/, const Dict& /*item*/, bool /*noNext*/) { return -1; }
    virtual void itemPlayWithIndexPath(const IndexPath& /*path*/, const QString& /*key*/) {}
    virtual void deselectCell(TableViewCell* /*cell*/) {}
    // The screen's data was replaced while a field was edited.
    virtual bool dataInvalid() const { return false; }
    // The album cell's cover was tapped.
    virtual void artworkPlay(View* /*control*/) {}
    // Where input cells hand their editing events (the base table screen).
    virtual TextFieldDelegate* textFieldHost() { return nullptr; }
};
