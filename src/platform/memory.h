// What the machine gives the process: its memory and the limit on the
// process's address space.
#pragma once

#include <cstdint>

// In bytes; 0 where the system says nothing.
struct PlatformMemory {
    uint64_t ram = 0;           // the physical memory
    uint64_t addressSpace = 0;  // the soft limit on the address space (ulimit -v); 0: none
};

// Asked of the system at each call: a limit may change while the process runs.
PlatformMemory PlatformMemoryNow();
// The address space the process has mapped now, in bytes (what the limit
// counts); 0 where the system does not say.
uint64_t PlatformAddressSpaceInUse();
