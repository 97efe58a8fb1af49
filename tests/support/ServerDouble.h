// ServerDouble: the loopback double of a music server: one object per
// protocol, on ports that are ephemeral unless given. Later protocols
// (JSON-RPC, images, SlimProto, discovery) join it here.
#pragma once

#include "CometdDouble.h"
#include "HttpDouble.h"

#include <QString>

class ServerDouble {
public:
    explicit ServerDouble(quint16 httpPort = 0);

    bool start();
    HttpDouble& http() { return http_; }
    CometdDouble& cometd() { return cometd_; }
    const CometdDouble& cometd() const { return cometd_; }
    quint16 httpPort() const { return http_.port(); }
    QString address() const { return http_.hostPort(); }  // "127.0.0.1:<port>"

private:
    HttpDouble http_;
    CometdDouble cometd_;
};
