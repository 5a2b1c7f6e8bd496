// The memory budget: what the render targets' and the layers' framebuffers
// and the programs of the live GL context, and the graphs in the process's
// own memory, may take together, so that a small document cannot ask for all
// memory, and, under an address-space limit, the room the driver keeps for
// its own work.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct GLVideoMemory;
struct PlatformMemory;

// The limits. The count limits the render targets alone; addressSpace is the
// process's limit (0: none).
struct MemoryBudget {
    size_t count = 0;
    uint64_t bytes = 0;
    uint64_t addressSpace = 0;
};
// The targets' count, whatever the driver reports.
constexpr size_t kRenderTargetCountCeiling = 64;
// The bytes where the driver reports no video memory.
constexpr uint64_t kRenderTargetBytesUnreported = uint64_t(1) << 30;
// Half the video memory a driver reports (the first report of NVX, ATI and
// MESA in that order: the memory is shared with everything else the demo
// draws), or kRenderTargetBytesUnreported where it reports none; at most a
// quarter of the machine's RAM where that memory is the RAM itself (the
// driver reports unified memory: it holds the process and the system too),
// and at most half the process's address-space limit when one is set (the
// driver maps more than the framebuffers take).
MemoryBudget MemoryBudgetFor(const GLVideoMemory& reported, const PlatformMemory& machine);
// The budget in force: the one set for tests, else MemoryBudgetFor the live
// context's driver and this machine.
MemoryBudget MemoryBudgetNow();
// Sets the budget in force (tests); a count of 0 gives it back to the driver.
void MemoryBudgetSet(const MemoryBudget& budget);

// What a program costs the driver, by the bytes of GLSL text its stages
// compile. Measured on Mesa 22.3's llvmpipe (LLVM 15) by linking 40 to 200
// copies of each layer's program in one context and drawing each once: the
// address space grew by 0.8 to 1.3 MiB a program for texts of 140 to 3200
// bytes (BlendShader's 3255 bytes, the costliest per byte, 2.5 MiB; its RSS
// 1.9 MiB of it), of which the variant the first draw compiles is 30 to 60
// KiB. A further variant (another blend state) adds 20 to 230 KiB and is left
// to the driver's reserve. 640 KiB and 576 bytes per byte of text stay at or
// above every program measured.
constexpr uint64_t kProgramBaseBytes = uint64_t(640) << 10;
constexpr uint64_t kProgramBytesPerTextByte = 576;
uint64_t MemoryProgramBytes(size_t textBytes);

// What the driver keeps for itself under an address-space limit: an object
// that would leave less of the limit beside the process's address space is
// refused. Beyond what the budget counts, llvmpipe maps memory as it
// compiles and draws: its LLVM compile and the first draw's variant (a few
// MiB), its rasteriser's scenes, and a new 64 MiB malloc arena when one of
// its threads needs one. Under limits of 2.5 and 3 GiB, graphs of BlendShader
// layers and 4096 x 4096 targets ran to the end with 8 MiB kept and failed
// an allocation with none; 128 MiB leaves room for an arena and a large draw.
constexpr uint64_t kDriverReserveBytes = uint64_t(128) << 20;

// What the budget counts: the GL objects of the live context by use, and the
// graphs: what they hold in the process's memory (their layers, records,
// links and editor nodes), whatever the context. On the machines the engine
// runs on that is mostly the memory the driver draws from too.
enum class MemoryUse { TARGETS, LAYERS, PROGRAMS, GRAPHS };
struct MemoryHeld {
    uint64_t targets = 0;
    uint64_t layers = 0;
    uint64_t programs = 0;
    uint64_t graphs = 0;
    // Of the graphs' bytes, what they take only later (for a save): not in
    // the process's address space yet, and kept free there.
    uint64_t later = 0;
    uint64_t Bytes() const { return targets + layers + programs + graphs; }
};
MemoryHeld MemoryHeldNow();

// What one GL object holds against the budget, in the context it was made
// in: taken when the object is made, given back when it is released (only
// forgotten when its context is gone). Owned by the object: an object shared
// by several owners counts once. A charge of GRAPHS belongs to no context:
// it is taken with or without one and held until given back.
class MemoryCharge {
public:
    MemoryCharge() = default;
    ~MemoryCharge() { Give(); }
    MemoryCharge(const MemoryCharge&) = delete;
    MemoryCharge& operator=(const MemoryCharge&) = delete;

    // In the live context; replaces what the charge held. Nothing without one
    // (but for GRAPHS). Of bytes, later are taken only later (MemoryHeld).
    void Take(MemoryUse use, uint64_t bytes, uint64_t later = 0);
    void Give();
    // What it holds in the live context (GRAPHS: in any); 0 otherwise.
    uint64_t Bytes() const;

private:
    MemoryUse use_ = MemoryUse::LAYERS;
    uint64_t bytes_ = 0;
    uint64_t later_ = 0;
    unsigned int generation_ = 0;
};

// Why bytes more do not fit; NONE when they do.
enum class MemoryOver { NONE, BUDGET, ADDRESS_SPACE };
// Beside what held counts, within the budget's bytes; under an address-space
// limit, beside inUse (the process's address space now) and held.later with
// kDriverReserveBytes left.
MemoryOver MemoryCheck(const MemoryBudget& budget, const MemoryHeld& held, uint64_t bytes, uint64_t inUse);
// The same for the budget in force and this process now.
MemoryOver MemoryCheckNow(uint64_t bytes);

// "512 KiB", "7 MiB", "10.5 MiB", "2.9 GiB".
std::string MemoryAmount(uint64_t bytes);
// Why bytes more did not fit: "over the memory budget of 16 MiB, of which
// render targets hold 1 MiB, layers 14.1 MiB and programs 2 MiB" (", programs
// 2 MiB and graphs 320 KiB" while graphs hold any), or "over the
// address-space limit of 3 GiB less 128 MiB kept for the driver, of which
// 2.8 GiB is in use" (" and 12 MiB kept for a save" while graphs keep any).
std::string MemoryOverText(MemoryOver over, const MemoryBudget& budget, const MemoryHeld& held, uint64_t inUse);
// The same for the budget in force and this process now.
std::string MemoryOverTextNow(MemoryOver over);
