// Window: the application's one top-level view at the device's logical size
// times the scale, holding the root controller's view below a status bar
// strip, the presented screens and the overlays (alerts, sheets, input views).
// Turning the device is a stand-in action (rotate, or Ctrl+Left / Ctrl+Right).
#pragma once

#include "View.h"

#include <QPointer>

class ViewController;

class Window : public View {
    Q_OBJECT
public:
    enum class Orientation { Portrait = 1, PortraitUpsideDown = 2, LandscapeRight = 3, LandscapeLeft = 4 };
    static bool isPortrait(Orientation o) { return o == Orientation::Portrait || o == Orientation::PortraitUpsideDown; }
    static bool isLandscape(Orientation o) { return !isPortrait(o); }

    Window();
    ~Window() override;

    // The window made key last (none before one is).
    static Window* keyWindow();
    void makeKeyAndVisible();
    void makeKeyWindow();
    bool isKeyWindow() const { return keyWindow() == this; }

    ViewController* rootViewController() const;
    // A root without an owner is kept by the window.
    void setRootViewController(ViewController* controller);

    Orientation orientation() const { return orientation_; }
    // Asks the screen on top whether it turns; when it does, the window turns
    // and the screens are told before, during and after.
    bool rotate(Orientation orientation);
    static constexpr double kRotationDuration = 0.3;

    // The part of the window below the status bar, in the current orientation.
    Rect applicationFrame() const;
    // Rotations and size: the window's own bounds in the current orientation.
    Size logicalSize() const;

    View* firstResponder() const { return firstResponder_.data(); }

    // Overlays stay above the screens: alerts, action sheets, input views.
    void addOverlay(View* overlay);
    // An input view (for a field that brings its own) slides up from the bottom.
    void presentInputView(View* inputView, bool animated);
    void dismissInputView(View* inputView, bool animated);
    View* inputView() const { return inputView_.data(); }

protected:
    bool event(QEvent* event) override;
    void drawRect(QPainter& painter, const Rect& rect) override;
    void didAddSubview(View* subview) override;

private:
    friend class View;
    friend class ViewController;
    void setFirstResponder(View* view) { firstResponder_ = view; }
    void clearFirstResponder() { firstResponder_.clear(); }
    void applySize();
    void raiseOverlays();
    ViewController* topScreen() const;

    QPointer<ViewController> root_;
    QPointer<View> firstResponder_;
    QPointer<View> inputView_;
    QList<QPointer<View>> overlays_;
    Orientation orientation_ = Orientation::Portrait;
};
