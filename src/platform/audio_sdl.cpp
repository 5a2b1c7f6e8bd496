// The system's sound output through SDL2.
//
//   Voice     decoding into SDL's converter, mixing, the heard position
//   Device    the SDL device and its callback
//
// SDL calls the mixing callback on its own thread with the device lock held;
// every voice operation of the engine's thread takes the same lock, so the
// two never see a voice half-changed. Nothing on SDL's thread logs.

#include <SDL.h>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "log/log.h"
#include "platform/audio_device.h"
#include "platform/audio_source.h"

namespace {

typedef std::chrono::steady_clock Clock;

// Source frames decoded per step; the device asks for about this many.
constexpr int kBlockFrames = 1024;

// The most the converter stretches or squeezes a source: one block then makes
// at most this many device blocks, and a callback decodes at most this many
// blocks. Real music is within a factor of ten of any output's rate.
constexpr int kMostRateRatio = 32;

class SDLDevice;

// ---------------------------------------------------------------------------
// Voice
// ---------------------------------------------------------------------------

// The heard position: each callback hands the device one buffer, which is
// heard from then on. Between callbacks the position moves on the clock, but
// never beyond that buffer, and it never goes back.
class SDLVoice : public AudioVoice {
public:
    SDLVoice(SDLDevice* device, AudioSource* source, SDL_AudioStream* stream, int outChannels, int outRate);
    ~SDLVoice() override;

    void Play() override;
    void Stop() override;
    int64_t Position() override;
    void Seek(int64_t frame) override;
    void SetVolume(float volume) override;

    // On SDL's thread, device locked: adds this voice's next frames to out.
    void Mix(float* out, int frames);

private:
    class Lock {
    public:
        explicit Lock(SDLDevice* device);
        ~Lock();

    private:
        SDLDevice* device_;
    };

    int64_t PositionLocked();
    void SeekLocked(int64_t frame);

    SDLDevice* const device_;
    AudioSource* const source_;
    SDL_AudioStream* const stream_;
    const int outChannels_;
    const double ratio_;  // source frames per device frame
    std::vector<float> block_;
    std::vector<float> mixed_;

    bool playing_ = false;
    float volume_ = 1.0f;
    int64_t base_ = 0;         // where the decoder was last put
    int64_t decoded_ = 0;      // frames decoded since then
    bool drained_ = false;     // the decoder has given everything
    int64_t anchorFrame_ = 0;  // heard at anchorTime_
    double anchorSpan_ = 0.0;  // frames of the buffer handed at anchorTime_
    Clock::time_point anchorTime_;
    int64_t heard_ = 0;  // the last position reported
};

// ---------------------------------------------------------------------------
// Device
// ---------------------------------------------------------------------------

// Set while SDL's audio is up without a device: a failed open leaves it up,
// because leaving joins SDL's device-watch thread, which sleeps in 100 ms
// steps, and a machine without sound would pay that on every start for a
// device that never opened. The next attempt reuses it.
bool gAudioKept = false;

class SDLDevice : public AudioDevice {
public:
    ~SDLDevice() override
    {
        if (id_) SDL_CloseAudioDevice(id_);
        if (keepAudio_) gAudioKept = true;
        else SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

    void KeepAudio() { keepAudio_ = true; }

    bool Open(uint32_t freq)
    {
        SDL_AudioSpec want{};
        want.freq = freq > 0 && freq <= 384000 ? int(freq) : 44100;
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = kBlockFrames;
        want.callback = Callback;
        want.userdata = this;
        // The format stays float (SDL converts if the card wants another);
        // rate and channels are the card's.
        id_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have_,
                                  SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
        return id_ != 0;
    }

    void Start() override { SDL_PauseAudioDevice(id_, 0); }

    std::unique_ptr<AudioVoice> NewVoice(AudioSource* source) override
    {
        if (source->Channels() > 8) return nullptr;  // SDL converts up to 7.1
        if (int64_t(source->Rate()) > int64_t(have_.freq) * kMostRateRatio ||
            int64_t(source->Rate()) * kMostRateRatio < int64_t(have_.freq))
            return nullptr;
        SDL_AudioStream* stream = SDL_NewAudioStream(AUDIO_F32SYS, Uint8(source->Channels()), source->Rate(),
                                                     AUDIO_F32SYS, have_.channels, have_.freq);
        if (!stream) return nullptr;
        auto voice = std::make_unique<SDLVoice>(this, source, stream, have_.channels, have_.freq);
        SDL_LockAudioDevice(id_);
        voices_.push_back(voice.get());
        SDL_UnlockAudioDevice(id_);
        return voice;
    }

    void Remove(SDLVoice* voice)
    {
        SDL_LockAudioDevice(id_);
        voices_.erase(std::remove(voices_.begin(), voices_.end(), voice), voices_.end());
        SDL_UnlockAudioDevice(id_);
    }

    SDL_AudioDeviceID Id() const { return id_; }

private:
    static void Callback(void* user, Uint8* bytes, int length)
    {
        SDLDevice* device = static_cast<SDLDevice*>(user);
        std::fill(bytes, bytes + length, Uint8(0));
        int frames = length / int(sizeof(float) * device->have_.channels);
        float* out = reinterpret_cast<float*>(bytes);
        for (SDLVoice* voice : device->voices_) voice->Mix(out, frames);
    }

    SDL_AudioDeviceID id_ = 0;
    SDL_AudioSpec have_{};
    std::vector<SDLVoice*> voices_;
    bool keepAudio_ = false;
};

// ---------------------------------------------------------------------------
// Voice (continued)
// ---------------------------------------------------------------------------

SDLVoice::Lock::Lock(SDLDevice* device) : device_(device)
{
    SDL_LockAudioDevice(device_->Id());
}

SDLVoice::Lock::~Lock()
{
    SDL_UnlockAudioDevice(device_->Id());
}

SDLVoice::SDLVoice(SDLDevice* device, AudioSource* source, SDL_AudioStream* stream, int outChannels, int outRate)
    : device_(device), source_(source), stream_(stream), outChannels_(outChannels),
      ratio_(double(source->Rate()) / double(outRate)), block_(size_t(source->Channels()) * kBlockFrames),
      anchorTime_(Clock::now())
{
}

SDLVoice::~SDLVoice()
{
    device_->Remove(this);
    SDL_FreeAudioStream(stream_);
}

void SDLVoice::Play()
{
    Lock lock(device_);
    if (playing_) return;
    if (heard_ >= source_->Frames()) SeekLocked(0);
    playing_ = true;
    anchorFrame_ = heard_;
    anchorSpan_ = 0.0;
    anchorTime_ = Clock::now();
}

void SDLVoice::Stop()
{
    Lock lock(device_);
    int64_t at = PositionLocked();
    playing_ = false;
    // What was decoded ahead of the listener is dropped: play resumes at what
    // was heard last.
    SeekLocked(at);
}

int64_t SDLVoice::Position()
{
    Lock lock(device_);
    return PositionLocked();
}

void SDLVoice::Seek(int64_t frame)
{
    Lock lock(device_);
    SeekLocked(frame);
}

void SDLVoice::SetVolume(float volume)
{
    Lock lock(device_);
    volume_ = volume;
}

int64_t SDLVoice::PositionLocked()
{
    if (!playing_) return heard_;
    int64_t frames = source_->Frames();
    double elapsed = std::chrono::duration<double>(Clock::now() - anchorTime_).count();
    double into = std::min(std::max(elapsed, 0.0) * source_->Rate(), anchorSpan_);
    int64_t at = std::min(anchorFrame_ + int64_t(into), frames);
    heard_ = std::max(heard_, at);
    if (heard_ >= frames) playing_ = false;
    return heard_;
}

void SDLVoice::SeekLocked(int64_t frame)
{
    source_->Seek(frame);
    SDL_AudioStreamClear(stream_);
    base_ = frame;
    decoded_ = 0;
    drained_ = false;
    anchorFrame_ = frame;
    anchorSpan_ = 0.0;
    anchorTime_ = Clock::now();
    heard_ = frame;
}

void SDLVoice::Mix(float* out, int frames)
{
    if (!playing_ || frames <= 0) return;
    const int frameBytes = int(sizeof(float)) * outChannels_;
    const int wanted = frames * frameBytes;

    while (!drained_ && SDL_AudioStreamAvailable(stream_) < wanted) {
        int64_t got = source_->Read(block_.data(), kBlockFrames);
        if (got <= 0) {
            drained_ = true;
            SDL_AudioStreamFlush(stream_);
            break;
        }
        SDL_AudioStreamPut(stream_, block_.data(), int(got * source_->Channels() * int64_t(sizeof(float))));
        decoded_ += got;
    }

    if (mixed_.size() < size_t(frames) * outChannels_) mixed_.resize(size_t(frames) * outChannels_);
    int got = std::max(SDL_AudioStreamGet(stream_, mixed_.data(), wanted), 0) / frameBytes;
    for (int i = 0; i < got * outChannels_; i++) out[i] += mixed_[i] * volume_;

    // This buffer starts where the frames still waiting in the converter and
    // the ones just handed over begin.
    int ahead = SDL_AudioStreamAvailable(stream_) / frameBytes;
    int64_t start = base_ + decoded_ - int64_t(std::llround((ahead + got) * ratio_));
    anchorFrame_ = std::min(std::max(start, base_), source_->Frames());
    anchorSpan_ = got * ratio_;
    anchorTime_ = Clock::now();
    if (drained_ && got == 0 && ahead == 0) {
        // Everything was handed over by the previous buffer, which has
        // played by now.
        heard_ = source_->Frames();
        playing_ = false;
    }
}

}  // namespace

std::unique_ptr<AudioDevice> AudioOpenSystemDevice(uint32_t freq)
{
    // Left to itself SDL turns Ctrl+C and SIGTERM into an event nobody here
    // reads, and the program could no longer be stopped; the window layer
    // handles them (platform/signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!gAudioKept && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        LOG_INFO("no sound output: %s", SDL_GetError());
        return nullptr;
    }
    gAudioKept = false;  // the device below holds it now
    auto device = std::make_unique<SDLDevice>();
    if (!device->Open(freq)) {
        LOG_INFO("no sound output: %s", SDL_GetError());
        device->KeepAudio();
        return nullptr;
    }
    return device;
}
