/*
 * Answers are put together from application-state flags on every call, with isEnabled as the gate:
 * while it is false nothing is blocked or hidden, whatever the other flags say.
 */
#include "PartyModeQueries.h"

#include "AppDelegate.h"
#include "AppStateKeys.h"

namespace PartyModeQueries {

bool isEnabled() { return AppDelegate::shared().boolAppStateForKey(AppStateKey::partyModeEnabled); }

bool blockPlay() { return isEnabled() && !AppDelegate::shared().boolAppStateForKey(AppStateKey::partyModeKidsMode); }

bool blockPlaylist()
{
    return isEnabled() && AppDelegate::shared().boolAppStateForKey(AppStateKey::partyModeBlockPlaylistManagement);
}

bool blockPlayerManagement()
{
    return isEnabled() && AppDelegate::shared().boolAppStateForKey(AppStateKey::partyModeBlockPlayerManagement);
}

Dict ignoreItems()
{
    Dict hidden;
    if (!isEnabled())
        return hidden;
    // Copied entry by entry so that the insert below lands in the new Dict, not in the stored one;
    // a stored value of another type counts as no choice.
    const Value stored = AppDelegate::shared().getAppStateForKey(AppStateKey::partyModeIgnoreItems);
    if (stored.isDict()) {
        for (const auto& e : stored.toDict().entries())
            hidden.insert(e.first, e.second);
    }
    if (blockPlayerManagement())
        hidden.insert(QStringLiteral("settingsPlayer"), Value(Dict()));
    return hidden;
}

}
