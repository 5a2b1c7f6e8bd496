// Music files through the engine's music calls: the input is the file
// "music" of an in-memory file table, loaded with enMusicLoad on the silent
// output, played, seeked and timed; then decoded block by block through the
// engine's decoder (AudioSource, as an output reads it), with a seek.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "music/music.h"
#include "platform/audio_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        // No sound card: the silent output, as on CI machines.
        setenv("SDL_AUDIODRIVER", "engine-fuzz-no-driver", 1);
        return fuzz::SetUp();
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;

    fuzz::SetFiles("\n@@ music\n" + std::string(reinterpret_cast<const char*>(data), size));
    if (enMusicLoad("music")) {
        enMusicPlay();
        enMusicSetTime(enMusicEnd() / 2);
        enMusicGetTime();
        enMusicStop();
    }
    MusicReset();

    int error = 0;
    std::unique_ptr<AudioSource> source = AudioSource::Open(data, size, &error);
    if (source) {
        if (source->Rate() <= 0 || source->Channels() <= 0 || source->Frames() < 0) __builtin_trap();
        const int64_t kBlock = 1024;
        std::vector<float> block(size_t(source->Channels()) * kBlock);
        // A bounded number of blocks: a short file may say it plays for hours.
        for (int i = 0; i < 64 && source->Read(block.data(), kBlock) > 0; i++) {
        }
        source->Seek(source->Frames() / 2);
        source->Read(block.data(), kBlock);
    }
    fuzz::Reset();
    return 0;
}
