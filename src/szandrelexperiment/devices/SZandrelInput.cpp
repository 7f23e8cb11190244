#include "SZandrelInput.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mutex>

#include "DirectInputBase.h"
#include "Events.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "SdlHost.h"
#include "Thread.h"
#include "XServerTime.h"

// What the thread procedure receives; shared with the thread so that it stays
// valid for as long as the thread may run.
struct SZandrelInput::Block {
    DevWindow window = 0;
    int deviceMask = 0;
    // The instant the engine asked for the acquisition: the zero of its
    // reaction times, so that the window does not lose the time the input
    // thread takes to wake. Written by the controller before it signals the
    // start.
    std::chrono::steady_clock::time_point origin;
    // A read of the devices and the closing of a window exclude each other:
    // a window closed without the stop handshake is read no more, so keys
    // that come after it stay in the keyboard's buffer for the next one.
    std::mutex readLock;
    // The device host's input sequence up to which the input thread has read
    // and offered every key.
    std::uint64_t offered = 0;
    // Set when the controller closed the window; cleared at the next start.
    bool closed = false;
};

namespace {

using platform::AutoResetEvent;
using platform::DeadlineSignal;

using Clock = std::chrono::steady_clock;

// The handshakes between the controller and the input thread.
struct InputEvents {
    AutoResetEvent start;     // controller -> thread: start an acquisition
    AutoResetEvent stop;      // controller -> thread: stop it
    AutoResetEvent quit;      // controller -> thread: end
    AutoResetEvent ready;     // thread -> controller: idle, or device start failed
    AutoResetEvent started;   // thread -> controller: acquisition started
    AutoResetEvent stopped;   // thread -> controller: acquisition stopped
    DeadlineSignal response;  // thread -> controller: a key was taken
    void ResetAll() {
        for (AutoResetEvent* e : {&start, &stop, &quit, &ready, &started, &stopped}) e->Reset();
        response.Reset();
    }
};

InputEvents& Events() {
    static InputEvents events;
    return events;
}

// The longest idle wait between two looks at the quit request: the thread is
// never blocked for good.
constexpr std::uint32_t IDLE_SLICE = 250;

// How long the device watch blocks on the host at most before it looks at its
// own end: bounds how long an ending input thread waits for it.
constexpr std::chrono::milliseconds WATCH_SLICE{20};

// The device host wakes its waiters on every key or joystick event but cannot
// be woken by our stop and quit events. This watch turns the host's signal
// into an event, so that the input thread waits on device, stop and quit
// together and no stop waits for a sleep to run out.
class DeviceWatch {
public:
    AutoResetEvent arrived;

    bool Start() {
        m_end = false;
        return m_thread.Start([this] { return Run(); });
    }
    void End() {
        m_end = true;
        m_thread.Join();
    }

private:
    int Run() {
        // A key must reach the input thread however busy the machine is.
        platform::Thread::TryRaiseCurrentPriority();
        SdlHost& host = SdlHost::Instance();
        std::uint64_t seen = host.InputSequence();
        while (!m_end) {
            std::uint64_t now = host.WaitForInput(seen, WATCH_SLICE);
            if (now != seen) {
                seen = now;
                arrived.Set();
            }
        }
        return 0;
    }

    platform::Thread m_thread;
    std::atomic<bool> m_end{false};
};

// Priority of the calling thread, to be put back after an acquisition.
struct SavedPriority {
    int policy = SCHED_OTHER;
    sched_param param{};
    int nice = 0;
    bool niceKnown = false;
};

pid_t CurrentTid() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

SavedPriority SavePriority() {
    SavedPriority saved;
    pthread_getschedparam(pthread_self(), &saved.policy, &saved.param);
    errno = 0;
    int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(CurrentTid()));
    saved.niceKnown = errno == 0;
    saved.nice = nice;
    return saved;
}

void RestorePriority(const SavedPriority& saved) {
    pthread_setschedparam(pthread_self(), saved.policy, &saved.param);
    if (saved.niceKnown) ::setpriority(PRIO_PROCESS, static_cast<id_t>(CurrentTid()), saved.nice);
}

// Said once per process: a run without raised priority still runs.
std::atomic<bool> g_priorityNoted{false};

// Keys a response window lost because more came at once than the keyboard
// buffer holds: one line for the whole run, with their number, so that a lab
// knows an answer may be missing and a subject who hammers the keys does not
// fill the log (or the terminal) with a line per key.
void NoteLostKeys(std::size_t count) {
    if (count == 0) return;
    LogExperiment* log = LogExperiment::GetInstance();
    LibResourceString* strings = LibResourceString::GetInstance();
    if (!log) return;
    std::string text = strings ? strings->GetString("IDS_KEYS_LOST_IN_WINDOWS") : std::string();
    log->Write("!! %s : %zu !!", text.c_str(), count);
}

// Once per run: whether the run's reaction times end where the subject
// acted (the X server's stamps) or where the runner got the keys, which a
// busy host thread can make up to a frame late.
void NoteKeyDating(const SZandrelInput::KeyDating& counts) {
    if (counts.byServer + counts.atArrival == 0) return;
    LogExperiment* log = LogExperiment::GetInstance();
    LibResourceString* strings = LibResourceString::GetInstance();
    if (!log) return;
    const bool stamped = counts.atArrival == 0;
    std::string text = strings ? strings->GetString(stamped ? "IDS_KEY_TIMES_FROM_SERVER" : "IDS_KEY_TIMES_AT_ARRIVAL")
                               : std::string();
    if (stamped)
        log->Write("%s : %zu", text.c_str(), counts.byServer);
    else
        log->Write("%s : %zu / %zu", text.c_str(), counts.atArrival, counts.byServer + counts.atArrival);
}

void NotePriorityRefused() {
    if (g_priorityNoted.exchange(true)) return;
    LogExperiment* log = LogExperiment::GetInstance();
    LibResourceString* strings = LibResourceString::GetInstance();
    if (!log) return;
    std::string text = strings ? strings->GetString("IDS_INPUT_PRIORITY_NOT_RAISED") : std::string();
    log->Write("%s", text.c_str());
}

int ElapsedMs(std::chrono::steady_clock::time_point origin, std::chrono::steady_clock::time_point stamp) {
    if (stamp <= origin) return 0;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(stamp - origin).count();
    return ms > 0x7FFFFFFF ? 0x7FFFFFFF : static_cast<int>(ms);
}

// Opens the devices of the mask and acquires them; 0 or the first failure.
HRESULT OpenDevices(DirectInputBase& input, DevWindow window, int mask) {
    HRESULT result = input.Init(window, mask);
    if (result == S_OK) result = input.Acquire();
    return result;
}

// After a failed read: the devices are taken again, so that keys are taken
// again once the window has the focus back. A joystick that has gone is left
// out, so that the keyboard (and Escape) keeps working.
void RecoverDevices(DirectInputBase& input, DevWindow window, int& mask, HRESULT failure) {
    if (failure == DIERR_INPUTLOST && input.IsJoystickOpen()) {
        mask &= ~(DIDEVICE_JOYSTICK_BUTTONS | DIDEVICE_JOYSTICK_AXES);
        OpenDevices(input, window, mask);
        return;
    }
    input.Unacquire();
    input.Acquire();
}

int InputThreadProc(std::shared_ptr<SZandrelInput::Block> block) {
    InputEvents& events = Events();
    SZandrelInputData& data = SZandrelInputData::Instance();
    data.Reset();
    DirectInputBase input;
    int mask = block->deviceMask;

    HRESULT result = OpenDevices(input, block->window, mask);
    if (result != S_OK) {
        data.SetErrorText(input.GetErrorText(result));
        events.ready.Set();
        return INPUT_THREAD_RESULT;
    }
    const std::uint32_t slice = SZandrelInput::PollSlice(mask);
    // Without the watch the thread still works, reading at every slice.
    DeviceWatch watch;
    const bool watching = watch.Start();

    bool quit = false;
    // A start that came while a closed window was still acquiring begins the
    // next acquisition at once.
    bool restart = false;
    // Keys the keyboard dropped while a window was open; the keys it drops
    // while idle (dropped at the first read anyway) are not counted.
    std::size_t lostKeys = 0;
    SZandrelInput::KeyDating dating;
    SavedPriority saved;
    while (!quit) {
        if (!restart) {
            data.SetState(INPUT_STATE_IDLE);
            events.ready.Set();

            int woken = platform::WAIT_TIMEOUT_INDEX;
            while (woken == platform::WAIT_TIMEOUT_INDEX)
                woken = platform::WaitForAny({&events.start, &events.quit}, IDLE_SLICE);
            if (woken == 1) break;

            saved = SavePriority();
            if (!platform::Thread::TryRaiseCurrentPriority()) NotePriorityRefused();
        }
        restart = false;

        // A stop or a response left over from the previous acquisition must
        // not end this one.
        events.stop.Reset();
        events.response.Reset();
        data.Reset();
        // The origin comes first: whoever sees the acquiring state finds it
        // set.
        const auto origin = block->origin;
        {
            std::lock_guard<std::mutex> lock(block->readLock);
            block->closed = false;
        }
        data.SetOrigin(origin);
        data.SetState(INPUT_STATE_ACQUIRING);
        events.started.Set();

        // One read of the devices; the engine hears of a key taken at once.
        // The first read also empties what the keyboard buffered while idle:
        // only keys since the origin are answers to this window, and a buffer
        // that overflowed meanwhile lost none of them.
        bool first = true;
        SZandrelInput::WindowKeys windowKeys(origin);
        auto read = [&] {
            std::lock_guard<std::mutex> lock(block->readLock);
            if (block->closed) return false;
            input.ClearEvents(false);
            HRESULT polled = input.Poll();
            if (polled != S_OK && !(first && polled == DI_BUFFEROVERFLOW))
                data.SetErrorText(input.GetErrorText(polled));
            first = false;
            lostKeys += SZandrelInput::LostInWindow(input, origin);
            bool accepted = SZandrelInput::OfferEvents(input, windowKeys, &dating);
            if (DevFailed(polled)) RecoverDevices(input, block->window, mask, polled);
            if (accepted) events.response.Set();
            if (polled == S_OK || polled == DI_BUFFEROVERFLOW) block->offered = input.PolledSequence();
            return accepted;
        };

        bool acquiring = true;
        while (acquiring) {
            if (read()) continue;
            // The controller starts again without a stop only after it closed
            // this window.
            int woken = watching
                            ? platform::WaitForAny({&events.stop, &events.quit, &events.start, &watch.arrived}, slice)
                            : platform::WaitForAny({&events.stop, &events.quit, &events.start}, slice);
            if (woken == 0 || woken == 1 || woken == 2) {
                acquiring = false;
                quit = woken == 1;
                restart = woken == 2;
                // A key that came before the request is still this
                // acquisition's, even one whose signal has not reached the
                // watch yet: one more read (none once the window is closed).
                if (watching) watch.arrived.Reset();
                read();
            }
        }
        // Idle before the confirmation: the controller may start again at once.
        data.SetState(INPUT_STATE_IDLE);
        events.stopped.Set();
        // Normal priority only once confirmed: a thread that gave up its
        // priority first could wait for a busy core before it confirms.
        if (!restart) RestorePriority(saved);
    }
    if (watching) watch.End();
    NoteLostKeys(lostKeys);
    NoteKeyDating(dating);
    data.SetState(INPUT_STATE_ENDED);
    input.Release();
    return INPUT_THREAD_RESULT;
}

}  // namespace

SZandrelInput::SZandrelInput() : m_block(std::make_shared<Block>()) {}

SZandrelInput::~SZandrelInput() { Quit(); }

std::uint32_t SZandrelInput::PollSlice(int deviceMask) {
    // Keys wake the thread and carry the time they arrived, so the keyboard
    // alone is read again only as a safeguard; joystick buttons are stamped
    // when read, so they are read often.
    return (deviceMask & INPUT_DEVICE_JOYSTICK) ? 1 : 10;
}

bool SZandrelInput::WindowKeys::MayAnswer(const INDATA& event) {
    // A key the X server stamped is known to its millisecond only: pressed
    // in the origin's millisecond, it may have come before the origin, and a
    // key that may have come before the stimulus is no answer to it.
    const auto ns = [](std::chrono::steady_clock::time_point t) {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
    };
    if (platform::ActInstant{ns(event.stamp), event.serverStamp}.EarliestNs() < ns(m_origin)) return false;
    const std::string name(event.name, strnlen(event.name, sizeof event.name));
    const auto pressed = std::find(m_pressed.begin(), m_pressed.end(), name);
    if (event.state == 1) {
        if (pressed == m_pressed.end()) m_pressed.push_back(name);
        return true;
    }
    return event.state == 2 && pressed != m_pressed.end();
}

bool SZandrelInput::OfferEvents(const DirectInputBase& input, WindowKeys& window, KeyDating* taken) {
    SZandrelInputData& data = SZandrelInputData::Instance();
    // The result of every event counts: a press taken and its release refused
    // in the same read is still an answer to signal.
    bool accepted = false;
    INDATA event;
    for (int i = 0; input.GetEvent(i, &event); ++i) {
        event.name[sizeof event.name - 1] = 0;
        if (!window.MayAnswer(event)) continue;
        if (!data.AddInput(event.name, ElapsedMs(window.Origin(), event.stamp))) continue;
        accepted = true;
        if (taken) ++(event.serverStamp ? taken->byServer : taken->atArrival);
    }
    return accepted;
}

std::size_t SZandrelInput::LostInWindow(const DirectInputBase& input, std::chrono::steady_clock::time_point origin) {
    // The keyboard drops its oldest keys first: when the newest it dropped
    // came before the window opened, the window lost none.
    if (input.LostKeyCount() == 0 || input.NewestLostKeyStamp() < origin) return 0;
    return input.LostKeyCount();
}

bool SZandrelInput::Start(DevWindow window, int deviceMask) {
    Quit();
    InputEvents& events = Events();
    SZandrelInputData& data = SZandrelInputData::Instance();
    events.ResetAll();
    data.SetState(INPUT_STATE_NOT_READY);
    data.SetErrorText("");
    data.ClearExpectedKeys();
    data.SetFilters(false, true);
    m_errorText.clear();
    m_acquiring = false;

    m_block = std::make_shared<Block>();
    m_block->window = window;
    m_block->deviceMask = deviceMask;
    m_thread = std::make_unique<platform::Thread>();
    std::shared_ptr<Block> block = m_block;
    if (!m_thread->Start([block] { return InputThreadProc(block); })) {
        m_thread.reset();
        m_errorText = "!! Cannot not start input system !!";
        return false;
    }
    events.ready.Wait(READY_TIMEOUT);
    switch (data.GetState()) {
        case INPUT_STATE_IDLE:
            return true;
        case INPUT_STATE_ACQUIRING:
            m_errorText = "!! The input system started prematurely !!";
            break;
        case INPUT_STATE_ENDED:
            m_errorText = "!! The system of seizure stopped prematurely !!";
            break;
        default:
            m_errorText = "!! " + data.GetErrorText() + " !!";
            break;
    }
    // A thread whose start failed is not left behind.
    Quit();
    return false;
}

void SZandrelInput::SetFilters(bool onlyExpected) {
    SZandrelInputData& data = SZandrelInputData::Instance();
    data.SetFilters(onlyExpected, true);
    if (!onlyExpected) data.AddExpectedKey("VK_ESCAPE");
}

bool SZandrelInput::DeviceHostPriorityRaised() { return SdlHost::Instance().PriorityRaised(); }
std::string SZandrelInput::DeviceHostPriorityText() { return SdlHost::Instance().PriorityText(); }

bool SZandrelInput::AddExpectedKey(const char* name) { return SZandrelInputData::Instance().AddExpectedKey(name); }

bool SZandrelInput::StartAcquisition(std::optional<std::chrono::steady_clock::time_point> origin) {
    InputEvents& events = Events();
    // An acquisition that outlived its response window is ended first, so
    // the next window opens normally. One closed without the handshake needs
    // no stop: the thread takes this start as its end, and the keys since it
    // closed wait in the buffer for this window.
    if (m_stopPending)
        m_stopPending = false;
    else if (SZandrelInputData::Instance().GetState() == INPUT_STATE_ACQUIRING)
        StopAcquisition();
    m_acquiring = true;
    events.started.Reset();
    events.response.Reset();
    const auto now = Clock::now();
    m_block->origin = origin && *origin < now ? *origin : now;
    events.start.Set();
    if (events.started.Wait(HANDSHAKE_TIMEOUT)) return true;
    // Nobody took the request: it must not start an acquisition later.
    events.start.Reset();
    m_acquiring = false;
    return false;
}

bool SZandrelInput::StopAcquisition() {
    InputEvents& events = Events();
    if (m_stopPending) return FinishPendingStop();
    m_acquiring = false;
    events.stopped.Reset();
    events.stop.Set();
    if (events.stopped.Wait(HANDSHAKE_TIMEOUT)) return true;
    events.stop.Reset();
    return false;
}

bool SZandrelInput::WaitForResponse(std::uint32_t ms, bool stopOnResponse, bool stopOnTimeout) {
    return WaitForResponseUntil(Clock::now() + std::chrono::milliseconds(ms), stopOnResponse, stopOnTimeout);
}

bool SZandrelInput::WaitForResponseUntil(std::chrono::steady_clock::time_point deadline, bool stopOnResponse,
                                         bool stopOnTimeout) {
    // The wait that ends a window ends at its instant also when the scheduler
    // wakes this thread late: it sleeps short and spins the rest, as WAIT
    // does. Earlier slices of a long window, and key waits, only sleep.
    bool came = Events().response.WaitUntil(deadline, stopOnTimeout);
    if (came && stopOnResponse) StopAcquisition();
    if (!came && stopOnTimeout && !StopWithoutWaiting()) StopAcquisition();
    return came;
}

bool SZandrelInput::StopWithoutWaiting() {
    InputEvents& events = Events();
    // Held joystick buttons are found only by reading the device.
    if (!m_acquiring || (m_block->deviceMask & INPUT_DEVICE_JOYSTICK)) return false;
    {
        std::lock_guard<std::mutex> lock(m_block->readLock);
        // The host counts a key when it reads it, so every key read before
        // now is counted; when the input thread has offered all of them, a
        // last read could only find keys read after the window. (A key the
        // X server stamped just before the end, which the host, busy
        // drawing or presenting, had not read yet, goes to the next window,
        // where it is from before the origin and answers nothing.)
        if (m_block->offered != SdlHost::Instance().InputSequence()) return false;
        // A key taken after the wait ran out is the handshake's to settle.
        if (events.response.IsSet()) return false;
        m_block->closed = true;
    }
    // The thread is not woken: on a virtual machine, waking a thread whose
    // core sleeps can hold the waker for milliseconds, and the window is
    // over only when this returns. The thread goes on waiting, reads no
    // more, and ends the acquisition at the next start or stop.
    m_acquiring = false;
    m_stopPending = true;
    return true;
}

bool SZandrelInput::FinishPendingStop() {
    m_stopPending = false;
    InputEvents& events = Events();
    events.stopped.Reset();
    events.stop.Set();
    if (events.stopped.Wait(HANDSHAKE_TIMEOUT)) return true;
    events.stop.Reset();
    return false;
}

std::chrono::steady_clock::time_point SZandrelInput::GetAcquisitionOrigin() const {
    return SZandrelInputData::Instance().GetOrigin();
}

bool SZandrelInput::WaitAnyKey(std::uint32_t ms) {
    // Also when the thread is no longer acquiring although an acquisition was
    // asked for: a key wait must never wait on an acquisition that is gone.
    if (!m_acquiring || SZandrelInputData::Instance().GetState() != INPUT_STATE_ACQUIRING) StartAcquisition();
    return WaitForResponse(ms, true, false);
}

int SZandrelInput::GetResponseCount() { return SZandrelInputData::Instance().GetCount(); }

std::string SZandrelInput::GetResponseName(int i) { return SZandrelInputData::Instance().GetName(i); }

int SZandrelInput::GetResponseTime(int i) { return SZandrelInputData::Instance().GetTime(i); }

std::string SZandrelInput::GetFirstResponseName() { return SZandrelInputData::Instance().GetName(0); }

int SZandrelInput::GetFirstResponseTime() { return SZandrelInputData::Instance().GetTime(0); }

bool SZandrelInput::IsEscapeCollected() {
    SZandrelInputData& data = SZandrelInputData::Instance();
    bool escape = data.IsCollected("VK_ESCAPE");
    data.Reset();
    return escape;
}

void SZandrelInput::Quit() {
    if (!m_thread) return;
    InputEvents& events = Events();
    for (int attempt = 0; attempt < QUIT_ATTEMPTS && m_thread->IsRunning(); ++attempt) {
        events.quit.Set();
        if (m_thread->Join(QUIT_ATTEMPT)) break;
    }
    if (m_thread->IsRunning()) {
        // Cannot happen with bounded waits; the thread is left to end on its
        // own with the block it shares, and forgotten.
        (void)m_thread.release();
    } else {
        m_thread->Join();
        m_thread.reset();
    }
    events.quit.Reset();
    m_acquiring = false;
    m_stopPending = false;
}

bool SZandrelInput::IsRunning() const { return m_thread && m_thread->IsRunning(); }
