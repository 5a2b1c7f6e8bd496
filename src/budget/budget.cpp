// The memory budget.
//
//   Limits      what the driver reports, the machine, the tests' setting
//   Ledger      what the live context's objects hold, by use
//   Checks      whether more fits, and the words for why not

#include "budget/budget.h"

#include <algorithm>
#include <cstdint>

#include "log/strings.h"
#include "platform/memory.h"
#include "window/glcontext.h"

// ---------------------------------------------------------------------------
// Limits
// ---------------------------------------------------------------------------

static MemoryBudget gSet;

// Worked through: NVX reports 8 GiB, which gives 4 GiB. Unified memory on 16 GiB of RAM caps it at
// 4 GiB too, and a 3 GiB address-space limit then cuts it to 1.5 GiB.
MemoryBudget MemoryBudgetFor(const GLVideoMemory& reported, const PlatformMemory& machine)
{
    MemoryBudget budget;
    budget.count = kRenderTargetCountCeiling;
    budget.bytes = kRenderTargetBytesUnreported;
    // The first nonzero report in the order nvx, ati, mesa wins; when all three are 0 the
    // unreported default stays and is still capped below.
    for (uint64_t bytes : {reported.nvx, reported.ati, reported.mesa}) {
        if (!bytes) continue;
        budget.bytes = bytes / 2;
        break;
    }
    if (reported.unified && machine.ram) budget.bytes = std::min(budget.bytes, machine.ram / 4);
    if (machine.addressSpace) budget.bytes = std::min(budget.bytes, machine.addressSpace / 2);
    budget.addressSpace = machine.addressSpace;
    return budget;
}

MemoryBudget MemoryBudgetNow()
{
    // A nonzero count marks a budget set by MemoryBudgetSet; otherwise the budget is computed
    // afresh on each call from the live context's report and the machine.
    return gSet.count ? gSet : MemoryBudgetFor(GLContextVideoMemory(), PlatformMemoryNow());
}

void MemoryBudgetSet(const MemoryBudget& budget)
{
    gSet = budget;
}

uint64_t MemoryProgramBytes(size_t textBytes)
{
    // For BlendShader's 3255 bytes this gives 655360 + 576 × 3255 = 2530240 bytes, about 2.4 MiB.
    return kProgramBaseBytes + kProgramBytesPerTextByte * uint64_t(textBytes);
}

// ---------------------------------------------------------------------------
// Ledger
// ---------------------------------------------------------------------------

// The sums of the charges taken in one context; a new context starts at 0,
// and the charges of the old one are forgotten with their names. The graphs'
// sum is kept apart: it belongs to no context.
static MemoryHeld gHeld;
// Unlike gHeld, these are never reset on a context change, since graph charges belong to no
// context.
static uint64_t gGraphs = 0, gGraphsLater = 0;
static unsigned int gHeldGeneration = 0;

static MemoryHeld& Held()
{
    // The sums are cleared lazily, on the first access after the context's generation changes, so
    // charges from an earlier context never count in the new one.
    if (gHeldGeneration != GLContextGeneration()) {
        gHeld = MemoryHeld();
        gHeldGeneration = GLContextGeneration();
    }
    return gHeld;
}

static uint64_t& Sum(MemoryUse use)
{
    MemoryHeld& held = Held();
    // Any use other than TARGETS or LAYERS lands on programs; GRAPHS never arrives here because
    // Take and Give route it to the process-wide sums first.
    return use == MemoryUse::TARGETS ? held.targets : use == MemoryUse::LAYERS ? held.layers : held.programs;
}

MemoryHeld MemoryHeldNow()
{
    MemoryHeld held = Held();
    held.graphs = gGraphs;
    held.later = gGraphsLater;
    return held;
}

void MemoryCharge::Take(MemoryUse use, uint64_t bytes, uint64_t later)
{
    // Giving back first makes a second Take replace the charge instead of adding to it.
    Give();
    use_ = use;
    if (use == MemoryUse::GRAPHS) {
        bytes_ = bytes;
        later_ = later;
        gGraphs += bytes_;
        gGraphsLater += later_;
        return;
    }
    // Without a live context the charge stays at 0, so its later Give subtracts nothing.
    if (!GLContextLive()) return;
    bytes_ = bytes;
    generation_ = GLContextGeneration();
    Sum(use_) += bytes_;
}

void MemoryCharge::Give()
{
    if (use_ == MemoryUse::GRAPHS) {
        gGraphs -= bytes_;
        gGraphsLater -= later_;
    } else if (GLContextOwns(generation_)) {
        Sum(use_) -= bytes_;
    }
    bytes_ = 0;
    later_ = 0;
    generation_ = 0;
}

uint64_t MemoryCharge::Bytes() const
{
    return use_ == MemoryUse::GRAPHS || GLContextOwns(generation_) ? bytes_ : 0;
}

// ---------------------------------------------------------------------------
// Checks
// ---------------------------------------------------------------------------

static bool Fits(uint64_t used, uint64_t limit, uint64_t bytes)
{
    // Testing used <= limit first keeps limit - used from wrapping: used 5 against limit 4 gives
    // false instead of a huge remainder.
    return used <= limit && bytes <= limit - used;
}

MemoryOver MemoryCheck(const MemoryBudget& budget, const MemoryHeld& held, uint64_t bytes, uint64_t inUse)
{
    if (!Fits(held.Bytes(), budget.bytes, bytes)) return MemoryOver::BUDGET;
    // Both sums saturate at UINT64_MAX instead of wrapping, and a saturated value can never fit.
    const uint64_t needed = bytes > UINT64_MAX - kDriverReserveBytes ? UINT64_MAX : bytes + kDriverReserveBytes;
    const uint64_t kept = inUse > UINT64_MAX - held.later ? UINT64_MAX : inUse + held.later;
    // Example: a limit of 3 GiB, 2.8 GiB in use, no save bytes and 100 MiB asked for. Needed is
    // 228 MiB, but only about 205 MiB remain, so the result is ADDRESS_SPACE.
    if (budget.addressSpace && !Fits(kept, budget.addressSpace, needed)) return MemoryOver::ADDRESS_SPACE;
    return MemoryOver::NONE;
}

MemoryOver MemoryCheckNow(uint64_t bytes)
{
    const MemoryBudget budget = MemoryBudgetNow();
    return MemoryCheck(budget, MemoryHeldNow(), bytes, budget.addressSpace ? PlatformAddressSpaceInUse() : 0);
}

std::string MemoryAmount(uint64_t bytes)
{
    const uint64_t MiB = uint64_t(1) << 20, GiB = uint64_t(1) << 30;
    // Under 1 MiB the count is rounded up to whole KiB: 1 byte gives "1 KiB", 1025 gives "2 KiB"
    // and 0 gives "0 KiB".
    if (bytes < MiB) return StringFormat("%llu KiB", static_cast<unsigned long long>((bytes + 1023) >> 10));
    if (bytes >= GiB && bytes % GiB == 0) return StringFormat("%llu GiB", static_cast<unsigned long long>(bytes / GiB));
    if (bytes >= GiB) return StringFormat("%.1f GiB", double(bytes) / double(GiB));
    if (bytes % MiB == 0) return StringFormat("%llu MiB", static_cast<unsigned long long>(bytes / MiB));
    return StringFormat("%.1f MiB", double(bytes) / double(MiB));
}

std::string MemoryOverText(MemoryOver over, const MemoryBudget& budget, const MemoryHeld& held, uint64_t inUse)
{
    if (over == MemoryOver::ADDRESS_SPACE) {
        std::string text =
            StringFormat("over the address-space limit of %s less %s kept for the driver, of which %s is in use",
                         MemoryAmount(budget.addressSpace).c_str(), MemoryAmount(kDriverReserveBytes).c_str(),
                         MemoryAmount(inUse).c_str());
        if (held.later) text += " and " + MemoryAmount(held.later) + " kept for a save";
        return text;
    }
    std::string text = StringFormat("over the memory budget of %s, of which render targets hold %s, layers %s",
                                    MemoryAmount(budget.bytes).c_str(), MemoryAmount(held.targets).c_str(),
                                    MemoryAmount(held.layers).c_str());
    if (!held.graphs) return text + " and programs " + MemoryAmount(held.programs);
    return text + StringFormat(", programs %s and graphs %s", MemoryAmount(held.programs).c_str(),
                               MemoryAmount(held.graphs).c_str());
}

std::string MemoryOverTextNow(MemoryOver over)
{
    const MemoryBudget budget = MemoryBudgetNow();
    return MemoryOverText(over, budget, MemoryHeldNow(), budget.addressSpace ? PlatformAddressSpaceInUse() : 0);
}
