/*
 * Wires the protocol doubles together: the later ones register with the HTTP, Cometd and JSON-RPC
 * objects passed to them, so the header must declare those first.
 */
#include "ServerDouble.h"

ServerDouble::ServerDouble(quint16 httpPort, quint16 slimProtoPort, quint16 audioPort)
    : http_(httpPort), cometd_(http_), jsonrpc_(http_), artwork_(http_), players_(http_, cometd_), playing_(players_), slimproto_(slimProtoPort),
      audio_(audioPort), library_(cometd_, jsonrpc_, artwork_), menus_(cometd_, library_),
      browse_(cometd_, jsonrpc_, library_, players_, playing_), scan_(cometd_, jsonrpc_),
      itemMenus_(http_, cometd_, jsonrpc_, players_), musicFolder_(cometd_, jsonrpc_, players_)
{
}

bool ServerDouble::start() { return http_.listen() && slimproto_.listen() && audio_.listen(); }

bool ServerDouble::startDiscovery(quint16 port)
{
    // The port is read here, so start() must have bound it before.
    discovery_.setJsonPort(http_.port());
    return discovery_.listen(port);
}
