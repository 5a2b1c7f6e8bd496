// The close signals on POSIX: sigaction with a flag the frame loop reads and
// a pipe that wakes whatever waits for a person.

#include "platform/signals.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/display.h"

// Ctrl+C, kill's default and the terminal going away.
static const int kSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr int kSignalCount = sizeof(kSignals) / sizeof(kSignals[0]);

static volatile sig_atomic_t gCaught = 0;
static bool gTaken[kSignalCount] = {};
// What each taken signal had before: given back as it was.
static struct sigaction gCallers[kSignalCount];
static std::atomic<bool> gFired{false};
static_assert(std::atomic<bool>::is_always_lock_free, "the handler's flag must be safe in a signal handler");
// The handler writes a byte here; made once, never closed.
static int gWake[2] = {-1, -1};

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
    if (gWake[1] >= 0) {
        const int saved = errno;
        const char byte = 1;
        [[maybe_unused]] const ssize_t written = write(gWake[1], &byte, 1);
        errno = saved;
    }
    // Every signal of the set goes back to the caller as the first fires: a
    // second one of any kind ends the process (or reaches the host's handler).
    for (int i = 0; i < kSignalCount; i++) GiveBack(i);
}

// Reads what the handler wrote (the pipe does not block).
static void DrainWake()
{
    char bytes[16];
    while (gWake[0] >= 0 && read(gWake[0], bytes, sizeof(bytes)) > 0) {
    }
}

void PlatformCatchCloseSignals()
{
    if (gWake[0] < 0 && pipe2(gWake, O_CLOEXEC | O_NONBLOCK) != 0) gWake[0] = gWake[1] = -1;
    DrainWake();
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

bool PlatformCloseRequested()
{
    return gFired || PlatformDisplayLost() || PlatformDisplayCloseQueued();
}

// The child that waits for a person now, or 0.
static pid_t gWaiting = 0;

void PlatformEndWaitingChild()
{
    const pid_t child = gWaiting;
    if (child <= 0) return;
    gWaiting = 0;
    // Its group: a box may be shown by a child of its own.
    if (kill(-child, SIGKILL) != 0) kill(child, SIGKILL);
}

bool PlatformAwaitPerson(pid_t child, int fd)
{
    gWaiting = child;
    for (;;) {
        // A request that came before the child is one it never waits for.
        if (PlatformCloseRequested()) break;
        // poll leaves out the negative descriptors, and a signal's handler
        // never restarts it.
        struct pollfd waits[3] = {{fd, POLLIN, 0}, {gWake[0], POLLIN, 0}, {PlatformDisplayFd(), POLLIN, 0}};
        if (poll(waits, 3, -1) < 0 && errno != EINTR) break;
        if (waits[1].revents) DrainWake();
        if (waits[0].revents) {
            gWaiting = 0;
            // The child may have ended with the display: what follows must
            // not find out by drawing.
            PlatformDisplayCloseQueued();
            return true;
        }
    }
    PlatformEndWaitingChild();
    return false;
}
