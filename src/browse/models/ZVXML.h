// ZVXML: the list of one plug-in item menu (podcasts, radio providers, music
// services): the query is the plug-in's command word followed by "items",
// with the item's id and any search text as parameters; the items come in
// "loop_loop". Its first page decides how the screen shows it: in menu
// style (it holds texts to read), with images, and with letter sections by
// "name" or "title" or numbered in the server's order. It keeps no cache,
// has no master and is no running task.
#pragma once

#include "ZVAnalyzedList.h"

#include <memory>

class ZVXML : public ZVAnalyzedList {
    Q_OBJECT
    friend class ZVBaseList;

public:
    static constexpr uint32_t kCompareOptions = 193;  // case- and diacritic-insensitive, numeric

    // Loads at once. The criterion ({"item_id": id}) and the search text may be none.
    static std::unique_ptr<ZVXML> withCommand(const QString& cmd, const Dict& criterion, int32_t sort, const QString& search, Action action,
                                              int capacity);

    QString cmd() const { return cmd_; }
    void setCmd(const QString& cmd) { cmd_ = cmd; }
    QString search() const { return search_; }
    // The first page holds an item of type "text".
    bool isMenuStyle() const { return isMenuStyle_; }
    // The first page holds an item with an "image".
    bool hasImages() const { return hasImages_; }

    void analyzeList(const Dict& data) override;

protected:
    ZVXML() = default;
    // {"cmd": [cmd, "items"], "params": {"search": text, ...criterion}}; a criterion's "search" wins.
    Dict cmdLoadDict() const override;
    QString loopIdentifier() const override { return QStringLiteral("loop_loop"); }

private:
    void initWithCommand(const QString& cmd, const Dict& criterion, int32_t sort, const QString& search, Action action, int capacity);

    QString cmd_;
    QString search_;
    bool isMenuStyle_ = false;
    bool hasImages_ = false;
};
