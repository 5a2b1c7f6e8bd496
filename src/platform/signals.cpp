// The close signals on POSIX: sigaction with a flag the frame loop reads.

#include "platform/signals.h"

#include <atomic>
#include <csignal>

// Ctrl+C, kill's default and the terminal going away.
static const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

static volatile sig_atomic_t gCaught = 0;
static bool gTaken[kSignalCount] = {};
// What each taken signal had before: given back as it was.
static struct sigaction gCallers[kSignalCount];
static std::atomic<bool> gFired{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler's flag must be safe in a signal handler");

static void OnCloseSignal(int signal);

// Gives a taken signal back to the caller where our handler is still the one
// installed: one the host set since (its own handler, set in its load) stays.
// Safe in the handler: sigaction only.
static void GiveBack(int i)
{
    struct sigaction current {};
    if (gTaken[i] && sigaction(kSignals[i], nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO) &&
        current.sa_handler == OnCloseSignal)
        sigaction(kSignals[i], &gCallers[i], nullptr);
}

static void OnCloseSignal(int signal)
{
    // One that came on another thread while the first was in here.
    if (gFired.exchange(true)) {
        for (int i = 0; i < kSignalCount; i++)
            if (kSignals[i] == signal) GiveBack(i);
        raise(signal);
        return;
    }
    gCaught = signal;
    // Every signal of the set goes back to the caller as the first fires: a
    // second one of any kind ends the process (or reaches the host's handler).
    for (int i = 0; i < kSignalCount; i++) GiveBack(i);
}

void PlatformCatchCloseSignals()
{
    gFired = false;
    struct sigaction action {};
    action.sa_handler = OnCloseSignal;
    // The others of the set wait while the handler gives them back.
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals) sigaddset(&action.sa_mask, signal);
    action.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; i++) {
        struct sigaction current {};
        if (gTaken[i] || sigaction(kSignals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
        gCallers[i] = current;
        gTaken[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

void PlatformReleaseCloseSignals()
{
    for (int i = 0; i < kSignalCount; i++) {
        // The handler may have given the signal back already.
        GiveBack(i);
        gTaken[i] = false;
    }
}

int PlatformTakeCloseSignal()
{
    const int caught = gCaught;
    gCaught = 0;
    return caught;
}
