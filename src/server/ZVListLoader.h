// ZVListLoader: a paged list loader over plain JSON-RPC ("jsonrpc.js"),
// answering the same loader protocol as the Cometd loader: the first page's
// command, then, while fewer items than the reply's count have been read,
// the further-page command made from a format and the number read so far.
#pragma once

#include "ZVCometdLoader.h"
#include "ZVJSONRPCRequest.h"

#include <QString>

#include <functional>

class ZVListLoader : public ZVJSONRPCRequest, public ZVListLoaderProtocol {
    Q_OBJECT
public:
    // Each reply's "result" and the player.
    using ResultAction = std::function<void(const Dict& result, ZVPlayer* player)>;
    // A bracketed text and a detail (the server's error value), or none.
    using FailureAction = std::function<void(const QString& text, const Value& detail)>;

    ZVListLoader(ZVServer* server, ZVPlayer* player);

    // The first command as JSON array text with its start and count; the
    // further one with "%d" where the number of items read so far goes.
    // No further command: one page only.
    void setFirstCommand(const QString& first, const QString& more = QString());
    void setCountKey(const QString& countKey, const QString& loopKey);
    void setTarget(QObject* target, ResultAction result, FailureAction failure);

    void startLoading() override;

    int hasRead() const { return hasRead_; }
    QString firstLoaderString() const { return firstLoaderString_; }
    QString loadMoreString() const { return loadMoreString_; }

protected:
    void connectionDidFinishLoading(const QByteArray& body) override;

private:
    void fail(const QString& text, const Value& detail);

    QString firstLoaderString_;
    QString loadMoreString_;
    QString countKey_ = QStringLiteral("count");
    QString loopKey_ = QStringLiteral("item_loop");
    int hasRead_ = 0;
    bool followsPlayer_ = true;
    ResultAction result_;
    FailureAction failure_;
};
