// CPU and GPU timers and their windows.
//
//   Format        milliseconds as "%f", whatever the host's locale
//   CPU timers    MeasurementCPU on the monotonic counter
//   GPU timers    MeasurementGPU on timestamp queries
//   Block         Measurements: begin, end, load, save
//   Operations    the table buttons and Export
//   Exports       the markers and enMarkerNameFromInt

#include "measurements/measurements.h"

#include <GL/glew.h>
#include <cfloat>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <engine.h>
#include "engine/context.h"
#include "file/file.h"
#include "log/log.h"
#include "log/strings.h"
#include "platform/counter.h"
#include "window/glcontext.h"

// ---------------------------------------------------------------------------
// Format
// ---------------------------------------------------------------------------

// "%f" without the locale: a host that sets a decimal comma must not change
// the table or the exported file.
static std::string FormatMs(double ms)
{
    char text[400];  // DBL_MAX has 309 digits before the point
    std::to_chars_result done = std::to_chars(text, text + sizeof(text), ms, std::chars_format::fixed, 6);
    if (done.ec != std::errc()) return "0.000000";
    return std::string(text, done.ptr);
}

static std::string FormatNs(uint64_t ns)
{
    return FormatMs(double(float(ns) / 1e6f));
}

// ---------------------------------------------------------------------------
// CPU timers
// ---------------------------------------------------------------------------

static int NextCPUSerial()
{
    static int serial = 0;
    return ++serial;
}

MeasurementCPU::MeasurementCPU()
    : frequency(PlatformCounterFrequency()), minimum(DBL_MAX), maximum(DBL_MIN), serial(NextCPUSerial())
{
    base = PlatformCounter();
    last = base;
}

double MeasurementCPU::Now()
{
    last = PlatformCounter();
    // Wrapping difference: a counter that jumps (a test clock, a reset) must
    // not overflow.
    const int64_t ticks = int64_t(uint64_t(last) - uint64_t(base));
    return double(ticks) / frequency * 1000.0;
}

void MeasurementCPU::Begin()
{
    begin = Now();
}

void MeasurementCPU::End()
{
    end = Now();
    result = end - begin;
    if (result < 0.0) result = 0.0;
}

std::string MeasurementCPU::GetMinimum()
{
    if (result < minimum) minimum = result;
    return FormatMs(minimum);
}

std::string MeasurementCPU::GetResult()
{
    return FormatMs(result);
}

std::string MeasurementCPU::GetMaximum()
{
    if (result > maximum) maximum = result;
    return FormatMs(maximum);
}

std::string MeasurementCPU::GetSnapshot()
{
    return FormatMs(snapshot);
}

std::string MeasurementCPU::GetId()
{
    return StringFormat("%d", serial);
}

void MeasurementCPU::Reset()
{
    // DBL_MIN is the smallest positive double, not the lowest: kept, since a
    // maximum never read then shows 0.000000 and any result replaces it.
    minimum = DBL_MAX;
    maximum = DBL_MIN;
}

void MeasurementCPU::Snapshot()
{
    snapshot = result;
}

// ---------------------------------------------------------------------------
// GPU timers
// ---------------------------------------------------------------------------

bool MeasurementGPU::Available()
{
    if (!GLContextLive()) return false;
    // GL 2 drivers have no timestamps: the entry points stay null.
    if (!glGenQueries || !glDeleteQueries || !glQueryCounter || !glGetQueryObjectiv || !glGetQueryObjectui64v)
        return false;
    return GLEW_ARB_timer_query || GLEW_VERSION_3_3;
}

MeasurementGPU::MeasurementGPU()
{
    if (!Available()) return;
    glGenQueries(2, queries);
    generation = GLContextGeneration();
}

MeasurementGPU::~MeasurementGPU()
{
    // Names of a context that is gone may be the live context's now.
    if ((queries[0] || queries[1]) && Live()) glDeleteQueries(2, queries);
}

bool MeasurementGPU::Live() const
{
    return GLContextOwns(generation);
}

void MeasurementGPU::Begin()
{
    if (Live()) glQueryCounter(queries[0], GL_TIMESTAMP);
}

void MeasurementGPU::End()
{
    if (!Live()) return;
    glQueryCounter(queries[1], GL_TIMESTAMP);
    glFlush();

    // The GPU has to pass the second timestamp; a query that never comes (a
    // lost context, a broken driver) must not hang the frame loop.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitLimitMs);
    for (;;) {
        GLint ready[2] = {0, 0};
        glGetQueryObjectiv(queries[0], GL_QUERY_RESULT_AVAILABLE, &ready[0]);
        glGetQueryObjectiv(queries[1], GL_QUERY_RESULT_AVAILABLE, &ready[1]);
        if (ready[0] && ready[1]) break;
        if (std::chrono::steady_clock::now() > deadline) {
            static bool reported = false;
            if (!reported) LOG_ERROR("GPU timer %s: no result after %d ms", GetId().c_str(), kWaitLimitMs);
            reported = true;
            return;
        }
    }
    GLuint64 first = 0, second = 0;
    glGetQueryObjectui64v(queries[0], GL_QUERY_RESULT, &first);
    glGetQueryObjectui64v(queries[1], GL_QUERY_RESULT, &second);
    begin = first;
    end = second;
    result = end - begin;
}

std::string MeasurementGPU::GetMinimum()
{
    if (result < minimum) minimum = result;
    return FormatNs(minimum);
}

std::string MeasurementGPU::GetResult()
{
    return FormatNs(result);
}

std::string MeasurementGPU::GetMaximum()
{
    if (result > maximum) maximum = result;
    return FormatNs(maximum);
}

std::string MeasurementGPU::GetSnapshot()
{
    return FormatNs(snapshot);
}

std::string MeasurementGPU::GetId()
{
    return StringFormat("%d:%d", int(queries[0]), int(queries[1]));
}

void MeasurementGPU::Reset()
{
    minimum = kMinimumStart;
    maximum = 0;
}

void MeasurementGPU::Snapshot()
{
    snapshot = result;
}

// ---------------------------------------------------------------------------
// Block
// ---------------------------------------------------------------------------

Measurements::Measurements() : gpuWindow(false), cpuWindow(false), deployTextures(new DeployTextures)
{
}

Measurements::~Measurements()
{
    deployTextures.reset();
    gpu.clear();
    cpu.clear();
}

void Measurements::BeginGPU(const char* name)
{
    if (!gpuEnabled || !name || !GLContextFor("enGPUMarkerBegin") || !MeasurementGPU::Available()) return;
    auto timer = gpu.find(name);
    if (timer == gpu.end()) timer = gpu.emplace(name, nullptr).first;
    const auto* current = static_cast<const MeasurementGPU*>(timer->second.get());
    if (!current || !current->Live()) timer->second = std::make_unique<MeasurementGPU>();
    timer->second->Begin();
}

void Measurements::BeginCPU(const char* name)
{
    if (!cpuEnabled || !name) return;
    auto timer = cpu.find(name);
    if (timer == cpu.end()) timer = cpu.emplace(name, std::make_unique<MeasurementCPU>()).first;
    timer->second->Begin();
}

void Measurements::EndGPU(const char* name)
{
    // Without a window, or a driver without timestamps, its begin made no
    // timer: that is no missing begin.
    if (!gpuEnabled || !name || !GLContextFor("enGPUMarkerEnd") || !MeasurementGPU::Available()) return;
    auto timer = gpu.find(name);
    if (timer != gpu.end()) timer->second->End();
    else LOG_ERROR_ONCE(hostErrors, "marker \"%s\" ends with no begin of that name, not timed", name);
}

void Measurements::EndCPU(const char* name)
{
    if (!cpuEnabled || !name) return;
    auto timer = cpu.find(name);
    if (timer != cpu.end()) timer->second->End();
    else LOG_ERROR_ONCE(hostErrors, "marker \"%s\" ends with no begin of that name, not timed", name);
}

void Measurements::Load(const jsonxx::Object& document)
{
    const DataPlace place("the project");
    cpuWindow.Load(document, "CPU", &place);
    gpuWindow.Load(document, "GPU", &place);
    deployTextures->Load(document);
    hostErrors.Clear();
}

void Measurements::Save(jsonxx::Object& document) const
{
    cpuWindow.Save(document, "CPU");
    gpuWindow.Save(document, "GPU");
    deployTextures->Save(document);
}

// ---------------------------------------------------------------------------
// Operations
// ---------------------------------------------------------------------------

void Measurements::ResetAll(MeasurementMap& map)
{
    for (auto& timer : map) timer.second->Reset();
}

void Measurements::ClearAll(MeasurementMap& map)
{
    map.clear();
}

void Measurements::SnapshotAll(MeasurementMap& map)
{
    for (auto& timer : map) timer.second->Snapshot();
}

bool Measurements::ExportTo(MeasurementMap& map, const std::string& path)
{
    std::string text;
    for (auto& timer : map) {
        Measurement& m = *timer.second;
        text += timer.first + ";" + m.GetMinimum() + ";" + m.GetResult() + ";" + m.GetMaximum() + "\n";
    }
    FILE* file = fopen(path.c_str(), "w");
    bool written = file && fwrite(text.data(), 1, text.size(), file) == text.size();
    if (file && fclose(file) != 0) written = false;
    if (!written) {
        LOG_ERROR("%s could not be written", path.c_str());
        return false;
    }
    LOG_INFO("exported %s", path.c_str());
    return true;
}

// The text after the last '.' decides, so "m.csv." still gets its extension
// ("m.csv.csv"), where StringEnsureExtension would keep the name.
static std::string WithCsvExtension(const std::string& path)
{
    const size_t dot = path.rfind('.');
    if (dot != std::string::npos && path.compare(dot + 1, std::string::npos, "csv") == 0) return path;
    if (!path.empty() && path.back() == '.') return path + "csv";
    return path + ".csv";
}

bool Measurements::Export(MeasurementMap& map)
{
    char* chosen = FileSelect("Export", "*.csv", false);
    if (!chosen) return false;
    std::string path = chosen;
    free(chosen);
    if (path.empty()) return false;
    return ExportTo(map, WithCsvExtension(path));
}

// ---------------------------------------------------------------------------
// Exports
// ---------------------------------------------------------------------------

const char* MarkerName(const char* name, int n)
{
    static char markerName[256];
    snprintf(markerName, sizeof(markerName), "%s%d", name ? name : "", n);
    return markerName;
}

// Markers time only the editor's own mode.
static Measurements* MarkerBlock()
{
    return EngineGUIMode() == 0 ? EngineMeasurements() : nullptr;
}

EN_API void enGPUMarkerBegin(const char* name)
{
    if (!GLContextThread(__func__)) return;
    if (Measurements* block = MarkerBlock()) block->BeginGPU(name);
}

EN_API void enGPUMarkerEnd(const char* name)
{
    if (!GLContextThread(__func__)) return;
    if (Measurements* block = MarkerBlock()) block->EndGPU(name);
}

EN_API void enCPUMarkerBegin(const char* name)
{
    if (!GLContextThread(__func__)) return;
    if (Measurements* block = MarkerBlock()) block->BeginCPU(name);
}

EN_API void enCPUMarkerEnd(const char* name)
{
    if (!GLContextThread(__func__)) return;
    if (Measurements* block = MarkerBlock()) block->EndCPU(name);
}

EN_API const char* enMarkerNameFromInt(const char* name, int n)
{
    if (!GLContextThread(__func__)) return nullptr;
    Measurements* block = MarkerBlock();
    if (!block || !name || (!block->cpuEnabled && !block->gpuEnabled)) return nullptr;
    return MarkerName(name, n);
}
