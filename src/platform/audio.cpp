// The audio facade: error codes, stream handles and the choice of device.
//
//   State      the device, the streams, the last error of each thread
//   Device     version, init, start, free
//   Streams    create, free, conversions, play, stop, attributes, positions

#include "platform/audio.h"

#include <cmath>
#include <map>
#include <mutex>

#include "platform/audio_device.h"
#include "platform/audio_source.h"

// ---------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------

namespace {

struct Stream {
    // The voice is destroyed before the source it reads; after its destructor the device no longer
    // touches the source.
    ~Stream() { voice.reset(); }  // the device lets go of the source first

    std::unique_ptr<AudioSource> source;
    std::unique_ptr<AudioVoice> voice;
    float volume = 1.0f;
    // Set once the source is open; every conversion between bytes and frames divides or multiplies
    // by it.
    uint64_t frameBytes = 0;  // a 16-bit frame: channels x 2
};

// One mutex guards every field, and each public call holds it for the whole call.
struct State {
    std::mutex mutex;
    bool missing = false;
    // Declared before the streams, so at exit the streams go first.
    std::unique_ptr<AudioDevice> device;
    // Cleared by AudioInit and AudioFree, set by AudioStart; AudioPlay refuses until it is set.
    bool started = false;
    std::map<AudioHandle, std::unique_ptr<Stream>> streams;
    // The last handle given out; 0 is never given, since it means failure.
    AudioHandle lastHandle = 0;
};

State& Audio()
{
    // A function-local static, built on first use with thread-safe initialization.
    static State state;
    return state;
}

// Per thread, so a failure on one thread never overwrites another thread's code.
thread_local int tLastError = 0;

// Sets the code and returns the value, so a single return statement does both.
template <typename T>
T Result(int code, T value)
{
    tLastError = code;
    return value;
}

// The stream of a handle, or null with the error set.
Stream* Find(State& audio, AudioHandle handle)
{
    // On success no code is set here; the caller sets it through Result.
    auto it = audio.streams.find(handle);
    if (it == audio.streams.end()) {
        tLastError = kAudioErrorHandle;
        return nullptr;
    }
    return it->second.get();
}

}  // namespace

bool AudioAvailable()
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    return !audio.missing;
}

void AudioSetMissing(bool missing)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    audio.missing = missing;
}

// ---------------------------------------------------------------------------
// Device
// ---------------------------------------------------------------------------

uint32_t AudioGetVersion()
{
    return 0x02040000;
}

int AudioErrorGetCode()
{
    return tLastError;
}

bool AudioInit(int device, uint32_t freq)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    // A second init fails without touching the open device; AudioFree must come first.
    if (audio.device) return Result(kAudioErrorAlready, false);
    if (device == -1) {
        audio.device = AudioOpenSystemDevice(freq);
        if (!audio.device) return Result(kAudioErrorDriver, false);
    } else if (device == 0) {
        audio.device = AudioOpenNoSoundDevice();
    } else {
        return Result(kAudioErrorDevice, false);
    }
    // A new device starts stopped, so AudioStart is needed again before anything plays.
    audio.started = false;
    return Result(kAudioOk, true);
}

bool AudioStart()
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    if (!audio.device) return Result(kAudioErrorInit, false);
    audio.device->Start();
    audio.started = true;
    return Result(kAudioOk, true);
}

bool AudioFree()
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    if (!audio.device) return Result(kAudioErrorInit, false);
    // Streams go before the device that made their voices.
    audio.streams.clear();
    audio.device.reset();
    audio.started = false;
    return Result(kAudioOk, true);
}

// ---------------------------------------------------------------------------
// Streams
// ---------------------------------------------------------------------------

AudioHandle AudioStreamCreate(const void* data, uint64_t size)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    if (!audio.device) return Result(kAudioErrorInit, AudioHandle(0));

    auto stream = std::make_unique<Stream>();
    int error = kAudioOk;
    // Open reports its own failure through error, and that becomes the thread's code.
    stream->source = AudioSource::Open(data, size, &error);
    // An early return destroys the unregistered stream, and no handle is used up.
    if (!stream->source) return Result(error, AudioHandle(0));
    stream->voice = audio.device->NewVoice(stream->source.get());
    if (!stream->voice) return Result(kAudioErrorFormat, AudioHandle(0));
    stream->frameBytes = uint64_t(stream->source->Channels()) * 2;

    // Pre-increment skips 0 on wrap: after 0xFFFFFFFF the next handle is 1.
    if (++audio.lastHandle == 0) ++audio.lastHandle;
    audio.streams[audio.lastHandle] = std::move(stream);
    return Result(kAudioOk, audio.lastHandle);
}

bool AudioStreamFree(AudioHandle handle)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    if (!Find(audio, handle)) return false;
    // Erasing destroys the Stream: first its voice, then its source.
    audio.streams.erase(handle);
    return Result(kAudioOk, true);
}

double AudioBytes2Seconds(AudioHandle handle, uint64_t bytes)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    Stream* stream = Find(audio, handle);
    if (!stream) return -1.0;
    // Bytes over bytes per second: stereo at 44100 Hz gives 4 * 44100, so 176400 bytes read as 1.0
    // s.
    return Result(kAudioOk, double(bytes) / double(stream->frameBytes * stream->source->Rate()));
}

uint64_t AudioSeconds2Bytes(AudioHandle handle, double seconds)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    Stream* stream = Find(audio, handle);
    if (!stream) return UINT64_MAX;
    // Written as !(>=) so that NaN is refused as well as negatives.
    if (!(seconds >= 0.0)) return Result(kAudioErrorParameter, UINT64_MAX);
    // The nearest frame: a time set in whole milliseconds reads back as
    // itself, where rounding down would read half of them 1 ms early.
    double frames = std::round(seconds * stream->source->Rate());
    // Far past any length: still a whole frame, and still refused by a seek.
    uint64_t most = UINT64_MAX / stream->frameBytes;
    // Past this point the frame count would overflow the byte count, so it is held at the largest
    // whole-frame byte count.
    if (frames >= double(most)) return Result(kAudioOk, most * stream->frameBytes);
    // For example, 0.0015 s at 44100 Hz is 66.15 frames, rounded to 66; in stereo that is 264
    // bytes.
    return Result(kAudioOk, uint64_t(frames) * stream->frameBytes);
}

uint64_t AudioBytes2Milliseconds(AudioHandle handle, uint64_t bytes)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    Stream* stream = Find(audio, handle);
    if (!stream) return UINT64_MAX;
    // Whole seconds and the rest apart: frames * 1000 itself could pass 64 bits.
    const uint64_t frames = bytes / stream->frameBytes, rate = uint64_t(stream->source->Rate());
    // Example: 66150 frames at 44100 Hz gives 1 * 1000 + 22050 * 1000 / 44100, which is 1500 ms.
    return Result(kAudioOk, frames / rate * 1000 + frames % rate * 1000 / rate);
}

bool AudioPlay(AudioHandle handle)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    Stream* stream = Find(audio, handle);
    if (!stream) return false;
    // Only playing needs a started device; stopping, seeking and attributes do not.
    if (!audio.started) return Result(kAudioErrorStart, false);
    stream->voice->Play();
    return Result(kAudioOk, true);
}

bool AudioStop(AudioHandle handle)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    Stream* stream = Find(audio, handle);
    if (!stream) return false;
    stream->voice->Stop();
    return Result(kAudioOk, true);
}

bool AudioSetAttribute(AudioHandle handle, uint32_t attribute, float value)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    Stream* stream = Find(audio, handle);
    if (!stream) return false;
    if (attribute != kAudioAttributeVolume) return Result(kAudioErrorType, false);
    // The value is kept unclamped, so AudioGetAttribute returns what was set. A value of 1.5
    // reaches the voice as 1.0, and a negative value or NaN reaches it as 0.
    stream->volume = value;
    // Kept as given; what reaches the speakers stays within 0..1.
    stream->voice->SetVolume(value > 0.0f ? std::fmin(value, 1.0f) : 0.0f);
    return Result(kAudioOk, true);
}

bool AudioGetAttribute(AudioHandle handle, uint32_t attribute, float* value)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    Stream* stream = Find(audio, handle);
    if (!stream) return false;
    if (attribute != kAudioAttributeVolume) return Result(kAudioErrorType, false);
    // The attribute is checked first, so an unknown attribute with a null pointer reports
    // kAudioErrorType.
    if (!value) return Result(kAudioErrorParameter, false);
    *value = stream->volume;
    return Result(kAudioOk, true);
}

uint64_t AudioGetLength(AudioHandle handle)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    Stream* stream = Find(audio, handle);
    if (!stream) return UINT64_MAX;
    return Result(kAudioOk, uint64_t(stream->source->Frames()) * stream->frameBytes);
}

bool AudioSetPosition(AudioHandle handle, uint64_t bytes)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    Stream* stream = Find(audio, handle);
    if (!stream) return false;
    uint64_t frame = bytes / stream->frameBytes;
    // A frame equal to the length is accepted as a seek to the very end; anything beyond is
    // refused. With 4-byte frames, 7 bytes seeks to frame 1.
    if (frame > uint64_t(stream->source->Frames())) return Result(kAudioErrorPosition, false);
    stream->voice->Seek(int64_t(frame));
    return Result(kAudioOk, true);
}

uint64_t AudioGetPosition(AudioHandle handle)
{
    State& audio = Audio();
    std::lock_guard<std::mutex> lock(audio.mutex);
    Stream* stream = Find(audio, handle);
    if (!stream) return UINT64_MAX;
    // Frames reported by the voice, turned into bytes of 16-bit frames.
    return Result(kAudioOk, uint64_t(stream->voice->Position()) * stream->frameBytes);
}
