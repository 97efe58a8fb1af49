// ZVRadios: the Internet radio providers and music services of the current
// server as one list: the "radios" query first, then "music_services",
// each one page of up to 100, in the server's order, with the screen's own
// items (the stream-address entry) ahead of them once the radios are in.
// The class side keeps every provider command ever listed, so that the menu
// screen can tell a provider's command when it meets one.
#pragma once

#include "ZVBaseList.h"

#include <optional>

class ZVRadios : public ZVBaseList {
    Q_OBJECT
    friend class ZVBaseList;

public:
    static constexpr double kSecondQueryDelay = 0.1;

    // Loads at once; the additional items are not shown before the radios reply.
    static std::unique_ptr<ZVRadios> withAdditionalItems(const Dict& criterion, int32_t sort, Action action, int capacity,
                                                         const List& additionalItems);
    ~ZVRadios() override;

    List additionalItems() const { return additionalItems_; }

    void popList(const Dict& data) override;
    // The list goes to the error state and tells its target (the banner shows the error).
    void popError(const QString& error) override;
    void indexMake() override;

    // Every provider command listed so far, or none before the first reply.
    static std::optional<QStringList> radioCommands();
    static void resetForTests();

protected:
    ZVRadios() = default;
    // "radios" while its reply is awaited, then "music_services".
    Dict cmdLoadDict() const override;
    void setIncrements(ZVCometdLoader& loader) const override;
    QString loopIdentifier() const override;

private:
    void startMusicServices();
    void rememberCommands() const;

    List additionalItems_ = List();
};
