// CPU and GPU timers by name, their editor windows and the markers that start
// and stop them. The block also owns the deployed-texture list.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "data/data.h"
#include "layers/deploytextures.h"
#include "log/log.h"

// One named timer. Minimum and maximum follow the result only when they are
// read (by the table every frame it is shown, and by Export).
class Measurement {
public:
    virtual ~Measurement() = default;
    virtual void Begin() = 0;
    virtual void End() = 0;
    // Milliseconds, "%f".
    virtual std::string GetMinimum() = 0;
    virtual std::string GetResult() = 0;
    virtual std::string GetMaximum() = 0;
    virtual std::string GetSnapshot() = 0;
    // The "ID" column.
    virtual std::string GetId() = 0;
    virtual void Reset() = 0;
    virtual void Snapshot() = 0;
};

// Times a section on the monotonic counter, in milliseconds.
class MeasurementCPU : public Measurement {
public:
    MeasurementCPU();
    void Begin() override;
    void End() override;
    std::string GetMinimum() override;
    std::string GetResult() override;
    std::string GetMaximum() override;
    std::string GetSnapshot() override;
    std::string GetId() override;
    void Reset() override;
    void Snapshot() override;

    int64_t base = 0;
    int64_t last = 0;
    double frequency = 1.0;
    double begin = 0.0;
    double end = 0.0;
    double result = 0.0;
    double snapshot = 0.0;
    double minimum;
    double maximum;
    int serial;

private:
    double Now();
};

// Times a section on the GPU with two timestamp queries, in nanoseconds. Only
// made when the driver has timer queries (Available).
class MeasurementGPU : public Measurement {
public:
    MeasurementGPU();
    // Deletes the queries, or only forgets them when their context is gone.
    ~MeasurementGPU() override;
    MeasurementGPU(const MeasurementGPU&) = delete;
    MeasurementGPU& operator=(const MeasurementGPU&) = delete;

    // A GL context is live and its driver has timer queries.
    static bool Available();
    // The queries belong to the live context.
    bool Live() const;

    void Begin() override;
    // Waits for both timestamps, at most kWaitLimitMs; a result that does not
    // come in time keeps the previous one (and logs once).
    void End() override;
    std::string GetMinimum() override;
    std::string GetResult() override;
    std::string GetMaximum() override;
    std::string GetSnapshot() override;
    std::string GetId() override;
    void Reset() override;
    void Snapshot() override;

    static constexpr int kWaitLimitMs = 1000;
    // 2^32 - 1 ns (about 4.3 s) rather than the largest u64: kept, so a
    // section longer than that never lowers the minimum.
    static constexpr uint64_t kMinimumStart = 4294967295u;

    unsigned int queries[2] = {0, 0};
    unsigned int generation = 0;  // the GL context the queries belong to
    uint64_t result = 0;
    uint64_t snapshot = 0;
    uint64_t minimum = kMinimumStart;
    uint64_t maximum = 0;
    uint64_t begin = 0;
    uint64_t end = 0;
};

// Transparent order: markers look timers up by C string without a copy.
typedef std::map<std::string, std::unique_ptr<Measurement>, std::less<>> MeasurementMap;

class Measurements {
public:
    Measurements();
    ~Measurements();
    Measurements(const Measurements&) = delete;
    Measurements& operator=(const Measurements&) = delete;

    // Find or create the timer and start it; nothing while that timing is
    // off (or, for the GPU, when the driver has no timer queries). A GPU
    // timer whose context is gone starts again with new queries.
    void BeginGPU(const char* name);
    void BeginCPU(const char* name);
    // Stop the timer of that name; nothing while that timing is off or when
    // the name was never begun.
    void EndGPU(const char* name);
    void EndCPU(const char* name);

    // The window states ("guiCPU", "guiGPU") and the deployed-texture list,
    // at the top level of the project document.
    void Load(const jsonxx::Object& document);
    void Save(jsonxx::Object& document) const;

    // The GPU and CPU windows, then the deployed-texture windows.
    void GUI();

    static constexpr const char* kGPUTitle = "GPU - Measurements";
    static constexpr const char* kCPUTitle = "CPU - Measurements";

    // The table's buttons.
    static void ResetAll(MeasurementMap& map);
    static void ClearAll(MeasurementMap& map);
    static void SnapshotAll(MeasurementMap& map);
    // Asks for a ".csv" path and writes "name;min;result;max" lines; false
    // on cancel or when the file could not be written (logged).
    static bool Export(MeasurementMap& map);
    static bool ExportTo(MeasurementMap& map, const std::string& path);

    MeasurementMap gpu;
    MeasurementMap cpu;
    GUIWindow gpuWindow;
    GUIWindow cpuWindow;
    bool gpuEnabled = false;
    bool cpuEnabled = false;
    std::unique_ptr<DeployTextures> deployTextures;
    // Ends of names never begun, once each.
    LogOnce hostErrors;

private:
    void Window(GUIWindow& window, const char* title, const char* enable, bool* enabled, MeasurementMap& map,
                bool available);
    static void Table(MeasurementMap& map);
};

// "%s%d" into the one shared marker-name buffer (256 bytes, longer names are
// cut); valid until the next call.
const char* MarkerName(const char* name, int n);
