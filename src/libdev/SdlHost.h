#pragma once
// The one thread that owns SDL in a runner process: video, events, joystick,
// audio set-up, the stimulus windows and their renderers. Other threads reach
// SDL only through Run (a call executed on the host thread while the caller
// waits), and the input devices read what the host's event watch collected.
//
// Key events are dated by the X server's stamp of them, mapped to steady_clock
// (ServerKeyStamps), so that a key pressed while the host drew or presented
// keeps its instant; where no stamp of this machine's clock comes with a key
// (another video driver, a remote X server, an event SDL or a test made up)
// by the instant it reached the host. SDL's own millisecond stamps are never
// used. Keys are named by the caller with KeyNameTable and kept per acquired
// keyboard in a KeyBuffer. Autorepeat is not a key press and is dropped here.
//
// A call handed to the host is picked up at once whatever the video driver:
// where SDL's event wait can block (X or Wayland with a window shown and no
// joystick attached) the host blocks in it and a pushed event wakes it;
// elsewhere SDL would only poll every millisecond, so the host waits on its own
// task signal and pumps SDL's events at that same pace. The host thread runs
// at a raised priority when the system allows it, so that a busy machine does
// not delay the stamps it takes.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "DevTypes.h"
#include "ServerKeyStamps.h"

struct SDL_Surface;

// One key transition as it arrived.
struct RawKeyEvent {
    int sdlScancode = 0;
    std::int32_t keycode = 0;  // the layout's key symbol (SDL_Keycode)
    bool pressed = false;
    // When the key was pressed or released.
    std::chrono::steady_clock::time_point stamp;
    // True when the X server's stamp gave it; false when its arrival did.
    bool serverStamp = false;
};

// The buffer of one acquired keyboard: at most `capacity` events wait between
// two reads; beyond that the oldest are dropped and the next read reports how
// many.
class KeyBuffer {
public:
    explicit KeyBuffer(std::size_t capacity) : m_capacity(capacity) {}
    void Push(const RawKeyEvent& event);
    // Takes every waiting event; returns how many were dropped since the
    // last take (0: none was lost) and, when newestLost is given, when the
    // newest of them arrived.
    std::size_t Take(std::vector<RawKeyEvent>& out, std::chrono::steady_clock::time_point* newestLost = nullptr);

private:
    std::mutex m_lock;
    std::deque<RawKeyEvent> m_events;
    std::size_t m_capacity;
    std::size_t m_lost = 0;
    std::chrono::steady_clock::time_point m_newestLost;
};

class SdlHost {
public:
    // The host of the process, started (SDL initialised) on first use.
    static SdlHost& Instance();
    // A program whose windows and keys belong to another toolkit (the web-page
    // runner's Qt window) asks for sound only: called before the host's first
    // use, the host starts no video and no joystick, and it no longer pumps
    // events every millisecond. False when the host has already started.
    static bool UseForAudioOnly();

    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // True when the video subsystem came up.
    bool VideoReady() const { return m_videoReady; }
    bool IsHostThread() const { return std::this_thread::get_id() == m_thread.get_id(); }
    // True when the host thread's priority was raised at start-up; false when
    // the system refused (the host still runs, at normal priority, and its key
    // stamps may then wait for a core on a busy machine: worth a log line).
    bool PriorityRaised() const { return m_priorityRaised; }
    // The host thread's scheduling as it got it at start-up (see
    // platform::Thread::CurrentPriorityText), for the run's log.
    const std::string& PriorityText() const { return m_priorityText; }

    // Runs the call on the host thread and returns when it has run (runs it at
    // once when called from the host thread itself).
    void Run(const std::function<void()>& call);

    // Keyboards collecting events (an acquired keyboard device).
    void AddKeyBuffer(KeyBuffer* buffer);
    void RemoveKeyBuffer(KeyBuffer* buffer);

    // A call made for every key transition that arrives (autorepeat
    // excluded), on the thread that delivers it, whether or not a keyboard is
    // acquired: lets the runner's shell see Escape while the stimulus window
    // has the keyboard. Keep it short; nullptr removes it.
    void SetKeyListener(std::function<void(const RawKeyEvent&)> listener);

    // A counter bumped by every key or joystick event. A key is dated, put
    // into the buffers and counted in one step, so a count read at an instant
    // covers every key that reached the host before it. WaitForInput blocks
    // until it differs from `seen` or the timeout passes, and returns it.
    std::uint64_t InputSequence();
    std::uint64_t WaitForInput(std::uint64_t seen, std::chrono::milliseconds timeout);

    // Stimulus windows: borderless, shown, raised and given the keyboard
    // (the subject's keys must reach it), at the given screen rectangle.
    DevWindow CreateWindow(int x, int y, int width, int height);
    void DestroyWindow(DevWindow window);
    // The client area of a window in screen coordinates; false when unknown.
    bool GetClientRect(DevWindow window, int* x, int* y, int* width, int* height);
    // Shows a page (ARGB8888 surface) in a window, scaled to its client area;
    // returns when presented. handedOver (when given) receives the instant
    // the page went to the display: the present waits for a vertical sync
    // only where the driver gives a real one, never for an imitated one.
    HRESULT Present(DevWindow window, SDL_Surface* page, std::chrono::steady_clock::time_point* handedOver = nullptr);
    // True when the window's presents wait for the driver's vertical sync.
    bool DriverSync(DevWindow window);
    // Refresh rate in Hz of the display the window is on, 0 when unknown.
    int RefreshRate(DevWindow window);
    // Bits per pixel of the current display mode, 0 when unknown.
    int DisplayBitsPerPixel();
    // Size of the first screen in pixels; false when unknown.
    bool ScreenSize(int* width, int* height);

    // For tests: keep a copy of every presented frame (ARGB8888 words, read
    // back from the renderer), and pretend another display depth (0: the real
    // one).
    void SetFrameCapture(bool on);
    bool GetPresentedFrame(DevWindow window, std::vector<std::uint32_t>* pixels, int* width, int* height);
    void SetDisplayDepthForTest(int bitsPerPixel) { m_depthOverride = bitsPerPixel; }
    // For tests: a call made on a caller's thread once its call is queued and
    // just before it wakes the host out of SDL's event wait (nullptr: none).
    void SetBeforeWakeForTest(std::function<void()> hook);

private:
    SdlHost();
    ~SdlHost();
    void Main();
    void RunTasks();
    // Shows the last page again in every window that was exposed.
    void RepaintExposed();
    void WaitForWork();
    bool SdlWaitBlocks() const;
    void WakeSdlWait();
    void OnEvent(const void* event);
    static int EventWatch(void* self, void* event);

    struct Window;
    struct Task {
        std::function<void()> call;
        bool done = false;
    };

    std::thread m_thread;
    std::mutex m_taskLock;
    std::condition_variable m_taskDone;
    std::condition_variable m_taskReady;  // a task was queued or the host must stop
    std::deque<Task*> m_tasks;
    bool m_stop = false;
    bool m_started = false;
    bool m_videoReady = false;
    bool m_priorityRaised = false;
    std::string m_priorityText = "not started";
    std::uint32_t m_wakeEvent = 0;
    // The host is blocked in SDL's event wait: a new task must push the wake
    // event (under m_taskLock, see WakeSdlWait).
    bool m_sdlWaiting = false;
    std::function<void()> m_beforeWakeForTest;

    bool m_exited = false;
    bool m_audioOnly = false;

    std::mutex m_keyLock;
    ServerKeyStamps m_serverKeys;  // under m_keyLock
    std::vector<KeyBuffer*> m_keyBuffers;
    std::function<void(const RawKeyEvent&)> m_keyListener;
    std::mutex m_inputLock;
    std::condition_variable m_inputChanged;
    std::uint64_t m_inputSequence = 0;

    std::vector<std::unique_ptr<Window>> m_windows;  // host thread only
    std::mutex m_exposeLock;
    std::vector<std::uint32_t> m_exposed;  // ids of windows exposed, under m_exposeLock
    bool m_capture = false;
    int m_depthOverride = 0;
};
