#include "ServerDouble.h"

ServerDouble::ServerDouble(quint16 httpPort) : http_(httpPort), cometd_(http_), jsonrpc_(http_), artwork_(http_), players_(http_, cometd_) {}

bool ServerDouble::start() { return http_.listen(); }
