#include "ServerDouble.h"

ServerDouble::ServerDouble(quint16 httpPort) : http_(httpPort), cometd_(http_) {}

bool ServerDouble::start() { return http_.listen(); }
