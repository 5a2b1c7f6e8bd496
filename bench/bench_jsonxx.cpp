// Parse and write throughput of jsonxx, nlohmann::json and RapidJSON on one
// generated document shaped like a large project: many named records with
// arrays of numbers and strings, camelCase keys, nested a few levels deep.
// Prints MB/s per library and, at the end, each one's ratio to nlohmann::json.
// On a busy machine, compare medians of interleaved runs:
//   bench_jsonxx --benchmark_repetitions=9 --benchmark_enable_random_interleaving=true
// NO_TRIM=1 in the environment skips the heap consolidation described below.

#include "jsonxx.h"

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>
#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <string>

namespace {

// ---------------------------------------------------------------------------
// The document
// ---------------------------------------------------------------------------

const char* const kLayerTypes[] = {"BlurGaussian", "ColorCorrection", "DepthOfField", "ChromaticAberration",
                                   "FilmGrain",    "Bloom",           "Vignette",     "RadialDistortion"};
// Both tables are indexed below with random() % 4 and random() % 8, so kTextures must keep exactly
// four entries and kLayerTypes exactly eight.
const char* const kTextures[] = {"data/textures/noise.png", "data/textures/logo.png", "data/gradients/sunset.png",
                                 "data/textures/dust_01.jpg"};

// Parameter values are floats widened to double, as a saved project holds them.
double FloatValue(std::mt19937& random)
{
    // random() % 100000 gives 0 to 99999, so values run from 0 to about 100.3; 12345, for example,
    // gives about 12.382. The division is done in float and only then widened, so each double is
    // exactly a float's value.
    return static_cast<double>(static_cast<float>(random() % 100000) / 997.0f);
}

// Every value is drawn from the shared generator in a fixed order, so any change to the number or
// order of draws here changes the rest of the document and the bytes that are timed.
jsonxx::Object MakeParameter(std::mt19937& random, int index)
{
    jsonxx::Array values;
    // From 1 to 4 values; every key below carries the same number.
    const int count = 1 + static_cast<int>(random() % 4);
    for (int i = 0; i < count; ++i) values << FloatValue(random);
    jsonxx::Array keys;
    // From 0 to 5 keys; at 0 the "keys" array stays empty.
    const int keyCount = static_cast<int>(random() % 6);
    for (int k = 0; k < keyCount; ++k) {
        jsonxx::Array keyValues;
        for (int i = 0; i < count; ++i) keyValues << FloatValue(random);
        jsonxx::Object key;
        // Key k's time falls in [k*1000, k*1000+999], so times rise strictly: key 2, for example,
        // lies between 2000 and 2999.
        key << "time" << static_cast<double>(k * 1000 + random() % 1000) << "values" << keyValues << "bias" << 0.0
            << "tension" << 0.5;
        keys << key;
    }
    jsonxx::Object animation;
    animation << "interpolation" << static_cast<double>(random() % 9) << "keys" << keys;
    jsonxx::Object parameter;
    parameter << "name" << ("parameter" + std::to_string(index)) << "type"
              << "float"
              << "values" << values << "minValue" << 0.0 << "maxValue" << 1.0 << "inputBinding"
              << ""
              << "animation" << animation;
    return parameter;
}

// The size is checked only after a whole block of eight graphs (48 layers, 240 parameters), so the
// text ends at or past targetBytes. Each check writes the whole project out again.
std::string MakeDocument(std::size_t targetBytes)
{
    // A fixed seed gives the same document on every run, so figures from separate runs can be
    // compared.
    std::mt19937 random(1234);
    jsonxx::Object project;
    jsonxx::Array graphs;
    int serial = 0;
    while (project.json().size() < targetBytes) {
        // serial counts parameters across all graphs, so names stay unique; a graph takes its name
        // after its own 30 parameters, so the first is "graph30".
        for (int g = 0; g < 8; ++g) {
            jsonxx::Array layers;
            for (int l = 0; l < 6; ++l) {
                jsonxx::Array parameters;
                for (int p = 0; p < 5; ++p) parameters << MakeParameter(random, serial++);
                jsonxx::Array textures;
                textures << kTextures[random() % 4] << kTextures[random() % 4];
                jsonxx::Object window;
                window << "open" << (random() % 2 == 0) << "data" << jsonxx::Array();
                jsonxx::Object layer;
                layer << "type" << kLayerTypes[random() % 8] << "parameters" << parameters << "textures" << textures
                      << "positionX" << static_cast<double>(random() % 2000) << "positionY"
                      << static_cast<double>(random() % 2000) << "gui" << window;
                layers << layer;
            }
            jsonxx::Object graph;
            graph << "name" << ("graph" + std::to_string(serial)) << "layers" << layers << "scrollX"
                  << FloatValue(random) << "scrollY" << FloatValue(random) << "scale" << 1.0;
            graphs << graph;
        }
        project << "postProcesses" << graphs << "time" << 12345.0 << "bpm" << 120.0;
    }
    return project.json();
}

const std::string& Document()
{
    // Built once, on first use; main calls it before any benchmark runs, so building it is never
    // timed.
    static const std::string text = MakeDocument(2 * 1000 * 1000);
    return text;
}

// Every library starts from a consolidated heap, as it would in a freshly
// started engine: freed blocks are merged back before each timed run, so no
// library inherits the scattered free lists another one (or its own previous
// iteration) left behind. Heap layout decides much of a tree walk's speed.
void FreshHeap()
{
    // The environment is read on each call. A pad of 0 asks glibc to keep no spare space at the
    // top of the heap.
    if (!std::getenv("NO_TRIM")) malloc_trim(0);
}

// For use inside the timed loop: the trim itself is left out of the measured time.
void FreshHeap(benchmark::State& state)
{
    state.PauseTiming();
    FreshHeap();
    state.ResumeTiming();
}

// ---------------------------------------------------------------------------
// Parse (the document is dropped inside the timed part too)
// ---------------------------------------------------------------------------

void ParseJsonxx(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        FreshHeap(state);
        {
            // doc lives only in this block, so its destruction runs before the next pause and is
            // counted.
            jsonxx::Object doc;
            if (!doc.parse(text)) state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(doc);
        }
    }
    // Bytes are counted on the input text, so the bytes_per_second counter that the reporter reads
    // is the parse rate.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void ParseNlohmann(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        FreshHeap(state);
        {
            // With no callback and exceptions turned off, bad input gives a discarded value
            // instead of a throw.
            nlohmann::json doc = nlohmann::json::parse(text, nullptr, false);
            if (doc.is_discarded()) state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(doc);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void ParseRapidJson(benchmark::State& state)
{
    const std::string& text = Document();
    for (auto _ : state) {
        FreshHeap(state);
        {
            rapidjson::Document doc;
            doc.Parse(text.c_str(), text.size());
            if (doc.HasParseError()) state.SkipWithError("parse failed");
            benchmark::DoNotOptimize(doc);
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

// ---------------------------------------------------------------------------
// Write (tab-indented by each library; bytes counted on the same document)
// ---------------------------------------------------------------------------

void WriteJsonxx(benchmark::State& state)
{
    const std::string& text = Document();
    // The heap is trimmed once, before the untimed parse; every iteration then writes from the
    // same tree.
    FreshHeap();
    jsonxx::Object doc;
    doc.parse(text);
    for (auto _ : state) {
        std::string out = doc.json();
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void WriteNlohmann(benchmark::State& state)
{
    const std::string& text = Document();
    FreshHeap();
    const nlohmann::json doc = nlohmann::json::parse(text);
    for (auto _ : state) {
        // One tab per level, the same indent that the RapidJSON writer is given.
        std::string out = doc.dump(1, '\t');
        benchmark::DoNotOptimize(out);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

void WriteRapidJson(benchmark::State& state)
{
    const std::string& text = Document();
    FreshHeap();
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    for (auto _ : state) {
        // The buffer and writer are made afresh each iteration, so their allocation is timed, as
        // the other libraries' output strings are.
        rapidjson::StringBuffer buffer;
        rapidjson::PrettyWriter<rapidjson::StringBuffer> writer(buffer);
        writer.SetIndent('\t', 1);
        doc.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}

BENCHMARK(ParseJsonxx)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(ParseRapidJson)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteJsonxx)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteNlohmann)->Unit(benchmark::kMillisecond);
BENCHMARK(WriteRapidJson)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Ratios
// ---------------------------------------------------------------------------

// The console report, then each library's throughput as a multiple of
// nlohmann::json's. With repetitions the medians are compared.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Keeps one rate per function name: plain runs overwrite each other, leaving the last, and the
    // "median" aggregate goes to medians_. Errored runs and other aggregates are skipped.
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type != Run::RT_Iteration && !median) continue;
            auto counter = run.counters.find("bytes_per_second");
            if (counter == run.counters.end()) continue;
            const std::string name = run.run_name.function_name;
            if (median) medians_[name] = counter->second.value;
            else rates_[name] = counter->second.value;
        }
    }

    // Compares rates in MB of 10^6 bytes; for example, 250e6 against a base of 100e6 prints 250.0
    // MB/s and 2.50x. nlohmann itself always shows 1.00x.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nthroughput relative to nlohmann::json (MB/s, ratio)\n");
        for (const char* task : {"Parse", "Write"}) {
            const double base = Rate(std::string(task) + "Nlohmann");
            for (const char* library : {"Jsonxx", "Nlohmann", "RapidJson"}) {
                const double rate = Rate(std::string(task) + library);
                // A library that errored or was filtered out has rate 0 and gets no line; if
                // nlohmann is missing, that whole task prints nothing.
                if (base > 0 && rate > 0)
                    std::printf("  %s %-10s %8.1f MB/s  %5.2fx\n", task, library, rate / 1e6, rate / base);
            }
        }
    }

private:
    // Prefers the median, falls back to the last run, and gives 0 when the name was never
    // reported.
    double Rate(const std::string& name) const
    {
        auto median = medians_.find(name);
        if (median != medians_.end()) return median->second;
        auto it = rates_.find(name);
        return it == rates_.end() ? 0 : it->second;
    }
    std::map<std::string, double> rates_;    // the last run of each
    std::map<std::string, double> medians_;  // when repeated
};

}  // namespace

int main(int argc, char** argv)
{
    // Initialize removes the flags it knows; any that remain make the program stop with 1 before
    // the document is built.
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    // Builds the document here, outside every timed run, and prints its size.
    std::printf("document: %zu bytes\n", Document().size());
    std::printf("heap: %s\n", std::getenv("NO_TRIM") ? "the allocator's defaults, never trimmed"
                                                     : "trimmed (malloc_trim) before every timed run of every library");
    RatioReporter reporter;
    // Returns 0 even when a benchmark skipped with an error.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
