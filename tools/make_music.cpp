// Writes the sample demo's music: a short synthesised tune.
//
//   make_music <output file>
//
// The format follows the extension (.ogg, .wav, .flac, ...), as libsndfile
// knows it. Eight bars at 120 bpm: a plucked melody over a bass line.

#include <algorithm>
#include <cmath>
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

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 64;
    }

    // Eighth notes per bar over the chords C, A minor, F, G (twice).
    static const int kMelody[8][8] = {
        {72, 76, 79, 76, 84, 79, 76, 79}, {69, 72, 76, 72, 81, 76, 72, 76}, {65, 69, 72, 69, 77, 72, 69, 72},
        {67, 71, 74, 71, 79, 74, 71, 74}, {72, 76, 79, 84, 79, 76, 72, 76}, {69, 72, 76, 81, 76, 72, 69, 72},
        {65, 69, 72, 77, 72, 69, 65, 69}, {67, 71, 74, 79, 77, 74, 71, 67},
    };
    static const int kBass[8] = {48, 45, 41, 43, 48, 45, 41, 43};

    const double seconds = 8 * 4 * kBeat + 1.0;  // one second to ring out
    std::vector<float> mono(size_t(seconds * kRate), 0.0f);
    for (int bar = 0; bar < 8; bar++) {
        double barStart = bar * 4 * kBeat;
        for (int step = 0; step < 8; step++)
            AddNote(mono, barStart + step * kBeat / 2, kBeat, kMelody[bar][step], 0.18f);
        AddNote(mono, barStart, 4 * kBeat, kBass[bar], 0.3f);
        AddNote(mono, barStart + 2 * kBeat, 2 * kBeat, kBass[bar] + 7, 0.15f);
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
