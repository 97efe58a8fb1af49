/*
 * Builds a modal menu around the "register" command, puts a note about the device identifier into
 * it and shows it in its own navigation controller.
 */
#include "AccountSetupMenu.h"

#include "BVMenu.h"
#include "Color.h"
#include "DeviceInfo.h"
#include "Log.h"
#include "NavigationBar.h"
#include "NavigationController.h"

#include <QCoreApplication>

namespace {
// The value of SortFlag::Text: sections follow the item key "text", with no server sort word and
// no local sort keys.
constexpr int kSortOrder = 131072;

QString tr(const char* text) { return QCoreApplication::translate("AccountSetupMenu", text); }
}

namespace AccountSetupMenu {

NavigationController* make()
{
    // The loader adds the page's start and count after the command's words: "register 0 100 service:SN".
    const Dict command{{QStringLiteral("cmd"), List{QStringLiteral("register")}},
                       {QStringLiteral("params"), Dict{{QStringLiteral("service"), QStringLiteral("SN")}}}};
    auto* menu = new BVMenu(tr("Squeezebox Account"), Value(command), Dict::null(), kSortOrder);
    menu->setIsModal(true);
    // The text is translated with its placeholder and filled in afterwards, so one translation
    // serves every device model.
    const QString note = fillTemplate(
        tr("Registering this device (%@) with the service sends the service a unique identifier of the device (not "
           "the system's own identifier), so that the service can associate the device with your account and identify the "
           "players to control. How the service uses this information is outside this application's influence."),
        {DeviceInfo::model()});
    menu->addCustomItems(List{Dict{{QStringLiteral("type"), QStringLiteral("textArea")},
                                   {QStringLiteral("text"), note},
                                   {QStringLiteral("textarea"), note}}});
    auto* navigation = new NavigationController(menu);
    navigation->navigationBar()->setTintColor(Color::rgbF(0.0902, 0.2314, 0.4, 1.0));
    return navigation;
}

// False means only that the host already shows a modal screen. Without a host the result is true
// although nothing appears, so true is no proof that the menu is visible.
bool present(ViewController* host)
{
    if (!host) {
        Log::line(QStringLiteral("Account set-up: no screen to show it on"));
        return true;
    }
    // Checked before make() is called, so no menu is built that could not be shown.
    if (host->modalViewController())
        return false;
    host->presentModalViewController(make(), true);
    return true;
}
}
