// Alerts: a titled message with one button, for the layers that have no
// widgets. The widget layer installs the presenter that shows it over the
// window; until one is installed (and in tests that install none) the
// stand-in logs the alert. Shown on the main thread only.
#pragma once

#include "Installable.h"

#include <QString>

// What an alert tells its delegate. A delegate that is a QObject is dropped once it is gone.
class AlertDelegate {
public:
    virtual ~AlertDelegate() = default;
    virtual void alertClickedButtonAtIndex(int /*buttonIndex*/) {}
};

class Alerts : public Installable<Alerts> {
public:
    virtual ~Alerts() = default;
    // The delegate is not owned and may be none.
    virtual void show(const QString& title, const QString& message, const QString& buttonTitle, AlertDelegate* delegate);
};
