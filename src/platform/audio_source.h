// A sound file decoded from memory (libsndfile): the frames a device plays.
#pragma once

#include <cstdint>
#include <memory>

// The bytes a source reads, with its read position.
struct AudioMemory {
    const uint8_t* data;
    int64_t size;
    int64_t position;
};

class AudioSource {
public:
    // Opens size bytes at data without copying them; null with *error set to
    // an AudioError code when the bytes are no sound file this build reads.
    static std::unique_ptr<AudioSource> Open(const void* data, uint64_t size, int* error);
    ~AudioSource();
    AudioSource(const AudioSource&) = delete;
    AudioSource& operator=(const AudioSource&) = delete;

    int Rate() const { return rate_; }
    int Channels() const { return channels_; }
    int64_t Frames() const { return frames_; }

    // Interleaved float frames from the read position; fewer at the end.
    int64_t Read(float* out, int64_t frames);
    // Moves the read position (clamped to 0..Frames()).
    void Seek(int64_t frame);

private:
    AudioSource() = default;

    AudioMemory memory_{};
    struct sf_private_tag* file_ = nullptr;
    int rate_ = 0;
    int channels_ = 0;
    int64_t frames_ = 0;
};
