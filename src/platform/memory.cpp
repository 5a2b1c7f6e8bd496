#include "platform/memory.h"

#include <sys/resource.h>
#include <unistd.h>

PlatformMemory PlatformMemoryNow()
{
    PlatformMemory memory;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) memory.ram = uint64_t(pages) * uint64_t(pageSize);
    rlimit limit;
    if (getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        memory.addressSpace = uint64_t(limit.rlim_cur);
    return memory;
}
