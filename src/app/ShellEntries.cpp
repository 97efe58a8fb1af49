/*
 * Takes over controllers without a parent and tracks them through guarded pointers, so ones
 * deleted elsewhere drop out.
 */
#include "ShellEntries.h"

#include "ViewController.h"

void ShellEntries::keep(const QList<ViewController*>& entries)
{
    for (ViewController* vc : entries) {
        // A controller listed twice is kept once, since it has a parent by its second turn.
        if (vc && !vc->parent()) {
            vc->setParent(shell_);
            kept_.append(vc);
        }
    }
}

void ShellEntries::releaseAllBut(const QList<ViewController*>& entries)
{
    QList<QPointer<ViewController>> still;
    for (const QPointer<ViewController>& vc : kept_) {
        if (!vc || vc->parent() != shell_)
            continue;  // gone, or someone else owns it now
        // deleteLater() waits for the event loop, so code still using the controller can finish.
        if (entries.contains(vc.data()))
            still.append(vc);
        else
            vc->deleteLater();
    }
    kept_ = still;
}
