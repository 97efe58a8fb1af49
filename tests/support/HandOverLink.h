// HandOverLink: two server doubles between which players move as between
// two real servers: a player told to "connect" to the other one leaves the
// first server's list and, a moment later, shows up in the other's with what
// it was playing (its group left behind), each server pushing its status.
#pragma once

#include "Value.h"

#include <QObject>
#include <QString>

class ServerDouble;

class HandOverLink final : public QObject {
    Q_OBJECT
public:
    HandOverLink(ServerDouble& a, ServerDouble& b, QObject* parent = nullptr);

    int moves() const { return moves_; }

private:
    void commandApplied(ServerDouble& from, ServerDouble& to, const QString& playerID, const List& words);

    ServerDouble& a_;
    ServerDouble& b_;
    int moves_ = 0;
};
