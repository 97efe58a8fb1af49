// ServerDouble: the loopback double of a music server: one object per
// protocol, on ports that are ephemeral unless given: Cometd, JSON-RPC and
// images on the HTTP port; SlimProto, the audio source and UDP discovery on
// ports of their own.
#pragma once

#include "ArtworkDouble.h"
#include "AudioSourceDouble.h"
#include "BrowseLibraryDouble.h"
#include "CometdDouble.h"
#include "DiscoveryDouble.h"
#include "HttpDouble.h"
#include "ItemMenuDouble.h"
#include "JsonRpcDouble.h"
#include "LibraryDouble.h"
#include "MenuDouble.h"
#include "MusicFolderDouble.h"
#include "PlayerDouble.h"
#include "SlimProtoDouble.h"
#include "PlayingPlayerDouble.h"
#include "ScanDouble.h"

#include <QString>

class ServerDouble {
public:
    explicit ServerDouble(quint16 httpPort = 0, quint16 slimProtoPort = 0, quint16 audioPort = 0);

    bool start();
    // The discovery responder, answering with the HTTP port as its JSON port.
    bool startDiscovery(quint16 port = 0);
    HttpDouble& http() { return http_; }
    CometdDouble& cometd() { return cometd_; }
    const CometdDouble& cometd() const { return cometd_; }
    JsonRpcDouble& jsonrpc() { return jsonrpc_; }
    ArtworkDouble& artwork() { return artwork_; }
    PlayerDouble& players() { return players_; }
    SlimProtoDouble& slimproto() { return slimproto_; }
    AudioSourceDouble& audio() { return audio_; }
    LibraryDouble& library() { return library_; }
    PlayingPlayerDouble& playing() { return playing_; }
    DiscoveryDouble& discovery() { return discovery_; }
    MenuDouble& menus() { return menus_; }
    BrowseLibraryDouble& browse() { return browse_; }
    ScanDouble& scan() { return scan_; }
    ItemMenuDouble& itemMenus() { return itemMenus_; }
    MusicFolderDouble& musicFolder() { return musicFolder_; }
    quint16 httpPort() const { return http_.port(); }
    QString address() const { return http_.hostPort(); }  // "127.0.0.1:<port>"

private:
    HttpDouble http_;
    CometdDouble cometd_;
    JsonRpcDouble jsonrpc_;
    ArtworkDouble artwork_;
    PlayerDouble players_;
    PlayingPlayerDouble playing_;
    SlimProtoDouble slimproto_;
    AudioSourceDouble audio_;
    LibraryDouble library_;
    DiscoveryDouble discovery_;
    MenuDouble menus_;
    BrowseLibraryDouble browse_;
    ScanDouble scan_;
    ItemMenuDouble itemMenus_;
    MusicFolderDouble musicFolder_;
};
