// BVRadios: the Internet radio tab: the current server's radio providers and
// music services in the server's order, behind one row where the user types
// a stream's address ("Tune In URL"). A provider opens its menu (a menu
// screen on servers with context menus, else the item browser); providers
// that take a search text show a text field; a typed address opens a
// context menu that plays, inserts, appends or saves it as a favourite.
#pragma once

#include "BVBase.h"
#include "BrowseRowViews.h"

#include <QHash>

#include <optional>

class ZVRadios;

class BVRadios : public BVBase {
    Q_OBJECT
public:
    inline static const QString kClassName = QStringLiteral("BVRadios");
    static constexpr int kLabelTag = BrowseRowViews::kTitleTag;
    static constexpr int kFieldTag = BrowseRowViews::kFieldTag;
    static constexpr int kSearchMarkTag = BrowseRowViews::kSearchMarkTag;
    static constexpr int kIconTag = -5;
    inline static const QString kSearchType = QStringLiteral("xmlbrowser_search");

    // initWithRootTitle:andCommand: (the command is not used); no title: "Internet Radio".
    explicit BVRadios(const QString& title = QString());
    ~BVRadios() override;
    static void registerScreens();

    // The screen's own items ahead of the server's: the stream-address entry.
    static List additionalItems();
    // The context menu's entries for a stream address.
    static List urlCommandForURL(const QString& address);
    // The address a typed text stands for, trimmed: a text with a colon as
    // typed (the server plays it, whatever its scheme), any other with
    // "http://" put around it ("http://" alone for an empty field).
    static QString streamAddress(const QString& typed);
    // Provider commands and the application's images for them.
    static const QHash<QString, QString>& providerIcons();

    ZVRadios* radiosList() const;

    qreal bvRowHeight() const override { return 53; }
    QString cellIdentifier() const override { return QStringLiteral("RadiosCell"); }
    int numberOfSectionsInTableView(TableView*) override { return 1; }
    int tableViewNumberOfRowsInSection(TableView* tableView, int section) override;
    TableViewCell* tableviewCellWithReuseIdentifier(const QString& identifier) override;
    void configureCell(TableViewCell* cell, const IndexPath& indexPath) override;
    // The row's "cmd": no ":" in it, so a hold opens no context menu.
    QString getElementForIndexPath(const IndexPath& indexPath) override;

    void viewWillAppear(bool animated) override;
    void announceImageLoaded(const QImage& image, int row, const QString& idOrAddress) override;
    void tableViewDidSelectRowAtIndexPath(TableView* tableView, const IndexPath& indexPath) override;

private:
    void makeList();
    void openAddress(const QString& typed, const IndexPath& indexPath);
    void showProviderIcon(TableViewCell* cell, const Dict& item, int row);
};
