// MenuDouble: the server double's menus, as the captured server answers
// them. A "menustatus" subscription is acknowledged (with an empty "add");
// ["menu",0,100] answers {} and the whole main menu then arrives on the
// player's menustatus channel as ["menustatus",[items],"add",player]; with
// "direct:1" the reply itself carries {count, offset, item_loop}. The main
// menu is the captured server's 44 items unless a test sets another. Pushed
// add and remove messages are sent on demand.
//
// Item menus answer the "go" commands of the main menu's items, paged by
// start and count: the library's albums (the generated library when there
// is one, else the captured reply), favorites with play and add actions,
// settings menus with radio items, choices, check boxes, a slider and a time
// input, items with "nextWindow" values, and a full-screen text window.
// Tests add menus of their own with setItemMenu.
#pragma once

#include "CometdDouble.h"
#include "LibraryDouble.h"
#include "Value.h"

#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

class MenuDouble final : public QObject {
    Q_OBJECT
public:
    MenuDouble(CometdDouble& cometd, LibraryDouble& library, QObject* parent = nullptr);

    // The captured server's main menu (the items of its menustatus push).
    static List capturedMainMenu();
    List mainMenu() const { return mainMenu_; }
    void setMainMenu(const List& items) { mainMenu_ = items; }

    // A change ("add", "remove", or anything else) on the player's menustatus channel; false without a stream.
    bool pushChange(const QString& change, const List& items, const QString& playerID);
    bool pushAdd(const List& items, const QString& playerID) { return pushChange(QStringLiteral("add"), items, playerID); }
    bool pushRemove(const List& items, const QString& playerID) { return pushChange(QStringLiteral("remove"), items, playerID); }

    // The reply data of an item menu: for command words that begin with `words`
    // and carry every "key:value" of `params` (the page is cut from its "item_loop").
    void setItemMenu(const QStringList& words, const QStringList& params, const Dict& reply);
    // Commands answered with {} (menu actions that do something).
    void addDoCommand(const QString& word) { doCommands_.insert(word); }

    // What happened.
    int menuQueries() const { return menuQueries_; }
    QList<List> itemMenuQueries() const { return itemQueries_; }

    // The reply data for command words, or null when the menus do not answer them.
    Value answer(const QString& playerID, const List& words);

private:
    struct ItemMenu {
        QStringList words;
        QStringList params;
        Dict reply;
    };
    void addScriptedMenus();
    Value mainMenuReply(const QString& playerID, const List& words);
    Value itemMenuReply(const List& words);
    Dict albumsReply(int start, int count) const;
    static Dict page(const Dict& reply, int start, int count);

    CometdDouble& cometd_;
    LibraryDouble& library_;
    List mainMenu_;
    QList<ItemMenu> itemMenus_;
    QSet<QString> doCommands_;
    QSet<QString> fullMenuOwed_;
    int menuQueries_ = 0;
    QList<List> itemQueries_;
};
