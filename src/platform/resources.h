// Named byte blocks carried by modules: the library's own table, generated at
// build time from resources/, and any table a host or test registers.
#pragma once

#include <cstddef>

// One block; begin/end are addresses, so a table can be filled before any
// code runs.
struct ResourceEntry {
    const char* name;
    const unsigned char* begin;
    const unsigned char* end;
};

struct ResourceModule;

// The library's own table (generated); count gets the number of entries.
const ResourceEntry* EngineResources(size_t* count);

// The module name the library's own table is known by.
constexpr const char* kEngineModuleName = "engine.dll";

// Registers a module's table, replacing the table of a module of that name
// (names compare ASCII case-insensitively). The entries must outlive every
// lookup. A null name is ignored.
void PlatformRegisterResources(const char* module, const ResourceEntry* entries, size_t count);

// The registered module of that name (ASCII case-insensitive), or null.
const ResourceModule* PlatformFindModule(const char* name);

// The block of that name (ASCII case-insensitive) in the module; false, and
// nothing written, when there is none.
bool PlatformFindResource(const ResourceModule* module, const char* name, const void** data, size_t* size);

// ASCII case-insensitive equality; null equals nothing.
bool ResourceNameEqual(const char* a, const char* b);
