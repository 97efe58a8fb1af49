// MPRootView: page 0 of the Now Playing pager: a navigation stack without
// its bar around the player-management page. It answers the page protocol
// for the page, lets other screens be pushed inside the page (tables there
// keep 96 points clear at the bottom), announces every change of its stack,
// and returns to the page whenever it disappears.
#pragma once

#include "NavigationController.h"
#include "NowPlayingAccess.h"
#include "ZVNowPlayingPage.h"

#include <QPointer>

class MPRootView final : public NavigationController, public ZVNowPlayingPage, public PlayerManagementNavigation {
    Q_OBJECT
public:
    static constexpr qreal kControlsInset = 96;

    // The page must also answer the page protocol.
    explicit MPRootView(ViewController* page, QObject* parent = nullptr);

    ViewController* rootViewController() const { return root_.data(); }

    QString pageName() const override;
    QString pageTitle() const override;
    // None: screens pushed into the page keep their own titles.
    QString universalPageTitle() const override { return QString(); }
    bool hasToggleEdit() const override;
    void doToggleEdit(QObject* sender) override;
    QString getEditLabel() const override;
    bool canGoBack() const override;
    bool goBackAnimated(bool animated) override;
    bool hasGoHome() const override { return true; }
    void goHomeAnimated(bool animated) override;
    EdgeInsets adaptInsets(const EdgeInsets& insets) const override;

    void viewWillDisappear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(Orientation) override { return true; }

protected:
    void stackDidChange() override;

private:
    ZVNowPlayingPage* page() const;
    bool somethingPushed() const { return viewControllers().size() > 1; }

    QPointer<ViewController> root_;
};
