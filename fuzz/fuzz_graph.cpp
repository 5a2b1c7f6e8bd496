// Feeds arbitrary text to the graph-file loader, without GL, then checks that
// what a graph saves loads back to the same file.

#include <cstdint>
#include <cstdio>
#include <string>

#include <engine.h>

#include "platform/messagebox.h"
#include "postprocesses/postprocess.h"

static int QuietBox(const char*, const char*)
{
    return 1;
}

// A new graph loads the object and saves it.
static std::string SaveAfterLoad(const jsonxx::Object& object)
{
    PostProcess graph("fuzz");
    graph.Load(object);
    jsonxx::Object saved;
    graph.Save(saved);
    return saved.json();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        PlatformSetMessageBoxHook(QuietBox);
        // Layers size their framebuffers by the engine's.
        enNew(64, 36);
        return true;
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;

    jsonxx::Object file;
    if (!file.parse_document(std::string(reinterpret_cast<const char*>(data), size))) return 0;
    // The first save settles what the file held (a link to a layer that was
    // not made, a zoom out of range); from then on a save loads back to itself.
    const std::string first = SaveAfterLoad(file);
    jsonxx::Object once, twice;
    if (!once.parse(first)) __builtin_trap();
    const std::string second = SaveAfterLoad(once);
    if (!twice.parse(second)) __builtin_trap();
    const std::string third = SaveAfterLoad(twice);
    if (second != third) {
        fprintf(stderr, "saved graph changed after a reload:\n--- saved\n%s\n--- reloaded and saved\n%s\n",
                second.c_str(), third.c_str());
        __builtin_trap();
    }
    return 0;
}
