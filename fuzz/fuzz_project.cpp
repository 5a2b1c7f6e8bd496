// Feeds arbitrary text to the project loader, then checks that what the
// engine saves loads back to the same document.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <engine.h>

#include "engine/engine.h"
#include "log/log.h"
#include "platform/messagebox.h"

static int QuietBox(const char*, const char*)
{
    return 1;
}

// A new engine loads the text as an active project and saves it.
static std::string SaveAfterLoad(const char* text, size_t size)
{
    enNew(1280, 720);
    enLoad(text, int(size), true, false);
    return gEngine->Document().json();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        PlatformSetMessageBoxHook(QuietBox);
        return true;
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;

    // The first save normalises what the text held (a state the document
    // cannot express, such as a selection naming no camera, may settle);
    // from then on a save must load back to itself.
    const std::string first = SaveAfterLoad(reinterpret_cast<const char*>(data), size);
    const std::string second = SaveAfterLoad(first.data(), first.size());
    const std::string third = SaveAfterLoad(second.data(), second.size());
    if (second != third) {
        fprintf(stderr, "saved document changed after a reload:\n--- saved\n%s\n--- reloaded and saved\n%s\n",
                second.c_str(), third.c_str());
        __builtin_trap();
    }

    // Nothing of this input outlives it: with as many frees as allocations,
    // the leak check does not run after every input.
    Engine* engine = gEngine;
    gEngine = nullptr;  // nothing reaches an Engine being deleted
    delete engine;
    LogStoreClear();
    return 0;
}
