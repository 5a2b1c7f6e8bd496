// One frame of animation: Parameters::CalcAnimations over 1,000, 10,000 and
// 100,000 animated parameters (mixed kinds and sizes, every interpolation
// type, 16 keys each) against a plain loop of the same interpolation over the
// same keys held in flat arrays. Both play the timeline the same way, a 60 fps
// frame per iteration, and every repetition plays it through from the start a
// whole number of times, so each size is timed over the same mix of held and
// interpolated values. Before timing, their results are compared bit for bit.
// Prints the time per frame of each and, at the end, the ratio per size.
// Without flags of its own it runs 9 interleaved repetitions. Measure on one
// otherwise idle core:
//   taskset -c 6 bench_animation

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <engine.h>

#include "engine/engine.h"
#include "parameters/parameters.h"
#include "times.h"

namespace {

constexpr int kKeys = 16;
constexpr int kLength = 30000;  // ms
constexpr int kFrameMs = 17;
constexpr int kFrames = kLength / kFrameMs + 1;  // one pass over the timeline

// The time of iteration `frame`: passes from 0, a frame at a time.
int FrameTime(int64_t frame)
{
    return int(frame % kFrames) * kFrameMs;
}

// ---------------------------------------------------------------------------
// The flat copy
// ---------------------------------------------------------------------------

struct Flat {
    std::vector<int> type, size;              // per parameter
    std::vector<int> time;                    // kKeys per parameter
    std::vector<float> value, bias, tension;  // 4 per key
    std::vector<float> out;                   // 4 per parameter
};

constexpr float kHalfPi = 1.5707964f;
constexpr float kPi = 3.1415927f;

inline float FlatEase(int type, float a, float b, float u)
{
    switch (type) {
    case 1:
        return a + (b - a) * float(std::sin(double(u * kHalfPi)));
    case 2:
        return a + (b - a) * (1.0f - float(std::sin(double(u * kHalfPi + kHalfPi))));
    case 3: {
        const float w = 1.0f - u;
        return a + (b - a) * (1.0f - w * w * w);
    }
    case 4: {
        const float m = (1.0f - float(std::cos(double(u * kPi)))) * 0.5f;
        return a * (1.0f - m) + b * m;
    }
    case 5:
        return a;
    default:
        return a + (b - a) * u;
    }
}

inline float FlatSpline(int type, float y0, float y1, float y2, float y3, float b, float T, float u)
{
    const float u2 = u * u;
    const float u3 = u2 * u;
    if (type == 6) {
        const float c0 = y3 - y2 - y0 + y1;
        const float c1 = y0 - y1 - c0;
        const float c2 = y2 - y0;
        return c0 * u3 + c1 * u2 + c2 * u + y1;
    }
    if (type == 7) {
        const float c0 = -0.5f * y0 + 1.5f * y1 - 1.5f * y2 + 0.5f * y3;
        const float c1 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
        const float c2 = -0.5f * y0 + 0.5f * y2;
        return c0 * u3 + c1 * u2 + c2 * u + y1;
    }
    const float m0 = (y1 - y0) * (1.0f + b) * (1.0f - T) / 2.0f + (y2 - y1) * (1.0f - b) * (1.0f - T) / 2.0f;
    const float m1 = (y2 - y1) * (1.0f + b) * (1.0f - T) / 2.0f + (y3 - y2) * (1.0f - b) * (1.0f - T) / 2.0f;
    const float h0 = 2.0f * u3 - 3.0f * u2 + 1.0f;
    const float h1 = u3 - 2.0f * u2 + u;
    const float h2 = u3 - u2;
    const float h3 = -2.0f * u3 + 3.0f * u2;
    return h0 * y1 + h1 * m0 + h2 * m1 + h3 * y2;
}

void FlatFrame(Flat& flat, float t)
{
    const int parameters = int(flat.type.size());
    for (int p = 0; p < parameters; p++) {
        const int* times = &flat.time[size_t(p) * kKeys];
        const int base = p * kKeys;
        const int size = flat.size[size_t(p)];
        const int type = flat.type[size_t(p)];
        float* out = &flat.out[size_t(p) * 4];
        // The key after t; the segment is the pair before it.
        int lo = 0, hi = kKeys;
        while (lo < hi) {
            const int mid = (lo + hi) >> 1;
            if (t < float(times[mid])) hi = mid;
            else lo = mid + 1;
        }
        if (lo == 0 || lo == kKeys) {
            const float* held = &flat.value[size_t(base + (lo == 0 ? 0 : kKeys - 1)) * 4];
            for (int c = 0; c < size; c++) out[c] = held[c];
            continue;
        }
        const int i = lo - 1;
        const float u = (t - float(times[i])) / float(int64_t(times[i + 1]) - int64_t(times[i]));
        const float* v1 = &flat.value[size_t(base + i) * 4];
        const float* v2 = v1 + 4;
        if (type <= 5) {
            for (int c = 0; c < size; c++) out[c] = FlatEase(type, v1[c], v2[c], u);
            continue;
        }
        const float* v0 = i > 0 ? v1 - 4 : v1;
        const float* v3 = i + 2 < kKeys ? v2 + 4 : v2;
        const float* b = &flat.bias[size_t(base + i) * 4];
        const float* T = &flat.tension[size_t(base + i) * 4];
        for (int c = 0; c < size; c++) out[c] = FlatSpline(type, v0[c], v1[c], v2[c], v3[c], b[c], T[c], u);
    }
}

// ---------------------------------------------------------------------------
// The project
// ---------------------------------------------------------------------------

struct Fixture {
    Flat flat;
    std::unique_ptr<Parameters> set;
    std::vector<float*> values;  // the engine's record of each parameter
    bool identical = false;
};

std::map<int, std::unique_ptr<Fixture>> gFixtures;

Fixture& Setup(int count)
{
    std::unique_ptr<Fixture>& fixture = gFixtures[count];
    if (!fixture) {
        fixture = std::make_unique<Fixture>();
        Fixture* f = fixture.get();
        if (!gEngine) enNew(1280, 720);
        std::mt19937 random(7);
        std::uniform_real_distribution<float> any(-10.0f, 10.0f);
        std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
        // kind, size
        const int kinds[][2] = {{0, 1}, {0, 2}, {0, 3}, {3, 3}, {3, 4}, {4, 3}, {6, 2}, {1, 1}, {0, 4}};

        Flat& flat = f->flat;
        flat.out.assign(size_t(count) * 4, 0.0f);
        jsonxx::Array map;
        for (int p = 0; p < count; p++) {
            const int kind = kinds[p % 9][0];
            const int size = kinds[p % 9][1];
            const int type = (p / 9) % kAnimationTypeCount;
            flat.type.push_back(type);
            flat.size.push_back(size);

            // 16 distinct times over the timeline, in order.
            std::vector<int> times(kKeys);
            for (int& t : times) t = int(random() % kLength);
            std::sort(times.begin(), times.end());
            for (int k = 1; k < kKeys; k++) times[size_t(k)] = std::max(times[size_t(k)], times[size_t(k) - 1] + 1);

            jsonxx::Array keys;
            for (int k = 0; k < kKeys; k++) {
                jsonxx::Array value, bias, tension;
                float v[4] = {0, 0, 0, 0}, b[4] = {0, 0, 0, 0}, T[4] = {0, 0, 0, 0};
                for (int c = 0; c < size; c++) {
                    v[c] = any(random);
                    b[c] = unit(random);
                    T[c] = unit(random);
                    value << v[c];
                    bias << b[c];
                    tension << T[c];
                }
                flat.time.push_back(times[size_t(k)]);
                flat.value.insert(flat.value.end(), v, v + 4);
                flat.bias.insert(flat.bias.end(), b, b + 4);
                flat.tension.insert(flat.tension.end(), T, T + 4);
                jsonxx::Object key;
                key << "time" << times[size_t(k)] << "value" << value << "bias" << bias << "tension" << tension;
                keys << key;
            }
            jsonxx::Object animation;
            animation << "type" << type << "mode" << jsonxx::Number(0) << "keys" << keys;
            char name[16];
            std::snprintf(name, sizeof(name), "p%05d", p);
            jsonxx::Object record;
            record << "name" << name << "type" << kind << "size" << size << "input"
                   << "";
            record << "values" << jsonxx::Array() << "animation" << animation;
            map << record;
        }
        jsonxx::Object set;
        set << "map" << std::move(map);
        f->set = std::make_unique<Parameters>("bench");
        f->set->Load(set);
        for (const auto& entry : f->set->records) f->values.push_back(entry.second->value);

        // Same results, bit for bit, over the whole timeline.
        f->identical = f->values.size() == size_t(count);
        // A larger set is checked at fewer times, so setting up stays quick.
        const int step = 7 * std::max(1, count / 10000);
        for (int ms = -500; ms <= kLength + 500 && f->identical; ms += step) {
            gEngine->sync.time = ms;
            f->set->CalcAnimations();
            FlatFrame(flat, float(ms));
            for (int p = 0; p < count && f->identical; p++)
                f->identical = std::memcmp(f->values[size_t(p)], &flat.out[size_t(p) * 4],
                                           sizeof(float) * size_t(flat.size[size_t(p)])) == 0;
        }
    }
    return *fixture;
}

// ---------------------------------------------------------------------------
// Benchmarks
// ---------------------------------------------------------------------------

void BM_CalcAnimations(benchmark::State& state)
{
    Fixture& f = Setup(int(state.range(0)));
    if (!f.identical) {
        state.SkipWithError("CalcAnimations and the plain loop disagree");
        return;
    }
    int64_t frame = 0;
    for (auto _ : state) {
        gEngine->sync.time = FrameTime(frame++);
        f.set->CalcAnimations();
        benchmark::DoNotOptimize(f.values[0][0]);
        benchmark::ClobberMemory();
    }
}

void BM_PlainLoop(benchmark::State& state)
{
    Fixture& f = Setup(int(state.range(0)));
    int64_t frame = 0;
    for (auto _ : state) {
        FlatFrame(f.flat, float(FrameTime(frame++)));
        benchmark::DoNotOptimize(f.flat.out[0]);
        benchmark::ClobberMemory();
    }
}

// Whole passes, enough of them for a repetition of about a second.
void Register()
{
    const struct {
        int parameters, passes;
    } sizes[] = {{1000, 32}, {10000, 4}, {100000, 1}};
    for (const auto& size : sizes)
        for (auto [name, function] :
             {std::pair{"BM_CalcAnimations", BM_CalcAnimations}, {"BM_PlainLoop", BM_PlainLoop}})
            benchmark::RegisterBenchmark(name, function)
                ->Arg(size.parameters)
                ->Iterations(int64_t(size.passes) * kFrames)
                ->Unit(benchmark::kMicrosecond);
}

// ---------------------------------------------------------------------------
// Ratio
// ---------------------------------------------------------------------------

class RatioReporter : public TimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\n");
        for (const char* size : {"1000", "10000", "100000"}) {
            const double engine = Time(std::string("BM_CalcAnimations/") + size);
            const double plain = Time(std::string("BM_PlainLoop/") + size);
            if (engine > 0 && plain > 0)
                std::printf("per frame at %6s parameters: CalcAnimations %8.1f us, plain loop %8.1f us, ratio %.2fx\n",
                            size, engine, plain, engine / plain);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    Register();
    RatioReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter,
                       {"--benchmark_repetitions=9", "--benchmark_enable_random_interleaving=true"}))
        return 1;
    for (const auto& entry : gFixtures)
        if (!entry.second->identical) return 1;
    return 0;
}
