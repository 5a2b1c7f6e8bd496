// Start-up: from launching a process to its first frame on the screen, for the
// sample host (`sample_host --frames 1`, the player) against two bare GLFW
// programs (startup_peer) launched the same way:
//   bare peer        the player's window, the sample's render targets, one
//                    frame drawn into them and shown;
//   GL-equal peer    the same, and also every GL program the sample has made
//                    by its first frame, compiled from the identical GLSL
//                    text, those it draws with drawn once each over the
//                    whole window.
// and the sample host once more on a project of only the sample's render
// targets (its music beside it, no graphs): the engine's own start-up against
// the bare peer doing the same GL work, without the showcase's programs.
// Every process exits once its first frame is swapped: the time is from the
// spawn to the process's end, as a shell's `time` would see it. The children
// share this process's environment, display and CPU affinity, and run in the
// sample's folder.
//
// The plan the peers follow comes from the sample's own project at set-up,
// outside the timing: the engine loads the sample's demo.json into a hidden
// window as the player does, renders every graph and the small font once,
// and every program then alive is read back from GL, source by source. So
// the peers keep up when the sample's project changes.
//
// Repetitions are interleaved; the ratio is taken per repetition pair and its
// median and spread (lowest, highest) are printed at the end, with the
// children's CPU time (user + system, from wait4).
//   scripts/with-display.sh build/bench/bench_startup
// (defaults: 21 interleaved repetitions of one launch each; any --benchmark_*
// flag replaces them)

#include <benchmark/benchmark.h>

#include <GL/glew.h>
#include <GLFW/glfw3.h>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <engine.h>

#include "engine/engine.h"
#include "jsonxx.h"
#include "window/window.h"

#include "hidden_context.h"
#include "times.h"

extern char** environ;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 720;

struct Setup {
    bool ok = false;
    std::string failure;
    std::string folder;       // the sample's folder, where the children run
    std::string targetsOnly;  // a folder of the targets-only project
    std::string scratch;      // plans and the children's output
    std::string barePlan;     // the render targets
    std::string programPlan;  // the render targets and the programs
    size_t targets = 0;
    size_t programs = 0;
};

// ---------------------------------------------------------------------------
// Plan
// ---------------------------------------------------------------------------

bool ReadFile(const std::string& path, std::string& text)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    text = out.str();
    return bool(in);
}

// The targets as the engine made them (the samples the driver gave).
std::string TargetLines()
{
    std::string lines;
    for (const auto& target : gEngine->renderTargets.targets) {
        const FBO& fbo = target->fbo;
        if (!fbo.fbo) continue;
        lines += "target " + std::to_string(fbo.width) + " " + std::to_string(fbo.height) + " " +
                 std::to_string(fbo.depth.id ? 1 : 0) + " " + std::to_string(fbo.samples) + " " +
                 std::to_string(fbo.mipmap ? 1 : 0) + "\n";
    }
    return lines;
}

// The programs the frame binds: one that is only compiled (a layer's pass
// the project leaves off) is compiled by the peer too, but not drawn.
std::set<GLuint> gUsedPrograms;
PFNGLUSEPROGRAMPROC gUseProgram = nullptr;

void GLAPIENTRY RecordUseProgram(GLuint program)
{
    if (program) gUsedPrograms.insert(program);
    gUseProgram(program);
}

// Every program alive in the current context, its stages' text as GL holds it.
std::string ProgramLines(size_t& count)
{
    std::string lines;
    count = 0;
    // Program and shader names are small integers handed out in order.
    for (GLuint name = 1; name < 65536; name++) {
        if (!glIsProgram(name)) continue;
        GLuint shaders[8];
        GLsizei stages = 0;
        glGetAttachedShaders(name, 8, &stages, shaders);
        if (stages <= 0) continue;
        lines += "program " + std::to_string(stages) + " " + (gUsedPrograms.count(name) ? "1" : "0") + "\n";
        for (GLsizei i = 0; i < stages; i++) {
            GLint type = 0, length = 0;
            glGetShaderiv(shaders[i], GL_SHADER_TYPE, &type);
            glGetShaderiv(shaders[i], GL_SHADER_SOURCE_LENGTH, &length);
            std::string text(size_t(std::max(length, 1)), '\0');
            GLsizei got = 0;
            glGetShaderSource(shaders[i], GLsizei(text.size()), &got, &text[0]);
            text.resize(size_t(got));
            lines += "stage " + std::to_string(type) + " " + std::to_string(text.size()) + "\n" + text + "\n";
        }
        count++;
    }
    return lines;
}

bool WritePlan(const std::string& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
    return bool(out);
}

// <scratch>/targets/data: a demo.json holding only the sample document's
// render targets, and the sample's music.
bool WriteTargetsOnly(Setup& s, const std::string& document)
{
    jsonxx::Object sample;
    if (!sample.parse(document) || !sample.has<jsonxx::Object>("RenderTargets")) {
        s.failure = "the sample's demo.json has no render targets";
        return false;
    }
    jsonxx::Object project;
    project << "RenderTargets" << sample.get<jsonxx::Object>("RenderTargets");
    s.targetsOnly = s.scratch + "/targets";
    const std::string data = s.targetsOnly + "/data";
    return mkdir(s.targetsOnly.c_str(), 0755) == 0 && mkdir(data.c_str(), 0755) == 0 &&
           WritePlan(data + "/demo.json", project.json()) &&
           symlink((s.folder + "/data/music.ogg").c_str(), (data + "/music.ogg").c_str()) == 0;
}

// The sample's start-up up to its first frame, in a hidden window of this
// process: the document loaded (which renders every graph once), every graph
// rendered again, the small font drawn.
bool Capture(Setup& s)
{
    if (!OpenHiddenContext(kWidth, kHeight, "bench_startup") || !enNew(kWidth, kHeight)) return false;

    std::string document;
    if (!ReadFile(s.folder + "/data/demo.json", document)) {
        s.failure = "no " + s.folder + "/data/demo.json";
        return false;
    }
    enFileAddPath((s.folder + "/data/").c_str());
    gEngine->Load(document.data(), int(document.size()), true, "demo.json");
    // The load made every layer's objects; what the frame binds is drawn.
    gUseProgram = glUseProgram;
    glUseProgram = RecordUseProgram;
    for (auto& graph : gEngine->postProcesses.graphs) enPostProcessRender(graph.first.c_str());
    enSmallFontBind(kWidth, kHeight);
    enSmallFontPrint("time 0.000  fps 0", 2, 2, false);
    enSmallFontUnBind();
    glFinish();

    glUseProgram = gUseProgram;
    const std::string targets = TargetLines();
    const std::string programs = ProgramLines(s.programs);
    s.targets = size_t(std::count(targets.begin(), targets.end(), '\n'));
    enWindowTerminate();

    s.barePlan = s.scratch + "/bare.plan";
    s.programPlan = s.scratch + "/programs.plan";
    return WritePlan(s.barePlan, targets) && WritePlan(s.programPlan, targets + programs) &&
           WriteTargetsOnly(s, document);
}

Setup& Shared()
{
    static Setup setup;
    static bool built = false;
    if (!built) {
        built = true;
        setup.folder = SAMPLE_FOLDER;
        char scratch[] = "/tmp/bench_startup.XXXXXX";
        if (mkdtemp(scratch)) setup.scratch = scratch;
        setup.ok = !setup.scratch.empty() && Capture(setup);
        if (!setup.ok && setup.failure.empty()) setup.failure = "no GL context (is a display set?)";
    }
    return setup;
}

// ---------------------------------------------------------------------------
// Launch
// ---------------------------------------------------------------------------

struct Launch {
    bool ok = false;
    double seconds = 0;
    double cpuMs = 0;  // the child's user and system time
    std::string output;
};

// Runs argv in the folder with this process's environment, its output to a
// file, and waits for it to end.
Launch Run(const Setup& s, const std::string& folder, const std::vector<std::string>& argv)
{
    Launch launch;
    const std::string outputPath = s.scratch + "/output.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, outputPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    std::vector<char*> args;
    for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);

    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ);
    int status = 0;
    struct rusage usage {};
    const bool waited = spawned == 0 && wait4(pid, &status, 0, &usage) == pid;
    launch.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    posix_spawn_file_actions_destroy(&actions);

    launch.cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                   (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    ReadFile(outputPath, launch.output);
    launch.ok = waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return launch;
}

// One launch per iteration, in the sample's folder unless another is given;
// the check reads the child's output after the clock stopped. An error line
// fails the run, except where the project lacks what the host asks for.
void Measure(benchmark::State& state, const std::vector<std::string>& argv, const char* expected,
             std::string Setup::*folder = &Setup::folder, bool errorsExpected = false)
{
    Setup& s = Shared();
    if (!s.ok) {
        state.SkipWithError(s.failure.c_str());
        return;
    }
    for (auto _ : state) {
        Launch launch = Run(s, s.*folder, argv);
        if (!launch.ok || launch.output.find(expected) == std::string::npos ||
            (!errorsExpected && launch.output.find("*** ") != std::string::npos)) {
            std::fprintf(stderr, "%s failed; its output:\n%s\n", argv[0].c_str(), launch.output.c_str());
            state.SkipWithError("the program failed or its first frame was not seen");
            return;
        }
        state.SetIterationTime(launch.seconds);
        state.counters["child_cpu_ms"] = launch.cpuMs;
    }
}

void BM_Sample(benchmark::State& state)
{
    Measure(state, {SAMPLE_HOST, "--frames", "1"}, "returned 0 after 1 frames");
}
BENCHMARK(BM_Sample)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The host still asks for the sample's parameters and graphs, which this
// project does not have: each is named once in an error line.
void BM_SampleTargetsOnly(benchmark::State& state)
{
    Measure(state, {SAMPLE_HOST, "--frames", "1"}, "returned 0 after 1 frames", &Setup::targetsOnly, true);
}
BENCHMARK(BM_SampleTargetsOnly)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_BarePeer(benchmark::State& state)
{
    Measure(state, {STARTUP_PEER, Shared().barePlan}, "status 0");
}
BENCHMARK(BM_BarePeer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_GLEqualPeer(benchmark::State& state)
{
    Measure(state, {STARTUP_PEER, Shared().programPlan}, "status 0");
}
BENCHMARK(BM_GLEqualPeer)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// Ratio
// ---------------------------------------------------------------------------

// What the children inherit that changes the figure.
void PrintConditions(const Setup& s)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    std::string cpus;
    if (sched_getaffinity(0, sizeof set, &set) == 0)
        for (int cpu = 0; cpu < CPU_SETSIZE; cpu++)
            if (CPU_ISSET(cpu, &set)) cpus += (cpus.empty() ? "" : ",") + std::to_string(cpu);
    const char* threads = std::getenv("LP_NUM_THREADS");
    const char* cache = std::getenv("MESA_SHADER_CACHE_DISABLE");
    std::printf("\nchildren run on cpus %s, LP_NUM_THREADS=%s, MESA_SHADER_CACHE_DISABLE=%s\n", cpus.c_str(),
                threads ? threads : "(unset)", cache ? cache : "(unset)");
    std::printf("plan from the sample's project: %zu render targets, %zu programs\n", s.targets, s.programs);
}

class StartupReporter : public PairsReporter {
public:
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        const std::vector<double>& sample = RealTimes("BM_Sample");
        const std::vector<double>& bare = RealTimes("BM_BarePeer");
        const std::vector<double>& equal = RealTimes("BM_GLEqualPeer");
        const std::vector<double>& targets = RealTimes("BM_SampleTargetsOnly");
        const size_t pairs = std::min({sample.size(), bare.size(), equal.size(), targets.size()});
        if (pairs == 0) return;
        PrintConditions(Shared());
        std::printf("start to first frame over %zu interleaved rounds (median): sample %.1f ms, bare peer %.1f ms, "
                    "GL-equal peer %.1f ms, sample on the targets only %.1f ms\n",
                    pairs, Median(sample), Median(bare), Median(equal), Median(targets));
        const std::vector<double>& sampleCpu = Counters("BM_Sample", "child_cpu_ms");
        const std::vector<double>& bareCpu = Counters("BM_BarePeer", "child_cpu_ms");
        const std::vector<double>& equalCpu = Counters("BM_GLEqualPeer", "child_cpu_ms");
        const std::vector<double>& targetsCpu = Counters("BM_SampleTargetsOnly", "child_cpu_ms");
        std::printf("children's CPU time (median): sample %.1f ms, bare peer %.1f ms, GL-equal peer %.1f ms, "
                    "sample on the targets only %.1f ms\n",
                    Median(sampleCpu), Median(bareCpu), Median(equalCpu), Median(targetsCpu));
        PrintRatios("sample : bare peer (wall clock)", sample, bare);
        PrintRatios("sample : GL-equal peer (wall clock)", sample, equal);
        PrintRatios("sample on the targets only : bare peer (wall clock)", targets, bare);
        PrintRatios("sample : bare peer (children's CPU)", sampleCpu, bareCpu);
        PrintRatios("sample : GL-equal peer (children's CPU)", sampleCpu, equalCpu);
        PrintRatios("sample on the targets only : bare peer (children's CPU)", targetsCpu, bareCpu);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    StartupReporter reporter;
    if (!RunBenchmarks(argc, argv, reporter,
                       {"--benchmark_repetitions=21", "--benchmark_enable_random_interleaving=true",
                        "--benchmark_report_aggregates_only=false"}))
        return 1;
    const Setup& s = Shared();
    if (!s.scratch.empty()) {
        for (const char* name : {"/bare.plan", "/programs.plan", "/output.txt", "/targets/data/demo.json",
                                 "/targets/data/music.ogg"})
            unlink((s.scratch + name).c_str());
        for (const char* folder : {"/targets/data", "/targets", ""}) rmdir((s.scratch + folder).c_str());
    }
    return s.ok ? 0 : 1;
}
