// Feeds arbitrary text to the project loader, then checks that what the
// engine saves from it loads back to the same document.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <engine.h>

#include "engine/engine.h"
#include "platform/messagebox.h"

static int QuietBox(const char*, const char*)
{
    return 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        PlatformSetMessageBoxHook(QuietBox);
        return true;
    }();
    (void)ready;
    if (size > (1u << 20)) return 0;

    enNew(1280, 720);
    enLoad(reinterpret_cast<const char*>(data), int(size), true, false);
    const std::string first = gEngine->Document().json();

    enNew(1280, 720);
    enLoad(first.data(), int(first.size()), true, false);
    const std::string second = gEngine->Document().json();

    if (first != second) {
        fprintf(stderr, "saved document changed after a reload:\n--- first\n%s\n--- second\n%s\n", first.c_str(),
                second.c_str());
        __builtin_trap();
    }
    return 0;
}
