// ZVNowPlayingPage: what a page of the Now Playing pager answers: its fixed
// name, its spoken title, and the optional edit, back and home operations
// (each "has" tells whether the page offers it; the screen skips it otherwise).
#pragma once

#include <QString>

class QObject;

class ZVNowPlayingPage {
public:
    virtual ~ZVNowPlayingPage() = default;

    // "Multi Player", "Now Playing" or "Playlist".
    virtual QString pageName() const = 0;
    virtual QString pageTitle() const = 0;
    virtual QString universalPageTitle() const { return QString(); }

    // The edit button shows only for a page that has the edit operation now.
    virtual bool hasToggleEdit() const { return false; }
    virtual void doToggleEdit(QObject* /*sender*/) {}
    // Empty: the page gives no spoken label for the edit button.
    virtual QString getEditLabel() const { return QString(); }
    // A tap on the main-menu button: whether the page went back (no: the screen leaves).
    virtual bool goBackAnimated(bool /*animated*/) { return false; }
    virtual bool canGoBack() const { return false; }
    // A hold on the main-menu button; a page without it treats a hold as a tap.
    virtual bool hasGoHome() const { return false; }
    virtual void goHomeAnimated(bool /*animated*/) {}
};
