#include "RunnerEnd.h"

#include <dlfcn.h>
#include <semaphore.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>
#include <system_error>
#include <thread>

#include "DisplayCheck.h"
#include "HelperPriority.h"
#include "LogExperiment.h"
#include "ResponseFileEnd.h"
#include "ResponseFileLock.h"
#include "SingleInstance.h"

// Last: Xlib defines names (Status, Bool) that Qt's headers use.
#include <X11/Xlib.h>

namespace runnerend {

namespace {

std::atomic<bool> g_enabled{false};
std::atomic<bool> g_inOrder{false};
std::atomic<bool> g_ending{false};
// The program's name for the standard error's line: a plain buffer, which
// nothing frees while the process ends.
char g_programName[128] = "runner";
sem_t g_signals;

// Never destroyed: an end that comes while the process goes still reads
// them.
std::mutex& LinesLock() {
    static std::mutex* const lock = new std::mutex;
    return *lock;
}
std::array<std::string, 3>& Lines() {
    static std::array<std::string, 3>* const lines = new std::array<std::string, 3>{
        "!! Run ended: the display went away (its X server ended or the connection to it broke) !!",
        "!! Run ended: a library ended the program while the run went on !!",
        "!! Run ended at once: it had not stopped " + std::to_string(SIGNAL_GRACE_MS) +
            " ms after the signal that asked it to !!",
    };
    return *lines;
}

// What the standard error's line says, after the program's name.
const char* StderrText(Reason reason) {
    switch (reason) {
        case Reason::DisplayGone:
            return ": the display went away; the run was ended (see its log).\n";
        case Reason::LibraryExit:
            return ": a library ended the program during the run; the run was ended (see its log).\n";
        case Reason::SignalNotHeeded:
            return ": the run did not stop after the signal; it was ended at once (see its log).\n";
    }
    return ": the run was ended.\n";
}

void WriteStderr(const char* text) {
    std::size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(STDERR_FILENO, text, left);
        if (written < 0 && errno == EINTR) continue;
        if (written <= 0) return;
        text += written;
        left -= static_cast<std::size_t>(written);
    }
}

// Whatever the steps of the end do, the process goes: the lock file that
// would refuse every later start of the user first.
void StartBound() {
    try {
        std::thread([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(END_BOUND_MS));
            SingleInstance::RemoveHeldLockFile();
            ::_exit(1);
        }).detach();
    } catch (const std::system_error&) {
        // No thread to be had: the steps alone, which seldom wait.
    }
}

// Xlib calls it on whichever thread read the error, with that display
// locked; it must not return (Xlib would end the process through exit()).
int OnIOError(Display*) { EndNow(Reason::DisplayGone); }

// An exit() that is not the program's own end (Qt's X platform on a broken
// connection) ends the process here instead, before any exit handler runs.
void EndAtLibraryExit() {
    if (!g_enabled.load() || g_inOrder.load()) return;
    // An X server that ends closes its clients' connections one after the
    // other: Qt's may break, and its exit() come, before the check's own
    // connection is closed. A short wait tells that from a library's exit
    // with the display still there.
    const bool gone = displaycheck::WaitForHeldConnectionLoss(std::chrono::milliseconds(EXIT_DISPLAY_WAIT_MS));
    EndNow(gone ? Reason::DisplayGone : Reason::LibraryExit);
}

// Only for an exit() that did not pass through ours (one inside the C
// library): it runs after the handlers registered since Enable.
void OnExit() { EndAtLibraryExit(); }

// A monotonic instant ms from now, as sem_clockwait takes it.
timespec MonotonicIn(int ms) {
    timespec at{};
    ::clock_gettime(CLOCK_MONOTONIC, &at);
    at.tv_sec += ms / 1000;
    at.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
    if (at.tv_nsec >= 1000000000L) {
        at.tv_sec += 1;
        at.tv_nsec -= 1000000000L;
    }
    return at;
}

// The signals' watch: the first signal starts the grace; a second one, or
// the grace's end, ends the process.
void WatchSignals() {
    while (::sem_wait(&g_signals) != 0) {
    }
    const timespec deadline = MonotonicIn(SIGNAL_GRACE_MS);
    while (::sem_clockwait(&g_signals, CLOCK_MONOTONIC, &deadline) != 0 && errno == EINTR) {
    }
    // The program's own end is under way: its objects may be gone already,
    // and its run has let go of its files.
    if (g_inOrder.load()) ::_exit(1);
    EndNow(Reason::SignalNotHeeded);
}

// The display's watch: the server's end is seen on the check's own
// connection at once, whatever the GUI thread is busy with when Qt's
// connection finds it.
void WatchDisplay() {
    if (displaycheck::WaitForHeldConnectionLoss()) EndNow(Reason::DisplayGone);
}

std::size_t Index(Reason reason) { return static_cast<std::size_t>(reason); }

}  // namespace

void Enable(const std::string& programName) {
    static std::once_flag once;
    std::call_once(once, [&] {
        const std::size_t length = std::min(programName.size(), sizeof g_programName - 1);
        std::memcpy(g_programName, programName.data(), length);
        g_programName[length] = '\0';
        Lines();
        ::sem_init(&g_signals, 0, 0);
        try {
            std::thread(WatchSignals).detach();
            std::thread(WatchDisplay).detach();
        } catch (const std::system_error&) {
            // Without the watch a signal still ends the run in order.
        }
        XSetIOErrorHandler(&OnIOError);
        std::atexit(&OnExit);
        g_enabled.store(true);
    });
}

void EndsInOrder() { g_inOrder.store(true); }

void SetReasonLine(Reason reason, const std::string& line) {
    std::lock_guard<std::mutex> lock(LinesLock());
    Lines()[Index(reason)] = line;
}

std::string ReasonLine(Reason reason) {
    std::lock_guard<std::mutex> lock(LinesLock());
    return Lines()[Index(reason)];
}

void SignalCame() {
    if (g_enabled.load(std::memory_order_relaxed)) ::sem_post(&g_signals);
}

void EndNow(Reason reason) {
    if (g_ending.exchange(true))
        for (;;) ::pause();
    StartBound();
    std::string line;
    {
        // A thread ended while it held the lock cannot hold up the end.
        std::unique_lock<std::mutex> lock(LinesLock(), std::try_to_lock);
        line = lock.owns_lock() ? Lines()[Index(reason)] : std::string("!! Run ended at once !!");
    }
    LogExperiment::GetInstance()->WriteLast(line);
    responsefileend::HoldLinesAndRemoveEmptyFile();
    ResponseFileLock::ReleaseAll();
    SingleInstance::RemoveHeldLockFile();
    WriteStderr(g_programName);
    WriteStderr(StderrText(reason));
    // The process is gone only once its last thread has unmapped its
    // memory, at that thread's priority; a thread the web engine put aside
    // held the end for seconds beside a busy machine.
    errno = 0;
    const int own = ::getpriority(PRIO_PROCESS, 0);
    if (errno == 0) platform::HelperPriority::HurryThreadsOf(::getpid(), own);
    ::_exit(1);
}

}  // namespace runnerend

// Every exit() of the process, a library's too (the dynamic linker binds a
// library's call to the program's own definition), comes here before the C
// library's. An exit handler of ours would come too late: the handlers run
// last registered first, and the statics a library makes on their first use
// during the run register theirs after Enable, so their objects would be
// freed while the run's threads still use them and the end decides.
extern "C" void exit(int status) noexcept {
    runnerend::EndAtLibraryExit();
    using Exit = void (*)(int);
    static const auto real = reinterpret_cast<Exit>(::dlsym(RTLD_NEXT, "exit"));
    if (real) real(status);
    // Cannot be: the C library has an exit(). Said, then ended without the
    // handlers rather than never.
    static const char line[] = "exit(): the C library's exit() was not found; the program ends without its handlers\n";
    (void)!::write(STDERR_FILENO, line, sizeof line - 1);
    ::_exit(status);
}
