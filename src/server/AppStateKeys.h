// The keys of the application state, and the defaults their readers and the
// settings defaults use. Switches are stored as the texts "0"/"1", defaults as numbers.
#pragma once

#include <QLatin1String>

namespace AppStateKey {
// Settings switches.
inline constexpr QLatin1String preventSleep{"preventSleep"};
inline constexpr QLatin1String keepConnection{"keepConnection"};
inline constexpr QLatin1String enablePlayback{"enablePlayback"};
inline constexpr QLatin1String pauseOnCall{"pauseOnCall"};
inline constexpr QLatin1String useBigCover{"useBigCover"};
inline constexpr QLatin1String noSyncControl{"noSyncControl"};
inline constexpr QLatin1String autoNowPlaying{"autoNowPlaying"};
inline constexpr QLatin1String playotherNoOverride{"playotherNoOverride"};
inline constexpr QLatin1String albumsortAlbum{"albumsortAlbum"};
inline constexpr QLatin1String inhibitPushout{"inhibitPushout"};
inline constexpr QLatin1String connectLastServer{"connectLastServer"};

// Party mode.
inline constexpr QLatin1String partyModeEnabled{"partyModeEnabled"};
inline constexpr QLatin1String partyModeBlockPlayerManagement{"PartyModeBlockPlayerManagement"};
inline constexpr QLatin1String partyModeBlockPlaylistManagement{"PartyModeBlockPlaylistManagement"};
inline constexpr QLatin1String partyModeKidsMode{"PartyModeKidsMode"};
inline constexpr QLatin1String partyModeIgnoreItems{"partyModeIgnoreItems"};
inline constexpr QLatin1String partyModePassword{"PartyModePassword"};
// The password in force while none is stored (never logged).
inline constexpr QLatin1String partyModeDefaultPassword{"PartyModeDefaultPassword"};

// Identity, servers and players.
inline constexpr QLatin1String MAC{"MAC"};
inline constexpr QLatin1String serverURL{"server_URL"};
inline constexpr QLatin1String serverName{"server_name"};
inline constexpr QLatin1String serverconfigs{"serverconfigs"};
inline constexpr QLatin1String serverinfo{"serverinfo"};
inline constexpr QLatin1String ignoredarticles{"ignoredarticles"};
inline constexpr QLatin1String currentPlayer{"currentPlayer"};
inline constexpr QLatin1String serverdata{"serverdata"};
inline constexpr QLatin1String WOLMAC{"WOLMAC"};
inline constexpr QLatin1String hideServers{"hideServers"};
// The salt of the device identifier's digest (never logged).
inline constexpr QLatin1String deviceIdentifierSalt{"DeviceIdentifierSalt"};

// The online service: addresses, domains, names, API client id and signing
// secret; a missing value is its default (ZVSqueezeNetwork).
inline constexpr QLatin1String onlineServiceURL{"onlineServiceURL"};
inline constexpr QLatin1String onlineServiceDomain{"onlineServiceDomain"};
inline constexpr QLatin1String onlineServiceOlderDomain{"onlineServiceOlderDomain"};
inline constexpr QLatin1String onlineServiceOlderHost{"onlineServiceOlderHost"};
inline constexpr QLatin1String onlineServiceName{"onlineServiceName"};
inline constexpr QLatin1String onlineServiceTestURL{"onlineServiceTestURL"};
inline constexpr QLatin1String onlineServiceTestDomains{"onlineServiceTestDomains"};
inline constexpr QLatin1String onlineServiceTestOlderDomain{"onlineServiceTestOlderDomain"};
inline constexpr QLatin1String onlineServiceTestOlderHost{"onlineServiceTestOlderHost"};
inline constexpr QLatin1String onlineServiceTestName{"onlineServiceTestName"};
inline constexpr QLatin1String onlineServiceClientId{"onlineServiceClientId"};
inline constexpr QLatin1String onlineServiceSecret{"onlineServiceSecret"};

// Tabs and tutorials ("1.0" once shown).
inline constexpr QLatin1String openTab{"openTab"};
inline constexpr QLatin1String tabOrder{"tabOrder"};
inline constexpr QLatin1String nowPlayingHelp{"NowPlayingHelp"};
inline constexpr QLatin1String contextmenuHelp{"ContextmenuHelp"};
inline constexpr QLatin1String modeHelp{"ModeHelp"};
inline constexpr QLatin1String multiPlayerHelp1{"MultiPlayerHelp1"};
inline constexpr QLatin1String allHelp{"AllHelp"};

// Streaming and browsing.
inline constexpr QLatin1String bitrateLimitCell{"bitrateLimitCell"};
inline constexpr QLatin1String bitrateLimitWiFi{"bitrateLimitWiFi"};
inline constexpr QLatin1String cachePlaylists{"cachePlaylists"};
inline constexpr QLatin1String playmode{"playmode"};
inline constexpr QLatin1String artistCacheHash{"ArtistCacheHash"};

// The online service's SlimProto hosts, for the address codes 1 and 2 of the second player client.
inline constexpr QLatin1String slimProtoServiceHost{"SlimProtoServiceHost"};
inline constexpr QLatin1String slimProtoServiceTestHost{"SlimProtoServiceTestHost"};
}

namespace AppStateDefault {
// Written as the number 1 by the settings and party-mode defaults when missing.
inline constexpr int enablePlayback = 1;
inline constexpr int autoNowPlaying = 1;
inline constexpr int partyModeEnabled = 1;
inline constexpr int partyModeKidsMode = 1;
// A word of six letters.
inline constexpr QLatin1String partyModeDefaultPassword{"guests"};
// What the readers use while nothing is stored.
inline constexpr QLatin1String MAC{"00:00:00:00:00:00"};
// Three words, 23 characters; the online service knows the device by the digest it salts.
inline constexpr QLatin1String deviceIdentifierSalt{"silver harbour lanterns"};
inline constexpr int bitrateLimitCell = 128;
inline constexpr int bitrateLimitWiFi = 0;
inline constexpr QLatin1String slimProtoServiceHost{"www.mysqueezebox.com"};
inline constexpr QLatin1String slimProtoServiceTestHost{"www.test.mysqueezebox.com"};
}
