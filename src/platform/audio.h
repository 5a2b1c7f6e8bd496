// Sound output: streams decoded from memory, played on one output device.
//
// Every call but AudioGetVersion and AudioErrorGetCode sets the calling
// thread's last error code: 0 on success, else one of AudioError. Positions
// and lengths are bytes of 16-bit frames (channels x 2 bytes per frame),
// whatever the file holds and whatever the device plays.
//
// Devices: -1 is the default output (the system's sound card); 0 is the
// no-sound device, which always opens and moves its streams' positions on
// the monotonic counter (platform/counter.h) as if they were heard.
#pragma once

#include <cstdint>

typedef uint32_t AudioHandle;

enum AudioError {
    kAudioOk = 0,
    kAudioErrorMemory = 1,
    kAudioErrorDriver = 3,  // no device could be opened
    kAudioErrorHandle = 5,
    kAudioErrorFormat = 6,  // the device cannot play this sample layout
    kAudioErrorPosition = 7,
    kAudioErrorInit = 8,   // AudioInit has not succeeded
    kAudioErrorStart = 9,  // AudioStart has not succeeded
    kAudioErrorAlready = 14,
    kAudioErrorType = 19,  // unknown attribute
    kAudioErrorParameter = 20,
    kAudioErrorDevice = 23,
    kAudioErrorFileFormat = 41,
    kAudioErrorCodec = 44,
    kAudioErrorUnknown = -1,
};

// The only attribute: the stream's volume, 0..1, applied at once.
constexpr uint32_t kAudioAttributeVolume = 2;

// Major and minor version in the high 16 bits (0x0204: 2.4).
uint32_t AudioGetVersion();
// The last error of this thread.
int AudioErrorGetCode();

// Opens the output device (-1 default, 0 no sound) at about freq Hz.
bool AudioInit(int device, uint32_t freq);
// Starts the output; streams play only after this.
bool AudioStart();
// Closes the device and frees every stream; their handles become invalid.
bool AudioFree();

// A stream decoding size bytes at data (WAV, AIFF, FLAC, OGG/Vorbis, MP3).
// The memory is not copied: it must stay valid until the stream is freed.
// Returns 0 on failure. Handles are never reused.
AudioHandle AudioStreamCreate(const void* data, uint64_t size);
bool AudioStreamFree(AudioHandle stream);

// Conversions at the stream's rate and channel count. A negative time fails
// (kAudioErrorParameter) and gives UINT64_MAX, a position no seek accepts.
double AudioBytes2Seconds(AudioHandle stream, uint64_t bytes);
uint64_t AudioSeconds2Bytes(AudioHandle stream, double seconds);
// Whole milliseconds of the frames in bytes, rounded down and exact at any
// length (no float on the way); UINT64_MAX on failure.
uint64_t AudioBytes2Milliseconds(AudioHandle stream, uint64_t bytes);

// Plays on from the current position (a stream at its end starts over).
bool AudioPlay(AudioHandle stream);
// Stops where the listener is: the next AudioPlay resumes exactly there.
bool AudioStop(AudioHandle stream);

bool AudioSetAttribute(AudioHandle stream, uint32_t attribute, float value);
// On failure *value is left as it was.
bool AudioGetAttribute(AudioHandle stream, uint32_t attribute, float* value);

// The whole stream; UINT64_MAX on failure.
uint64_t AudioGetLength(AudioHandle stream);
// Rounded down to a frame; past the length it fails (kAudioErrorPosition)
// and the position stays.
bool AudioSetPosition(AudioHandle stream, uint64_t bytes);
// The position being heard, never past the length; a stream that reached its
// end stops there. UINT64_MAX on failure.
uint64_t AudioGetPosition(AudioHandle stream);

// Tests: with missing set, the layer reports itself as not available.
bool AudioAvailable();
void AudioSetMissing(bool missing);
