/*
 * Keeps a registry of named resource tables: the library's own table is registered on first use,
 * hosts or tests add or replace tables by name, and a lookup finds a module and then scans its
 * entries in order, comparing names ASCII case-insensitively.
 */
#include "platform/resources.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct ResourceModule {
    std::string name;
    const ResourceEntry* entries;
    size_t count;
};

// Modules stay where they are once registered: lookups hand out pointers.
static std::vector<std::unique_ptr<ResourceModule>>& Modules()
{
    // Built on the first call, so the engine's table is there before any registration or lookup;
    // registering kEngineModuleName later replaces its entries in place.
    static std::vector<std::unique_ptr<ResourceModule>> modules = [] {
        std::vector<std::unique_ptr<ResourceModule>> list;
        size_t count = 0;
        const ResourceEntry* entries = EngineResources(&count);
        list.push_back(std::make_unique<ResourceModule>(ResourceModule{kEngineModuleName, entries, count}));
        return list;
    }();
    return modules;
}

// Names are ASCII: a locale must not fold bytes above 127.
static char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

bool ResourceNameEqual(const char* a, const char* b)
{
    if (!a || !b) return false;
    for (; *a && *b; a++, b++)
        if (AsciiLower(*a) != AsciiLower(*b)) return false;
    // Equal only when both strings end together: "ab" against "abc" stops at the end of a with 'c'
    // left, so the result is false.
    return *a == *b;
}

void PlatformRegisterResources(const char* module, const ResourceEntry* entries, size_t count)
{
    if (!module) return;
    // A null table with any count becomes empty, so a lookup never indexes it.
    if (!entries) count = 0;
    for (std::unique_ptr<ResourceModule>& known : Modules()) {
        if (ResourceNameEqual(known->name.c_str(), module)) {
            known->entries = entries;
            known->count = count;
            return;
        }
    }
    Modules().push_back(std::make_unique<ResourceModule>(ResourceModule{module, entries, count}));
}

const ResourceModule* PlatformFindModule(const char* name)
{
    for (const std::unique_ptr<ResourceModule>& module : Modules())
        if (ResourceNameEqual(module->name.c_str(), name)) return module.get();
    return nullptr;
}

bool PlatformFindResource(const ResourceModule* module, const char* name, const void** data, size_t* size)
{
    if (!module || !name) return false;
    for (size_t i = 0; i < module->count; i++) {
        const ResourceEntry& entry = module->entries[i];
        if (!ResourceNameEqual(entry.name, name)) continue;
        if (data) *data = entry.begin;
        if (size) *size = size_t(uintptr_t(entry.end) - uintptr_t(entry.begin));
        return true;
    }
    return false;
}
