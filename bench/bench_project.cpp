// A large project at 1k, 10k and 100k animated parameters (mixed sizes, 8
// keys each), saved, loaded and dropped:
//   Save      the engine's document tree and its text (what Engine::Save
//             writes) against nlohmann::json building the same tree from the
//             engine's state and dumping it in the same layout;
//   Load      Engine::Load of that text into a fresh Engine against
//             nlohmann::json reading it into plain records;
//   Delete    deleting a loaded Engine, and Clear, emptying its parameters:
//             here the growth from one size to the next is the figure (10x
//             the parameters should cost about 10x the time).
// Before timing, the two documents are compared: the same tree, numbers equal
// at the engine's float precision (the two write different digits).
// Prints the times and, at the end, the ratios. Delete and Clear load their
// engine outside the timing and then trim the heap (malloc_trim), which the
// output says; NO_TRIM=1 leaves the heap as the load left it, COLD=1 empties
// the caches too. Five repetitions take about four minutes:
//   bench_project --benchmark_repetitions=5 --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>
#include <nlohmann/json.hpp>

#include <malloc.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "parameters/parameters.h"
#include "times.h"

namespace {

constexpr int kKeys = 8;

// ---------------------------------------------------------------------------
// The project
// ---------------------------------------------------------------------------

jsonxx::Array Floats(std::mt19937& random, int count)
{
    std::uniform_real_distribution<float> any(-10.0f, 10.0f);
    jsonxx::Array list;
    for (int i = 0; i < count; i++) list << jsonxx::Number(any(random));
    return list;
}

std::string MakeProject(int parameters)
{
    std::mt19937 random(11);
    jsonxx::Array map;
    for (int p = 0; p < parameters; p++) {
        const int size = 1 + p % 4;
        jsonxx::Array keys;
        for (int k = 0; k < kKeys; k++) {
            jsonxx::Object key;
            key << "time" << k * 1000 + int(random() % 1000) << "value" << Floats(random, size) << "bias"
                << Floats(random, size) << "tension" << Floats(random, size);
            keys << std::move(key);
        }
        jsonxx::Object animation;
        animation << "type" << p % kAnimationTypeCount << "mode" << jsonxx::Number(0) << "keys" << std::move(keys);
        char name[16];
        std::snprintf(name, sizeof(name), "p%06d", p);
        jsonxx::Object record;
        record << "name" << name << "type" << (size == 3 ? 3 : 0) << "size" << size << "input"
               << "";
        record << "values" << Floats(random, size) << "animation" << std::move(animation);
        if (p % 5 == 0) record << "min" << Floats(random, size) << "max" << Floats(random, size);
        map << std::move(record);
    }
    jsonxx::Object set;
    set << "map" << std::move(map);
    jsonxx::Object document;
    document << "Parameters" << std::move(set);
    return document.json();
}

// Only the text and what the peer needs are kept: an engine lives just as
// long as the benchmark that uses it, so the process-wide lists of windows
// and tracks hold no other project's entries while one is timed.
struct Project {
    std::string text;
    nlohmann::json rest;  // the document's small parts, everything but the parameters
    bool same = false;
};

nlohmann::json NlohmannDocument(const Engine& engine, const nlohmann::json& rest);

bool Same(const nlohmann::json& a, const nlohmann::json& b)
{
    if (a.is_number() && b.is_number()) return float(a.get<double>()) == float(b.get<double>());
    if (a.type() != b.type() || a.size() != b.size()) return false;
    if (a.is_object()) {
        for (auto it = a.begin(); it != a.end(); ++it)
            if (!b.contains(it.key()) || !Same(it.value(), b[it.key()])) return false;
        return true;
    }
    if (a.is_array()) {
        for (size_t i = 0; i < a.size(); i++)
            if (!Same(a[i], b[i])) return false;
        return true;
    }
    return a == b;
}

Project& Get(int parameters)
{
    static std::map<int, std::unique_ptr<Project>> projects;
    std::unique_ptr<Project>& project = projects[parameters];
    if (!project) {
        project = std::make_unique<Project>();
        project->text = MakeProject(parameters);
        Engine engine(1280, 720);
        engine.Load(project->text.data(), int(project->text.size()), false);
        const std::string saved = engine.Document().json();
        nlohmann::json full = nlohmann::json::parse(saved);
        project->rest = full;
        project->rest.erase("Parameters");
        const nlohmann::json built = NlohmannDocument(engine, project->rest);
        project->same = engine.parameters.records.size() == size_t(parameters) && Same(built, full);
    }
    return *project;
}

// ---------------------------------------------------------------------------
// The peer: nlohmann::json from the engine's state
// ---------------------------------------------------------------------------

nlohmann::json Floats(const float* values, size_t count)
{
    nlohmann::json list = nlohmann::json::array();
    for (size_t i = 0; i < count; i++) list.push_back(double(values[i]));
    return list;
}

nlohmann::json Window(const GUIWindow& window)
{
    nlohmann::json state = {{"open", window.open ? 1 : 0}};
    if (window.rect) state["data"] = Floats(window.rect->data(), 4);
    return state;
}

nlohmann::json NlohmannDocument(const Engine& engine, const nlohmann::json& rest)
{
    const Parameters& set = engine.parameters;
    nlohmann::json map = nlohmann::json::array();
    for (const auto& [name, record] : set.records) {
        const size_t size = size_t(record->Components());
        nlohmann::json entry;
        entry["name"] = name;
        entry["type"] = record->type;
        entry["size"] = record->size;
        entry["values"] = Floats(record->value, size);
        entry["input"] = record->inputName;
        if (record->min) entry["min"] = Floats(record->min->data(), record->min->size());
        if (record->max) entry["max"] = Floats(record->max->data(), record->max->size());
        if (const Animation* track = record->animation.get()) {
            nlohmann::json keys = nlohmann::json::array();
            for (size_t i = 0; i < track->Keys().size(); i++) {
                const AnimationKey& key = track->Keys()[i];
                const AnimationShape& shape = track->Shapes()[i];
                nlohmann::json k;
                k["time"] = key.time;
                if (size > 0) {
                    k["value"] = Floats(key.value, size);
                    k["bias"] = Floats(shape.bias, size);
                    k["tension"] = Floats(shape.tension, size);
                }
                keys.push_back(std::move(k));
            }
            nlohmann::json animation;
            animation["type"] = track->type;
            animation["keys"] = std::move(keys);
            animation["gui"] = Window(track->window);
            animation["mode"] = track->mode;
            entry["animation"] = std::move(animation);
        }
        map.push_back(std::move(entry));
    }
    nlohmann::json parameters;
    parameters["map"] = std::move(map);
    parameters["gui"] = Window(set.window);
    parameters["filter"] = set.filter;
    parameters["keyFramerFrom"] = double(set.keyFramer->viewFrom);
    parameters["keyFramerWidth"] = double(set.keyFramer->viewWidth);
    nlohmann::json document = rest;
    document["Parameters"] = std::move(parameters);
    return document;
}

// What a plain reader keeps of a record.
struct Key {
    int time = 0;
    float value[4] = {}, bias[4] = {}, tension[4] = {};
};
struct Record {
    int type = 0, size = 0, animationType = 0;
    float value[4] = {};
    std::string input;
    std::vector<float> min, max;
    std::vector<Key> keys;
};

void ReadFloats(const nlohmann::json& object, const char* name, float* out)
{
    auto it = object.find(name);
    if (it == object.end() || !it->is_array()) return;
    for (size_t i = 0; i < it->size() && i < 4; i++)
        if ((*it)[i].is_number()) out[i] = (*it)[i].get<float>();
}

std::vector<float> ReadBounds(const nlohmann::json& object, const char* name)
{
    std::vector<float> bounds;
    auto it = object.find(name);
    if (it != object.end() && it->is_array())
        for (const nlohmann::json& v : *it) bounds.push_back(v.is_number() ? v.get<float>() : 0.0f);
    return bounds;
}

std::map<std::string, Record> NlohmannLoad(const std::string& text)
{
    std::map<std::string, Record> records;
    const nlohmann::json document = nlohmann::json::parse(text, nullptr, false);
    auto set = document.find("Parameters");
    if (set == document.end() || !set->contains("map")) return records;
    for (const nlohmann::json& entry : (*set)["map"]) {
        if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string()) continue;
        Record& record = records[entry["name"].get<std::string>()];
        if (entry.contains("type")) record.type = entry["type"].get<int>();
        if (entry.contains("size")) record.size = entry["size"].get<int>();
        ReadFloats(entry, "values", record.value);
        if (entry.contains("input")) record.input = entry["input"].get<std::string>();
        record.min = ReadBounds(entry, "min");
        record.max = ReadBounds(entry, "max");
        auto animation = entry.find("animation");
        if (animation == entry.end()) continue;
        if (animation->contains("type")) record.animationType = (*animation)["type"].get<int>();
        for (const nlohmann::json& k : (*animation)["keys"]) {
            Key key;
            if (k.contains("time")) key.time = k["time"].get<int>();
            ReadFloats(k, "value", key.value);
            ReadFloats(k, "bias", key.bias);
            ReadFloats(k, "tension", key.tension);
            record.keys.push_back(key);
        }
    }
    return records;
}

// ---------------------------------------------------------------------------
// Benchmarks
// ---------------------------------------------------------------------------

bool Ready(benchmark::State& state, Project& project)
{
    if (!project.same) state.SkipWithError("the engine's document and nlohmann::json's differ");
    return project.same;
}

// A loaded engine, made outside the timing. The load frees its document tree,
// and the allocator settles such garbage lazily, whenever a later free or a
// large request runs into it; settled here, it is not billed to what is timed.
// COLD=1 also pushes everything out of the caches first, by writing a buffer
// larger than the last level: then every size starts from memory, and what
// growth is left above 10x is not the smaller size fitting in the cache.
Engine* Loaded(const Project& project)
{
    auto* engine = new Engine(1280, 720);
    engine->Load(project.text.data(), int(project.text.size()), false);
    if (!std::getenv("NO_TRIM")) malloc_trim(0);
    if (std::getenv("COLD")) {
        static std::vector<char> buffer(size_t(1) << 29);
        for (size_t i = 0; i < buffer.size(); i += 64) buffer[i]++;
        benchmark::DoNotOptimize(buffer.data());
    }
    return engine;
}

void Save(benchmark::State& state)
{
    Project& project = Get(int(state.range(0)));
    if (!Ready(state, project)) return;
    const std::unique_ptr<Engine> engine(Loaded(project));
    for (auto _ : state) {
        std::string text = engine->Document().json();
        benchmark::DoNotOptimize(text.data());
    }
}

void SaveNlohmann(benchmark::State& state)
{
    Project& project = Get(int(state.range(0)));
    if (!Ready(state, project)) return;
    const std::unique_ptr<Engine> engine(Loaded(project));
    for (auto _ : state) {
        std::string text = NlohmannDocument(*engine, project.rest).dump(1, '\t');
        benchmark::DoNotOptimize(text.data());
    }
}

void Load(benchmark::State& state)
{
    Project& project = Get(int(state.range(0)));
    if (!Ready(state, project)) return;
    for (auto _ : state) {
        state.PauseTiming();
        auto engine = std::make_unique<Engine>(1280, 720);
        state.ResumeTiming();
        engine->Load(project.text.data(), int(project.text.size()), false);
        state.PauseTiming();
        benchmark::DoNotOptimize(engine->parameters.records.size());
        engine.reset();
        state.ResumeTiming();
    }
}

void LoadNlohmann(benchmark::State& state)
{
    Project& project = Get(int(state.range(0)));
    if (!Ready(state, project)) return;
    for (auto _ : state) {
        auto records = std::make_unique<std::map<std::string, Record>>(NlohmannLoad(project.text));
        state.PauseTiming();
        benchmark::DoNotOptimize(records->size());
        records.reset();
        state.ResumeTiming();
    }
}

void Delete(benchmark::State& state)
{
    Project& project = Get(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        Engine* engine = Loaded(project);
        state.ResumeTiming();
        delete engine;
    }
}

void Clear(benchmark::State& state)
{
    Project& project = Get(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Engine> engine(Loaded(project));
        state.ResumeTiming();
        engine->parameters.Clear();
        state.PauseTiming();
        engine.reset();
        state.ResumeTiming();
    }
}

// Save and Load run as often as the time allows. Delete and Clear need a
// freshly loaded engine for every iteration, which costs far more than what
// is timed, so they run a fixed count: enough for the smallest time to stand
// well above the timer, few at 100k, where each load takes seconds.
void Sizes(benchmark::internal::Benchmark* b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

void Register(const char* name, void (*run)(benchmark::State&))
{
    const std::pair<int, int> counts[] = {{1000, 20}, {10000, 6}, {100000, 2}};
    for (const auto& [parameters, iterations] : counts)
        benchmark::RegisterBenchmark(name, run)->Arg(parameters)->Iterations(iterations)->Unit(benchmark::kMillisecond);
}

BENCHMARK(Save)->Apply(Sizes);
BENCHMARK(SaveNlohmann)->Apply(Sizes);
BENCHMARK(Load)->Apply(Sizes);
BENCHMARK(LoadNlohmann)->Apply(Sizes);

// ---------------------------------------------------------------------------
// Ratios
// ---------------------------------------------------------------------------

class RatioReporter : public TimesReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::printf("\nengine against nlohmann::json (time, ratio)\n");
        for (const char* size : {"1000", "10000", "100000"}) {
            for (const char* task : {"Save", "Load"}) {
                const double engine = Time(std::string(task) + "/" + size);
                const double peer = Time(std::string(task) + "Nlohmann/" + size);
                if (engine > 0 && peer > 0)
                    std::printf("  %s %6s parameters: engine %9.2f ms, nlohmann %9.2f ms, %5.2fx\n", task, size, engine,
                                peer, engine / peer);
            }
        }
        std::printf("\ngrowth with ten times the parameters (linear is 10x)\n");
        for (const char* task : {"Delete", "Clear"}) {
            const double small = Time(std::string(task) + "/1000");
            const double middle = Time(std::string(task) + "/10000");
            const double large = Time(std::string(task) + "/100000");
            if (small > 0 && middle > 0) std::printf("  %s 1k -> 10k: %5.1fx", task, middle / small);
            if (middle > 0 && large > 0) std::printf("   10k -> 100k: %5.1fx", large / middle);
            std::printf("   (%.2f, %.2f, %.2f ms)\n", small, middle, large);
        }
    }
};

}  // namespace

int main(int argc, char** argv)
{
    std::printf("Delete and Clear: heap %s, caches %s\n",
                std::getenv("NO_TRIM") ? "as the load left it" : "trimmed (malloc_trim) after the load",
                std::getenv("COLD") ? "emptied before each" : "as the load left them");
    Register("Delete", Delete);
    Register("Clear", Clear);
    RatioReporter reporter;
    return RunBenchmarks(argc, argv, reporter) ? 0 : 1;
}
