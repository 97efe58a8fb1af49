/*
 * Sets the screen idiom, then builds the matching shell; an idiom other than Tablet gets the tab
 * bar.
 */
#include "ShellChoice.h"

#include "Screen.h"
#include "ZVTabBarController.h"
#include "ZVUINoTabBarController.h"

TabShell* createShell(QObject* owner, DeviceInfo::Idiom idiom)
{
    if (idiom == DeviceInfo::Idiom::Tablet) {
        Screen::setIdiom(Screen::Idiom::Tablet);
        return new ZVUINoTabBarController(owner);
    }
    Screen::setIdiom(Screen::Idiom::Phone);
    return new ZVTabBarController(owner);
}
