// The close signals on POSIX: sigaction with a flag the frame loop reads.

#include "platform/signals.h"

#include <csignal>

static volatile sig_atomic_t gCaught = 0;
static bool gTaken[2] = {false, false};
static const int kSignals[2] = {SIGINT, SIGTERM};

static void OnCloseSignal(int signal)
{
    gCaught = signal;
}

void PlatformCatchCloseSignals()
{
    for (int i = 0; i < 2; i++) {
        struct sigaction current {};
        if (gTaken[i] || sigaction(kSignals[i], nullptr, &current) != 0) continue;
        if ((current.sa_flags & SA_SIGINFO) || current.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = OnCloseSignal;
        sigemptyset(&action.sa_mask);
        // Back to the default as it fires: the second signal ends the process.
        action.sa_flags = SA_RESTART | SA_RESETHAND;
        gTaken[i] = sigaction(kSignals[i], &action, nullptr) == 0;
    }
}

void PlatformReleaseCloseSignals()
{
    for (int i = 0; i < 2; i++) {
        if (!gTaken[i]) continue;
        gTaken[i] = false;
        // Only our own handler goes (it may have reset itself already).
        struct sigaction current {};
        if (sigaction(kSignals[i], nullptr, &current) != 0 || (current.sa_flags & SA_SIGINFO)) continue;
        if (current.sa_handler != OnCloseSignal) continue;
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, nullptr);
    }
}

int PlatformTakeCloseSignal()
{
    const int caught = gCaught;
    gCaught = 0;
    return caught;
}
