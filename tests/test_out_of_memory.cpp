// Memory that runs out while a document is read, loaded or saved: the load or
// the save says so and fails, the project stays usable, and no file is lost.
// This program's operator new can be armed to fail one allocation, the n-th
// from then on, so each allocation of a load or a save is made to fail in turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "log/strings.h"
#include "test_support.h"

namespace {

// Allocations left before the one that fails; -1 when none is to fail.
std::atomic<long> gAllocationsLeft{-1};

}  // namespace

// The replacements are a pair: what one allocates with malloc, the other frees.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    const long left = gAllocationsLeft.load(std::memory_order_relaxed);
    if (left >= 0) {
        gAllocationsLeft.store(left - 1, std::memory_order_relaxed);
        if (left == 0) throw std::bad_alloc();
    }
    if (void* block = std::malloc(size ? size : 1)) return block;
    throw std::bad_alloc();
}

void operator delete(void* block) noexcept
{
    std::free(block);
}

void operator delete(void* block, std::size_t) noexcept
{
    std::free(block);
}

#pragma GCC diagnostic pop

namespace {

// The allocations run() makes; none fails.
long AllocationsOf(const std::function<void()>& run)
{
    gAllocationsLeft = LONG_MAX;
    run();
    const long made = LONG_MAX - gAllocationsLeft;
    gAllocationsLeft = -1;
    return made;
}

// Points spread over [0, count): every allocation when there are few.
std::vector<long> Points(long count, long most)
{
    std::vector<long> points;
    for (long i = 0; i < std::min(count, most); i++) points.push_back(count * i / std::min(count, most));
    return points;
}

constexpr long kPoints = 2000;

std::string Said(const LogCapture& log)
{
    std::string said;
    for (const std::string& line : log.Lines()) said += line + "\n";
    return said;
}

}  // namespace

// Whichever allocation of a load fails: while the text is read the load is
// refused and the project is unchanged; later the project holds what was
// loaded by then, a counted line says so (the document is one read in part,
// kept before a save), and what it holds is written and read again whole.
TEST(MemoryRunsOut, ALoadSaysSoAndTheProjectStaysUsable)
{
    const std::string sample = ReadFile(ENGINE_SAMPLE_DATA "/demo.json");
    ASSERT_FALSE(sample.empty());
    // A first load makes what a process makes once (caches, tables).
    Engine first(64, 64), counted(64, 64);
    ASSERT_TRUE(first.Load(sample.data(), int(sample.size()), true));
    const long made = AllocationsOf([&] { ASSERT_TRUE(counted.Load(sample.data(), int(sample.size()), true)); });
    ASSERT_GT(made, 100);
    int refused = 0, inPart = 0;
    for (long at : Points(made, kPoints)) {
        SCOPED_TRACE(StringFormat("allocation %ld of %ld", at, made));
        Engine engine(64, 64);
        LogCapture log;
        gAllocationsLeft = at;
        const bool read = engine.Load(sample.data(), int(sample.size()), true, "demo.json");
        const bool failed = gAllocationsLeft < 0;
        gAllocationsLeft = -1;
        ASSERT_TRUE(failed) << "the load made fewer allocations than counted";
        if (!read) {
            refused++;
            EXPECT_TRUE(log.Contains("demo.json could not be read: the memory ran out")) << Said(log);
            EXPECT_EQ(engine.Document().json(), Engine(64, 64).Document().json());
        } else if (log.Contains("demo.json: the memory ran out while it was loaded")) {
            inPart++;
            EXPECT_GT(engine.loadDropped, 0u);
        } else {
            // A sort whose buffer could not be had sorts in place: nothing is
            // lost, and nothing is said.
            EXPECT_EQ(engine.loadDropped, 0u) << Said(log);
            EXPECT_EQ(engine.Document().json(), counted.Document().json());
        }
        // What the project holds is a document a load reads again.
        const std::string held = engine.Document().json();
        Engine again(64, 64);
        EXPECT_TRUE(again.Load(held.data(), int(held.size()), true));
        EXPECT_EQ(again.Document().json(), held);
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(inPart, 0);
}

// Whichever allocation of a save fails, the save says so and fails, and the
// document on disk is the last one saved, whole; the next save writes it.
TEST(MemoryRunsOut, ASaveSaysSoAndTheFileThereStaysWhole)
{
    const std::string sample = ReadFile(ENGINE_SAMPLE_DATA "/demo.json");
    ASSERT_FALSE(sample.empty());
    TempDir dir(true);
    Engine engine(64, 64);
    ASSERT_TRUE(engine.Load(sample.data(), int(sample.size()), true));
    ASSERT_TRUE(engine.Save(""));
    const std::string path = engine.SavePath("");
    const std::string saved = ReadFile(path);
    ASSERT_FALSE(saved.empty());
    const long made = AllocationsOf([&] { ASSERT_TRUE(engine.Save("")); });
    ASSERT_GT(made, 10);
    for (long at : Points(made, kPoints)) {
        SCOPED_TRACE(StringFormat("allocation %ld of %ld", at, made));
        LogCapture log;
        BoxCapture boxes;
        gAllocationsLeft = at;
        const bool written = engine.Save("");
        const bool failed = gAllocationsLeft < 0;
        gAllocationsLeft = -1;
        ASSERT_TRUE(failed) << "the save made fewer allocations than counted";
        const std::string there = ReadFile(path);
        if (!written) {
            ASSERT_EQ(boxes.Boxes().size(), 1u) << Said(log);
            EXPECT_EQ(boxes.Boxes()[0].text, "the document is not saved: the memory ran out while it was written");
        }
        EXPECT_EQ(there, saved);
    }
    LogCapture log;
    EXPECT_TRUE(engine.Save(""));
    EXPECT_EQ(log.Errors(), 0) << Said(log);
}
