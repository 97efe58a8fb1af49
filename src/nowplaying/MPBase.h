// MPBase: the base of the player-management screens (the page and its
// dialogs): one table look, the cell kinds of the management rows, made and
// filled by operations named after each cell's reuse identifier, and the
// selection of checked players by player id.
//
// Rows are addressed by model paths [block, kind] or [block, kind, player]
// (RowKind in ZVServer.h; kind 0 a group's spacer, 1 its title row). A cell
// is filled completely on every configure, and blanked when its path names
// nobody, so a reused cell never shows another row's player.
#pragma once

#include "IndexPath.h"
#include "TableViewDataSource.h"
#include "TableViewDelegate.h"
#include "Value.h"
#include "ViewController.h"

#include <QColor>
#include <QString>

#include <functional>

class BVTableView;
class Button;
class Control;
class Image;
class ImageView;
class Label;
class NPUIMultiStateButton;
class NPUISlider;
class TableViewCell;
class Toolbar;
class View;
class ZVPlayer;
class ZVServer;

// Whether any value of the dictionary reads as true.
bool hasSelectedBoolEntry(const Dict& dictionary);

class MPBase : public ViewController, public TableViewDataSource, public TableViewDelegate {
    Q_OBJECT
public:
    // Subview tags.
    static constexpr int kTagVolumeSlider = -10;
    static constexpr int kTagPowerButton = -11;  // also the server row's wake-up button
    static constexpr int kTagName = -12;
    static constexpr int kTagBackground = -13;
    static constexpr int kTagCheckMark = -14;
    static constexpr int kTagVolumeStrip = -16;
    static constexpr int kTagAlarm = -17;
    static constexpr int kTagSleep = -18;
    static constexpr int kTagLouder = -19;
    static constexpr int kTagSofter = -20;
    // A server's flags that show the wake-up button: both set.
    static constexpr int kWakeFlags = 0x110;
    static constexpr qreal kPlayerRowHeight = 53;

    static const QString kEmptyCell;
    static const QString kSyncedListCell;
    static const QString kPlayerCell;
    static const QString kServerCell;
    static const QString kServerPlayerCell;
    static const QString kUnconPlayerCell;

    explicit MPBase(QObject* parent = nullptr);
    ~MPBase() override;

    BVTableView* tableView() const { return tableView_; }
    Toolbar* toolBar() const { return toolBar_; }
    virtual qreal serverHeight() const { return 0; }
    virtual qreal serverHeaderHeight() const { return 0; }
    static Image checkedImage();
    static Image unCheckedImage();
    static QColor cellBackgroundColor();  // red 117, green 163, blue 217 of 255

    // --- Cells ------------------------------------------------------------------------------------
    // "create<id>:atIndexPath:" and "configure<id>:atIndexPath:" of a reuse
    // identifier; either is empty when the screen does not answer it.
    struct CellOperations {
        std::function<TableViewCell*(const QString& identifier, const IndexPath& modelPath)> create;
        std::function<void(TableViewCell* cell, const IndexPath& modelPath)> configure;
    };
    virtual CellOperations cellOperations(const QString& identifier);
    // The four steps: the model path, the identifier, a dequeued or new cell, configured.
    TableViewCell* tableViewCellForRowAtIndexPath(TableView* table, const IndexPath& tablePath) override;
    // Fills an existing cell again, by its own identifier.
    void configureCell(TableViewCell* cell, const IndexPath& tablePath);
    // Section 0 the sync groups' paths, 1 the table path itself, 2 the servers' paths, else none.
    virtual IndexPath playerIndexForTableIndex(const IndexPath& tablePath) const;
    // The cell kind of a row ("EmptyCell" for short paths and kinds without a cell of their own).
    virtual QString reuseIdentifierForModelPath(const IndexPath& tablePath, const IndexPath& modelPath) const;
    // The player a row shows, for checking (none for every row that shows nobody).
    virtual ZVPlayer* playerAtTablePath(const IndexPath& tablePath) const;
    // The rows that take part in editing (they indent and may be checked); none in the base.
    virtual bool playerCellAtIndexPath(const IndexPath&) const { return false; }
    bool tableViewCanEditRowAtIndexPath(TableView*, const IndexPath& path) override { return playerCellAtIndexPath(path); }
    bool tableViewShouldIndentWhileEditingRowAtIndexPath(TableView*, const IndexPath& path) override
    {
        return playerCellAtIndexPath(path);
    }
    TableViewCell::EditingStyle tableViewEditingStyleForRowAtIndexPath(TableView*, const IndexPath&) override
    {
        return TableViewCell::EditingStyle::None;
    }

    TableViewCell* createEmptyCell(const QString& identifier, const IndexPath& modelPath);
    void configureEmptyCell(TableViewCell* cell, const IndexPath& modelPath);
    TableViewCell* createServerCell(const QString& identifier, const IndexPath& modelPath);
    virtual void configureServerCell(TableViewCell* cell, const IndexPath& modelPath);
    TableViewCell* createServerPlayerCell(const QString& identifier, const IndexPath& modelPath);
    void configureServerPlayerCell(TableViewCell* cell, const IndexPath& modelPath);
    TableViewCell* createUnconPlayerCell(const QString& identifier, const IndexPath& modelPath);
    void configureUnconPlayerCell(TableViewCell* cell, const IndexPath& modelPath);
    TableViewCell* createPlayerCell(const QString& identifier, const IndexPath& modelPath);
    void configurePlayerCell(TableViewCell* cell, const IndexPath& modelPath);
    TableViewCell* createSyncedListCell(const QString& identifier, const IndexPath& modelPath);
    void configureSyncedListCell(TableViewCell* cell, const IndexPath& modelPath);

    // --- Lookups the subclasses provide -------------------------------------------------------------
    virtual ZVServer* server4IndexPath(const IndexPath&) const { return nullptr; }
    virtual ZVPlayer* serverPlayer4IndexPath(const IndexPath&) const { return nullptr; }
    virtual ZVPlayer* listPlayer4IndexPath(const IndexPath&) const { return nullptr; }
    virtual ZVPlayer* unconPlayer4IndexPath(const IndexPath&) const { return nullptr; }

    // --- Selection --------------------------------------------------------------------------------------
    virtual bool isChecked(const QString& /*playerID*/) const { return false; }
    virtual void setCheckedState(bool /*checked*/, const QString& /*playerID*/) {}
    Dict getAllSelections() const { return selections_; }
    void clearSelections();
    // Checks every player the table shows.
    void doSelectAll(QObject* sender);
    void doUnselectAll(QObject* sender);
    virtual void checkToolbarItems() {}
    void reloadAllSections();
    virtual bool supportsServerConfig() const { return false; }
    // Whether the screen answers the title row's play button and the wake-up button.
    virtual bool answersPlayPause() const { return false; }
    virtual bool answersSelectWol() const { return false; }

    // --- What the cells send (the base does nothing) ----------------------------------------
    virtual void doVolume(NPUISlider* /*slider*/) {}
    virtual void cancelVolume(NPUISlider* /*slider*/) {}
    virtual void doMute(NPUISlider* /*slider*/) {}
    virtual void doVolumeDown(Button* /*button*/) {}
    virtual void doVolumeUp(Button* /*button*/) {}
    virtual void doPower(NPUIMultiStateButton* /*button*/) {}
    virtual void doPlayPause(NPUIMultiStateButton* /*button*/) {}
    virtual void doSelectWol(Control* /*sender*/) {}

    // The presenting controller dismisses the dialog, animated.
    void dismissMe() { dismissModalViewControllerAnimated(true); }

    void loadView() override;

    // --- Shared pieces of the screens ---------------------------------------------------------------
    // A header of wrapped text, 300 wide at most 120 high, in a 320-wide view.
    static View* makeHeaderView(const QString& text);
    // "%@. %@": a name and what it is.
    static QString spokenName(const QString& name, const QString& what);
    // A label of the management rows: white, clear, with a one-point shadow above.
    static void dressLabel(Label* label, qreal size, bool bold, const QColor& shadow);
    // The row's background image view (tag -13).
    static ImageView* backgroundImageView(TableViewCell* cell);
    // An image of the rows, stretchable (left cap 150, the top cap given); loaded once.
    static Image rowImage(const QString& name, int topCap = 0);
    bool tableIsEditing() const;
    // The kind of a model path (-1 for a path without one); whether it is a player row.
    static int kindOf(const IndexPath& path) { return path.size() >= 2 ? path[1] : -1; }
    static bool isPlayerKind(int kind) { return kind >= 0 && (kind & 2); }
    // A title row's spoken text: what plays or is paused, or that nothing plays.
    static QString playingText(const QString& text, bool playing);

protected:
    // A default-style cell in the rows' colour with the background image view.
    TableViewCell* makeCell(const QString& identifier, TableViewCell::Style style = TableViewCell::Style::Default);
    void setSelections(const Dict& selections) { selections_ = selections; }
    // The check marks of the screens that keep them in the selection.
    bool checkedInSelections(const QString& playerID) const;
    void storeCheck(bool checked, const QString& playerID);
    Dict& selections() { return selections_; }
    void setToolBar(Toolbar* toolBar) { toolBar_ = toolBar; }

private:
    TableViewCell* createCheckedPlayerCell(const QString& identifier, const QString& background);
    void configureCheckedPlayerCell(TableViewCell* cell, ZVPlayer* player, const QString& hintOutsideEditing);
    void configureNamedPlayerCell(TableViewCell* cell, ZVPlayer* player);
    void blankCell(TableViewCell* cell);

    BVTableView* tableView_ = nullptr;
    Toolbar* toolBar_ = nullptr;
    Dict selections_;
};
