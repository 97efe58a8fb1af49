/*
 * Writes blocks of zeros to a paced null output from a worker thread between play() and stop().
 */
#include "SilentKeepAlive.h"

#include "PacedOutput.h"

#include <QByteArray>

SilentKeepAlive::SilentKeepAlive() : output_(std::make_unique<NullOutput>(PacedOutput::Pace::RealTime)) {}

SilentKeepAlive::~SilentKeepAlive() { stop(); }

bool SilentKeepAlive::play()
{
    if (playing_)
        return true;
    PcmFormat f;
    f.sampleRate = 8000;
    f.channels = 1;
    if (!output_->open(f, nullptr))
        return false;
    output_->setVolume(0);
    playing_ = true;
    thread_ = std::thread([this] {
        const QByteArray silence(1600, '\0');  // a tenth of a second
        while (playing_ && output_->write(silence.constData(), size_t(silence.size()))) {
        }
    });
    return true;
}

void SilentKeepAlive::stop()
{
    // The flag goes down before the interrupt, so even if a write() returns true once more the
    // loop ends and join() can finish.
    playing_ = false;
    output_->interrupt();
    if (thread_.joinable())
        thread_.join();
}
