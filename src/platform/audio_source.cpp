// Decoding sound files from memory with libsndfile's virtual I/O.

#include "platform/audio_source.h"

#include <algorithm>
#include <new>
#include <sndfile.h>
#include <vector>

#include "platform/audio.h"

// ---------------------------------------------------------------------------
// Reading from memory
// ---------------------------------------------------------------------------

namespace {

sf_count_t MemoryLength(void* user)
{
    return static_cast<AudioMemory*>(user)->size;
}

sf_count_t MemorySeek(sf_count_t offset, int whence, void* user)
{
    AudioMemory* memory = static_cast<AudioMemory*>(user);
    // The base follows whence, and any value other than SEEK_CUR or SEEK_END counts from 0: with
    // size 100, SEEK_END and offset -10 give 90.
    sf_count_t base = whence == SEEK_CUR ? memory->position : whence == SEEK_END ? memory->size : 0;
    sf_count_t target = base + offset;
    // A position may equal size (the end) but never pass it or go below 0; on -1 the position is
    // left unchanged.
    if (target < 0 || target > memory->size) return -1;
    memory->position = target;
    return target;
}

sf_count_t MemoryRead(void* out, sf_count_t count, void* user)
{
    AudioMemory* memory = static_cast<AudioMemory*>(user);
    sf_count_t left = memory->size - memory->position;
    // Reads stop at the end of the bytes: with size 100, position 90 and count 32, only 10 are
    // copied.
    if (count > left) count = left;
    if (count <= 0) return 0;
    const uint8_t* from = memory->data + memory->position;
    std::copy(from, from + count, static_cast<uint8_t*>(out));
    memory->position += count;
    return count;
}

sf_count_t MemoryWrite(const void*, sf_count_t, void*)
{
    // Sources only read, so a write reports zero bytes.
    return 0;
}

sf_count_t MemoryTell(void* user)
{
    return static_cast<AudioMemory*>(user)->position;
}

SF_VIRTUAL_IO gMemoryIO = {MemoryLength, MemorySeek, MemoryRead, MemoryWrite, MemoryTell};

SNDFILE* OpenMemory(AudioMemory* memory, SF_INFO* info)
{
    // The position is rewound and the info cleared so that a second open, after the counting pass,
    // starts at the first byte with nothing left from the first.
    memory->position = 0;
    *info = SF_INFO{};
    return sf_open_virtual(&gMemoryIO, SFM_READ, info, memory);
}

}  // namespace

// ---------------------------------------------------------------------------
// AudioSource
// ---------------------------------------------------------------------------

std::unique_ptr<AudioSource> AudioSource::Open(const void* data, uint64_t size, int* error)
{
    *error = kAudioOk;
    // The size must fit the signed 64-bit size that AudioMemory holds.
    if (!data || size == 0 || size > uint64_t(INT64_MAX)) {
        *error = kAudioErrorParameter;
        return nullptr;
    }
    std::unique_ptr<AudioSource> source(new (std::nothrow) AudioSource());
    if (!source) {
        *error = kAudioErrorMemory;
        return nullptr;
    }
    // memory_ lives inside the source, so the pointer libsndfile keeps stays valid while the
    // source lives; the bytes at data are not copied and must outlive it.
    source->memory_ = {static_cast<const uint8_t*>(data), int64_t(size), 0};
    AudioMemory* memory = &source->memory_;

    SF_INFO info;
    SNDFILE* file = OpenMemory(memory, &info);
    if (!file) {
        // Anything libsndfile cannot open from these bytes is, to the caller,
        // a format this build does not read.
        *error = sf_error(nullptr) == SF_ERR_UNSUPPORTED_ENCODING ? kAudioErrorCodec : kAudioErrorFileFormat;
        return nullptr;
    }
    if (info.samplerate <= 0 || info.channels <= 0) {
        sf_close(file);
        *error = kAudioErrorFileFormat;
        return nullptr;
    }

    // Some streams do not tell their length up front: count it once, since
    // every position is checked against it.
    if (info.frames <= 0 || info.frames == SF_COUNT_MAX) {
        // The counting pass decodes 4096 frames at a time and leaves the file at its end, so it is
        // reopened to start again from frame 0.
        std::vector<float> scratch(size_t(info.channels) * 4096);
        int64_t frames = 0;
        sf_count_t got;
        while ((got = sf_readf_float(file, scratch.data(), 4096)) > 0) frames += got;
        sf_close(file);
        file = OpenMemory(memory, &info);
        if (!file) {
            *error = kAudioErrorFileFormat;
            return nullptr;
        }
        // The reopen reports an unknown length again, so the counted length replaces it.
        info.frames = frames;
    }

    source->file_ = file;
    source->rate_ = info.samplerate;
    source->channels_ = info.channels;
    source->frames_ = info.frames;
    return source;
}

AudioSource::~AudioSource()
{
    if (file_) sf_close(file_);
}

int64_t AudioSource::Read(float* out, int64_t frames)
{
    if (frames <= 0) return 0;
    // At the end fewer frames come back, and a negative result becomes 0, which the mixer treats
    // as the source having given everything.
    sf_count_t got = sf_readf_float(file_, out, frames);
    return got > 0 ? got : 0;
}

void AudioSource::Seek(int64_t frame)
{
    if (frame < 0) frame = 0;
    // Out-of-range targets are clamped: -5 becomes 0, and Frames() + 10 becomes Frames().
    if (frame > frames_) frame = frames_;
    sf_seek(file_, frame, SEEK_SET);
}
