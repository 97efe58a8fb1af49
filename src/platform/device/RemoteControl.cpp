#include "RemoteControl.h"

#include "HandOffQueue.h"
#include "MprisService.h"

#include <QCoreApplication>
#include <QThread>

RemoteControl& RemoteControl::shared()
{
    static auto* remote = [] {
        auto* made = new RemoteControl();  // lives for the process
        // Its bus service and receiver belong to the main thread, whoever asks first.
        if (QCoreApplication* app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *remote;
}

RemoteControl::~RemoteControl() = default;

void RemoteControl::beginReceivingRemoteControlEvents()
{
    if (QThread::currentThread() != thread()) {
        // Through our own hand-off, so that ThreadSanitizer sees the order as well.
        HandOffQueue::toMainThread(this, [this] { beginReceivingRemoteControlEvents(); });
        return;
    }
    receiving_ = true;
    if (!mpris_)
        mpris_ = std::make_unique<MprisService>(*this);
    mpris_->registerOnBus();
}

void RemoteControl::endReceivingRemoteControlEvents()
{
    receiving_ = false;
    // Off the bus, so the desktop hands its media keys to another player.
    mpris_.reset();
}

bool RemoteControl::isOnSessionBus() const { return mpris_ && !mpris_->serviceName().isEmpty(); }

QString RemoteControl::serviceName() const { return mpris_ ? mpris_->serviceName() : QString(); }

void RemoteControl::setReceiver(QObject* context, std::function<void(const RemoteControlEvent&)> receiver)
{
    receiverContext_ = context;
    receiver_ = std::move(receiver);
}

void RemoteControl::deliver(int subtype)
{
    if (!receiving_ || !receiver_ || !receiverContext_)
        return;
    receiver_(RemoteControlEvent{subtype});
}

void RemoteControl::setNowPlaying(const QString& title, Playback playback)
{
    if (title == title_ && playback == playback_)
        return;
    title_ = title;
    playback_ = playback;
    if (mpris_)
        mpris_->announceChanges();
    Q_EMIT nowPlayingChanged();
}

void RemoteControl::resetForTests()
{
    endReceivingRemoteControlEvents();
    receiverContext_.clear();
    receiver_ = nullptr;
    title_.clear();
    playback_ = Playback::Stopped;
}
