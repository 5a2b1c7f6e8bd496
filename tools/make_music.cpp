// Writes the sample demo's music: a short synthesised tune.
//
//   make_music <output file>
//
// The format follows the extension (.ogg, .wav, .flac, ...), as libsndfile
// knows it. Five sections of four bars at 120 bpm (one order of the sample's
// timeline each, 8 s): a plucked melody over a bass line, with a beat from
// the second section on and the last section thinning out.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <sndfile.h>
#include <strings.h>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kBeat = 0.5;  // seconds
constexpr double kPi = 3.14159265358979323846;

double NoteHz(int midi)
{
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

// Adds one note: a few harmonics under a fast attack and exponential decay.
void AddNote(std::vector<float>& out, double start, double length, int midi, float level)
{
    const double hz = NoteHz(midi);
    const int64_t first = int64_t(start * kRate);
    const int64_t count = int64_t(length * kRate);
    for (int64_t i = 0; i < count && first + i < int64_t(out.size()); i++) {
        double t = double(i) / kRate;
        double envelope = std::min(1.0, t / 0.005) * std::exp(-3.0 * t / length);
        double wave = std::sin(2 * kPi * hz * t) + 0.3 * std::sin(4 * kPi * hz * t) + 0.1 * std::sin(6 * kPi * hz * t);
        out[size_t(first + i)] += float(level * envelope * wave);
    }
}

// A kick: a sine falling from 150 Hz to 50 Hz over a quick decay.
void AddKick(std::vector<float>& out, double start, float level)
{
    const int64_t first = int64_t(start * kRate);
    const int64_t count = int64_t(0.25 * kRate);
    double phase = 0;
    for (int64_t i = 0; i < count && first + i < int64_t(out.size()); i++) {
        double t = double(i) / kRate;
        phase += 2 * kPi * (50.0 + 100.0 * std::exp(-t * 30.0)) / kRate;
        out[size_t(first + i)] += float(level * std::exp(-t * 12.0) * std::sin(phase));
    }
}

// A hat: a short burst of noise from a fixed seed, so every build writes the
// same tune.
void AddHat(std::vector<float>& out, double start, float level, uint32_t& seed)
{
    const int64_t first = int64_t(start * kRate);
    const int64_t count = int64_t(0.05 * kRate);
    float previous = 0;
    for (int64_t i = 0; i < count && first + i < int64_t(out.size()); i++) {
        seed = seed * 1664525u + 1013904223u;
        float noise = float(seed >> 8) / float(1 << 24) * 2.0f - 1.0f;
        // The difference of neighbours keeps the hiss and drops the rumble.
        float high = noise - previous;
        previous = noise;
        out[size_t(first + i)] += float(level * std::exp(-double(i) / kRate * 60.0) * high);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 64;
    }

    // Eighth notes per bar over the chords C, A minor, F, G: an arpeggio
    // that rises, then one that turns.
    static const int kMelody[2][4][8] = {
        {{72, 76, 79, 76, 84, 79, 76, 79},
         {69, 72, 76, 72, 81, 76, 72, 76},
         {65, 69, 72, 69, 77, 72, 69, 72},
         {67, 71, 74, 71, 79, 74, 71, 74}},
        {{72, 76, 79, 84, 79, 76, 72, 76},
         {69, 72, 76, 81, 76, 72, 69, 72},
         {65, 69, 72, 77, 72, 69, 65, 69},
         {67, 71, 74, 79, 77, 74, 71, 67}},
    };
    static const int kBass[4] = {48, 45, 41, 43};
    constexpr int kSections = 5;

    const double seconds = kSections * 4 * 4 * kBeat + 1.0;  // one second to ring out
    std::vector<float> mono(size_t(seconds * kRate), 0.0f);
    uint32_t seed = 12345;
    for (int section = 0; section < kSections; section++) {
        const bool beat = section > 0 && section < kSections - 1;
        // The middle section goes up a fifth.
        const int lift = section == 2 ? 7 : 0;
        for (int bar = 0; bar < 4; bar++) {
            double barStart = (section * 4 + bar) * 4 * kBeat;
            const int(&melody)[8] = kMelody[section % 2][bar];
            for (int step = 0; step < 8; step++) {
                // The last section keeps every other note.
                if (section == kSections - 1 && step % 2) continue;
                AddNote(mono, barStart + step * kBeat / 2, kBeat, melody[step] + lift, 0.16f);
            }
            AddNote(mono, barStart, 4 * kBeat, kBass[bar], 0.3f);
            AddNote(mono, barStart + 2 * kBeat, 2 * kBeat, kBass[bar] + 7, 0.15f);
            if (!beat) continue;
            for (int quarter = 0; quarter < 4; quarter++) {
                AddKick(mono, barStart + quarter * kBeat, 0.5f);
                AddHat(mono, barStart + quarter * kBeat + kBeat / 2, 0.08f, seed);
            }
        }
    }

    SF_INFO info{};
    info.samplerate = kRate;
    info.channels = 2;
    const char* dot = strrchr(argv[1], '.');
    const char* ext = dot ? dot + 1 : "";
    if (strcasecmp(ext, "ogg") == 0) info.format = SF_FORMAT_OGG | SF_FORMAT_VORBIS;
    else if (strcasecmp(ext, "flac") == 0) info.format = SF_FORMAT_FLAC | SF_FORMAT_PCM_16;
    else if (strcasecmp(ext, "aiff") == 0) info.format = SF_FORMAT_AIFF | SF_FORMAT_PCM_16;
    else info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;

    // The same tune on both sides, the melody a little to the right.
    std::vector<float> stereo(mono.size() * 2);
    for (size_t i = 0; i < mono.size(); i++) {
        float v = std::max(-1.0f, std::min(1.0f, mono[i]));
        stereo[2 * i] = 0.95f * v;
        stereo[2 * i + 1] = v;
    }

    SNDFILE* file = sf_open(argv[1], SFM_WRITE, &info);
    if (!file) {
        fprintf(stderr, "%s: %s\n", argv[1], sf_strerror(nullptr));
        return 1;
    }
    sf_count_t frames = sf_count_t(mono.size());
    bool ok = sf_writef_float(file, stereo.data(), frames) == frames;
    if (sf_close(file) != 0 || !ok) {
        fprintf(stderr, "%s: write failed\n", argv[1]);
        remove(argv[1]);
        return 1;
    }
    return 0;
}
