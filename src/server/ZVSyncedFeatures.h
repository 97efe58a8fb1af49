// ZVSyncedFeatures: the control interface that a player and a sync group
// share, so that a screen drives either without knowing which it has.
#pragma once

#include "Value.h"

#include <cstdint>

// Tri-state switch values of power and mute.
namespace SyncedState {
inline constexpr int32_t Off = 0;
inline constexpr int32_t On = 2147483647;
inline constexpr int32_t Mixed = 1;  // only a sync group whose members differ
}

// Volume levels: what a volume command may do.
namespace VolumeLevel {
inline constexpr int Absolute = 8;
inline constexpr int Steps = 1;
inline constexpr int None = 0;
}

class ZVSyncedFeatures {
public:
    virtual ~ZVSyncedFeatures() = default;

    virtual float volume() const = 0;
    virtual void setVolume(float volume) = 0;
    virtual int32_t power() const = 0;
    virtual void setPower(int32_t power) = 0;
    virtual int32_t mute() const = 0;
    virtual void setMute(int32_t mute) = 0;
    virtual bool digitalVolumeControl() const = 0;
    virtual void setDigitalVolumeControl(bool on) = 0;
    virtual int volumeFeatureLevel() const = 0;
    virtual int volFeatures() const = 0;
    virtual void setVolFeatures(int features) = 0;

    virtual void doVolume(float volume) = 0;
    virtual void doVolumeWithNumber(const Value& volume) = 0;
    // The id of the (last) command that went out, or -1 when none could.
    virtual int doVolumeUp(float step) = 0;
    virtual int doVolumeDown(float step) = 0;
    virtual void doPower(bool on) = 0;
    virtual void doMute(bool on) = 0;
    virtual bool isMyself() const = 0;
};
