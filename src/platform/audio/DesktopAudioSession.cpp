/*
 * Takes interruption reports from the thread that raises them to the session's listener, by
 * queueing a call on context_.
 */
#include "DesktopAudioSession.h"

#include "AudioInterruptions.h"

#include <QMetaObject>
#include <QPointer>

DesktopAudioSession::DesktopAudioSession()
{
    QPointer<QObject> context(&context_);
    AudioInterruptions::setSink([this, context](AudioInterruptions::Kind kind) {
        if (!context)
            return;
        QMetaObject::invokeMethod(
            context.data(),
            [this, kind] {
                // Looked up on delivery, so a listener changed since the report is honoured.
                Listener* l = listener();
                if (!l)
                    return;
                if (kind == AudioInterruptions::Kind::Began)
                    l->audioInterruptionBegan();
                else
                    l->audioInterruptionEnded(true);
            },
            Qt::QueuedConnection);
    });
}

// The sink captures this and must not outlive it.
DesktopAudioSession::~DesktopAudioSession() { AudioInterruptions::setSink({}); }
