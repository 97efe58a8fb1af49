/*
 * The fallback presenter writes title and text to the log and never calls the delegate.
 */
#include "Alerts.h"

#include "Log.h"

void Alerts::show(const QString& title, const QString& message, const QString&, AlertDelegate*)
{
    Log::line(QStringLiteral("An alert with no window to show it: %1: %2").arg(title, message));
}
