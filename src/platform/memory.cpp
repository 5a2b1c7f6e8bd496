/*
 * Reads the machine's physical memory and the process's soft address-space limit afresh at each
 * call, plus the address space mapped now from /proc/self/statm; every value is in bytes and 0
 * when the system gives nothing.
 */
#include "platform/memory.h"

#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

PlatformMemory PlatformMemoryNow()
{
    PlatformMemory memory;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) memory.ram = uint64_t(pages) * uint64_t(pageSize);
    rlimit limit;
    // RLIM_INFINITY means no limit and leaves 0, as does a failing getrlimit.
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        memory.addressSpace = uint64_t(limit.rlim_cur);
    return memory;
}

uint64_t PlatformAddressSpaceInUse()
{
    // The first field of statm is the size of every mapping, in pages.
    FILE* statm = fopen("/proc/self/statm", "r");
    if (!statm) return 0;
    unsigned long long pages = 0;
    const bool read = fscanf(statm, "%llu", &pages) == 1;
    fclose(statm);
    const long pageSize = sysconf(_SC_PAGE_SIZE);
    return read && pageSize > 0 ? pages * uint64_t(pageSize) : 0;
}
