// Application: what the screens ask of the application object: the key
// window, and the status bar calls, which do nothing here (the window draws a
// plain strip).
#pragma once

class Window;

class Application {
public:
    enum class StatusBarStyle { Default, BlackTranslucent, BlackOpaque };

    static Window* keyWindow();
    static void setStatusBarHidden(bool hidden, bool animated = false);
    static bool isStatusBarHidden() { return false; }
    static void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    static void setNetworkActivityIndicatorVisible(bool visible);
};
