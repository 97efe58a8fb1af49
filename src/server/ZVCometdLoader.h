// ZVCometdLoader: loads a long server list page by page. It sends a menu
// command with a start index and a page size as a Cometd request message,
// hands every reply message to its target and asks for the next page until
// the total the server reports has been read. Each start takes the current
// server (and, when made for a player, the current player); while that
// server's stream is not subscribed it tries again every 10 s.
#pragma once

#include "ZVCometdRequest.h"

#include <QPointer>
#include <QString>

class ZVNotificationStream;

// What a list model asks of its paged loader, whatever road the pages take.
class ZVListLoaderProtocol {
public:
    virtual ~ZVListLoaderProtocol() = default;
    // Loads from the first page, dropping whatever was under way.
    virtual void startLoading() = 0;
};

class ZVCometdLoader : public ZVCometdRequest, public ZVListLoaderProtocol {
    Q_OBJECT
public:
    static constexpr int kFirstPage = 100;
    static constexpr int kFurtherPages = 200;
    static constexpr int kOnlyFirstPage = -1;
    static constexpr double kStreamRetry = 10.0;

    // Each reply message, with the player the loader sends for (or none).
    using ReplyAction = std::function<void(const Dict& message, ZVPlayer* player)>;

    // A loader that sends for the current player (taken at each start).
    ZVCometdLoader(ZVServer* server, ZVPlayer* player);
    // A loader that sends without a player ("" as player id).
    explicit ZVCometdLoader(ZVServer* server);
    ~ZVCometdLoader() override;

    // A menu command {"cmd": [words], "params": {...}}, or a text taken as an address.
    void setJiveCommand(const Value& command) { cmdDict_ = command; }
    Value jiveCommand() const { return cmdDict_; }
    // 0 gives the default (100, 200); a further size of -1 loads the first page only.
    void setStartIncrement(int first, int further);
    void setCountKey(const QString& countKey, const QString& loopKey);
    // Reply: each reply message and the player. Error: the bracketed text and none.
    void setTarget(QObject* target, ReplyAction reply, ErrorAction error);

    void startLoading() override;
    // Also drops a waiting restart; nothing is called afterwards.
    void cancel() override;

    // The loader's own stream action.
    void processListResponse(const Dict& message);

    int hasRead() const { return hasRead_; }
    int startIncrement() const { return startIncrement_; }
    int increment() const { return increment_; }
    QString countKey() const { return countKey_; }
    QString loopKey() const { return loopKey_; }
    // Waiting for the stream to be subscribed.
    bool isWaitingForStream() const;

protected:
    HttpCall constructRequest() const override;
    QByteArray constructBody() const override;
    void collect() override;
    void evaluateConnectionError() override;

private:
    // Builds the page message for start and count; false when the command is no menu command.
    bool makeCmdFrom(int start, int count);
    void dropPage();
    void send();
    bool isTextCommand() const { return cmdDict_.isString(); }

    Value cmdDict_;
    QString countKey_ = QStringLiteral("count");
    QString loopKey_ = QStringLiteral("item_loop");
    int startIncrement_ = 0;
    int increment_ = 0;
    int hasRead_ = 0;
    int cmdID_ = 0;
    bool recall_ = false;
    bool stopped_ = false;  // cancelled, until the next start
    quint64 loadSerial_ = 0;  // counts starts
    bool followsPlayer_ = false;
    ReplyAction replyAction_;

    // The notifier of the page in flight.
    QPointer<ZVNotificationStream> pageStream_;
    QString pageChannel_;
};
