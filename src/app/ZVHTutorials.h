// The four first-use tutorials: the Now Playing pages, context menus, the
// play modes and the player-management page. Each is made by class name
// ("ZVHNowPlaying", "ZVHContext", "ZVHMode", "ZVHMultiPlayer") and stores
// its seen flag under its own key.
#pragma once

#include "ZVHBase.h"

class ZVHNowPlaying : public ZVHBase {
    Q_OBJECT
public:
    explicit ZVHNowPlaying(QObject* parent = nullptr);
    static QString helpKey();
    QString key() const override { return helpKey(); }
    void viewDidLoad() override;

protected:
    void buildParts() override;
    void showIntroPage() override;

private:
    void showCoverPage();
    void showPlayersPage();
    void showPlaylistPage();
    void showPlaylistPage1();
    void showPlaylistPage2();
};

class ZVHContext : public ZVHBase {
    Q_OBJECT
public:
    explicit ZVHContext(QObject* parent = nullptr);
    static QString helpKey();
    QString key() const override { return helpKey(); }
    void viewDidLoad() override;

protected:
    void buildParts() override;
    void showIntroPage() override;

private:
    void showPress();
    void showContextMenu();
};

class ZVHMode : public ZVHBase {
    Q_OBJECT
public:
    explicit ZVHMode(QObject* parent = nullptr);
    static QString helpKey();
    QString key() const override { return helpKey(); }
    void viewDidLoad() override;

protected:
    void buildParts() override;
    void showIntroPage() override;

private:
    void showIntro1();
    void showPlay();
    void showTouch();
    void showTouch1();
    void showAdd();
    void showAddNext();
    void showAddNext1();
};

class ZVHMultiPlayer : public ZVHBase {
    Q_OBJECT
public:
    explicit ZVHMultiPlayer(QObject* parent = nullptr);
    static QString helpKey();
    QString key() const override { return helpKey(); }
    void viewDidLoad() override;

    // Present, though nothing starts it.
    void showMSSwitch();

protected:
    void buildParts() override;
    void showIntroPage() override;

private:
    // The look on load; animated in the intro step.
    void initialLook(bool withIntroText);
    void showEditMode();
    void showEditMode1();
    void showEditMode2();
    void showDnD();
    void showDnD2();
    void showMoveSync();
    void showMoveSync2();
    void showMoveSource();
    void showMoveSource2();
    void showMultiSelect();
    void showSelection();
    void showSelection2();
    void showSelection3();
    void showSelection4();
    void showMSSync();
};

namespace Tutorials {
// The four in the table of screens (plain initialiser).
void registerScreens();
}
