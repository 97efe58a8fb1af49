// ZVTracksMenu: the list of a track menu, the tracks of one album or
// playlist that a server menu offers. It leaves out the server's "play all"
// rows (the screen has its own) and numbers the playable tracks, those that
// carry their parameters, as "playlistIndex" from "1" in list order, page
// after page.
#pragma once

#include "ZVMenu.h"

class ZVTracksMenu : public ZVMenu {
    Q_OBJECT
    friend class ZVBaseList;

public:
    static constexpr int32_t kServerOrder = 0x200000;

    static std::unique_ptr<ZVTracksMenu> withCommand(const Value& command, Action action);

    int playableTracks() const { return playableTracks_; }
    void setPlayableTracks(int n) { playableTracks_ = n; }
    // The item key under which a playable track carries its parameters.
    QString paramsString() const { return paramsString_; }
    void setParamsString(const QString& key) { paramsString_ = key; }

    void popCometdList(const Dict& message) override;
    int preprocessList(const List& items) override;
    void analyzeList(const List& items) override;

protected:
    ZVTracksMenu() = default;

private:
    int playableTracks_ = 0;
    QString paramsString_ = QStringLiteral("params");
};
