/*
 * Gives the front page its translated title and a fully transparent view, so what lies behind it
 * stays visible.
 */
#include "NPUIFrontPageController.h"

#include "AppDelegate.h"
#include "View.h"

QString NPUIFrontPageController::pageTitle() const
{
    return AppDelegate::shared().globalDictString(QStringLiteral("NOW_PLAYING"), QStringLiteral("Now Playing"));
}

void NPUIFrontPageController::loadView()
{
    auto* v = new View(Rect(0, 0, 320, 416));
    v->setBackgroundColor(QColor(0, 0, 0, 0));
    setView(v);
}
