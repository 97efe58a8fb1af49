/*
 * Registers a factory under a class name, so that code holding the name alone can have the screen
 * loaded through NPMainWindow.
 */
#include "NowPlayingScreens.h"

#include "NPMainWindow.h"
#include "NowPlayingViewController.h"
#include "ScreenClasses.h"

namespace NowPlayingScreens {

void registerAll()
{
    ScreenClasses::registerScreen(QStringLiteral("NowPlayingViewController"), ScreenClasses::kPlainInit,
                                  [](const ScreenArguments&) -> ViewController* { return NPMainWindow::load(); });
}

}
