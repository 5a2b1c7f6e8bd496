// Linked into every program the sanitizer build runs as a test (and only
// there): what its leak check needs.

// The suppressions for libraries that are not the project's, read also when a
// test program is run by hand.
extern "C" const char* __lsan_default_options()
{
    return "suppressions=" ENGINE_LSAN_SUPPRESSIONS ":print_suppressions=0";
}

// The runtime's record of a thread's dynamically allocated TLS block (a
// library loaded with dlopen, such as the GL driver's LLVM) is guessed from
// the words before the block, as glibc's own allocator lays them out; a block
// that ASan's allocator happened to place 16 bytes past a page boundary is
// then taken for one that starts at a small number, and the leak check's
// scan of that thread crashes ("Tracer caught signal 11"). Those blocks are
// left unscanned; what the driver holds there is its own, and lsan.supp
// already names it.
extern "C" const char* __asan_default_options()
{
    return "intercept_tls_get_addr=0";
}

// No library is ever unloaded. The GL driver is unloaded when the display of
// the last window closes; what its globals still pointed to is then
// unreachable, and the check at exit reports it from code that no longer
// belongs to any library, so nothing can name it, let alone suppress it. With
// every library kept, the driver's memory stays reachable, and a leak that is
// reported names the library it came from.
extern "C" int dlclose(void*)
{
    return 0;
}
