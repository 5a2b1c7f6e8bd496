// The output devices behind the audio facade (platform/audio.h).
//
// A device plays voices: one per stream, each reading its own AudioSource.
// Positions are in frames of the source. The facade calls a device from the
// engine's threads only; a device that plays on a thread of its own guards
// what that thread shares.
#pragma once

#include <cstdint>
#include <memory>

class AudioSource;

class AudioVoice {
public:
    virtual ~AudioVoice() = default;  // afterwards the device never reads the source
    virtual void Play() = 0;
    // Stops at the frame being heard; Play resumes there.
    virtual void Stop() = 0;
    // The frame being heard; at the end of the source the voice stops there.
    virtual int64_t Position() = 0;
    virtual void Seek(int64_t frame) = 0;
    virtual void SetVolume(float volume) = 0;
};

class AudioDevice {
public:
    virtual ~AudioDevice() = default;
    virtual void Start() = 0;
    // Null when the device cannot play this source's layout.
    virtual std::unique_ptr<AudioVoice> NewVoice(AudioSource* source) = 0;
};

// The system's default output through SDL; null when none opens.
std::unique_ptr<AudioDevice> AudioOpenSystemDevice(uint32_t freq);
// The no-sound device: always opens; positions follow the monotonic counter.
std::unique_ptr<AudioDevice> AudioOpenNoSoundDevice();
