// The no-sound device: nothing is decoded or heard, but every voice moves on
// the monotonic counter as a played one would, so a demo keeps its timing on
// a machine without sound (and tests can drive the counter by hand).

#include <cmath>

#include "platform/audio_device.h"
#include "platform/audio_source.h"
#include "platform/counter.h"

namespace {

class NoSoundVoice : public AudioVoice {
public:
    explicit NoSoundVoice(const AudioSource* source) : rate_(source->Rate()), frames_(source->Frames()) {}

    void Play() override
    {
        if (playing_) return;
        if (anchorFrame_ >= frames_) anchorFrame_ = 0;
        anchorTicks_ = PlatformCounter();
        playing_ = true;
    }

    void Stop() override
    {
        anchorFrame_ = Position();
        playing_ = false;
    }

    int64_t Position() override
    {
        if (!playing_) return anchorFrame_;
        double seconds = double(PlatformCounter() - anchorTicks_) / PlatformCounterFrequency();
        double advance = seconds > 0.0 ? std::floor(seconds * rate_) : 0.0;
        if (advance >= double(frames_ - anchorFrame_)) {
            anchorFrame_ = frames_;
            playing_ = false;
            return frames_;
        }
        return anchorFrame_ + int64_t(advance);
    }

    void Seek(int64_t frame) override
    {
        anchorFrame_ = frame;
        anchorTicks_ = PlatformCounter();
    }

    void SetVolume(float) override {}

private:
    const int rate_;
    const int64_t frames_;
    bool playing_ = false;
    int64_t anchorFrame_ = 0;  // the position at anchorTicks_
    int64_t anchorTicks_ = 0;
};

class NoSoundDevice : public AudioDevice {
public:
    void Start() override {}
    std::unique_ptr<AudioVoice> NewVoice(AudioSource* source) override
    {
        return std::make_unique<NoSoundVoice>(source);
    }
};

}  // namespace

std::unique_ptr<AudioDevice> AudioOpenNoSoundDevice()
{
    return std::make_unique<NoSoundDevice>();
}
