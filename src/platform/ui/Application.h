// Application: what the screens ask of the application object: the key
// window, and the status bar calls, which change nothing on screen here (the
// window draws a plain strip; the style asked for is kept); the idle timer, kept as a flag (the desktop's own screen
// saver rules apply); proximity monitoring, which a desktop never has.
#pragma once

class Window;

class Application {
public:
    enum class StatusBarStyle { Default, BlackTranslucent, BlackOpaque };

    static Window* keyWindow();
    static void setStatusBarHidden(bool hidden, bool animated = false);
    static bool isStatusBarHidden() { return false; }
    static void setStatusBarStyle(StatusBarStyle style, bool animated = false);
    static StatusBarStyle statusBarStyle();
    static void setNetworkActivityIndicatorVisible(bool visible);
    static bool isIdleTimerDisabled();
    static void setIdleTimerDisabled(bool disabled);
    // Asking to switch it on leaves it off: there is no sensor.
    static bool isProximityMonitoringEnabled() { return false; }
    static void setProximityMonitoringEnabled(bool) {}
};
