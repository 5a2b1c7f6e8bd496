#include "engine/engine.h"

#include <cstdio>
#include <new>

#include <engine.h>
#include "log/log.h"
#include "platform/messagebox.h"

Engine* gEngine = nullptr;

Engine::Engine(int width, int height) : width(width), height(height) {}

EN_API bool enNew(int width, int height)
{
    delete gEngine;
    gEngine = new (std::nothrow) Engine(width, height);
    return gEngine != nullptr;
}

EN_API int enError(const char* message)
{
    if (!message) message = "";
    if (FILE* file = fopen("engine.log", "w")) {
        for (const std::string& line : LogStoreLines()) fprintf(file, "%s\n", line.c_str());
        fclose(file);
    }
    return PlatformMessageBox(message, "Create engine.log");
}
