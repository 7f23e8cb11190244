#include "SdlHost.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "SubjectWindow.h"
#include "Thread.h"
#include "X11WakeUpErrors.h"

namespace {

// How often SDL pumps its events when its wait cannot block; the host keeps
// that pace while it waits on its own task signal.
constexpr auto kPumpInterval = std::chrono::milliseconds(1);
// The longest the host stays in SDL's blocking wait: keeps joystick hot-plug
// and window state fresh should a wake-up be lost.
constexpr int kSdlWaitMs = 10;
// A host for sound only has no events to stamp: it looks at SDL's queue this
// seldom, only so that the device notices SDL queues never pile up.
constexpr auto kAudioOnlyFlushInterval = std::chrono::seconds(1);

bool VideoDriverIs(const char* name) {
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, name) == 0;
}

// Asked for before the host starts; read once by its constructor.
std::atomic<bool> g_audioOnly{false};
std::atomic<bool> g_hostStarted{false};

}  // namespace

struct SdlHost::Window {
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int textureWidth = 0;
    int textureHeight = 0;
    std::vector<std::uint32_t> frame;
    int frameWidth = 0;
    int frameHeight = 0;
    DevWindow id = 0;
    bool driverSync = false;
    unsigned long xid = 0;  // its X window under the X11 driver
    bool exposed = false;   // something covered it since its last present
};

void KeyBuffer::Push(const RawKeyEvent& event) {
    std::lock_guard<std::mutex> guard(m_lock);
    m_events.push_back(event);
    while (m_events.size() > m_capacity) {
        m_newestLost = m_events.front().stamp;
        m_events.pop_front();
        ++m_lost;
    }
}

std::size_t KeyBuffer::Take(std::vector<RawKeyEvent>& out, std::chrono::steady_clock::time_point* newestLost) {
    std::lock_guard<std::mutex> guard(m_lock);
    out.assign(m_events.begin(), m_events.end());
    m_events.clear();
    std::size_t lost = m_lost;
    m_lost = 0;
    if (newestLost) *newestLost = m_newestLost;
    return lost;
}

SdlHost& SdlHost::Instance() {
    static SdlHost host;
    return host;
}

bool SdlHost::UseForAudioOnly() {
    if (g_hostStarted) return false;
    g_audioOnly = true;
    return true;
}

SdlHost::SdlHost() {
    g_hostStarted = true;
    m_audioOnly = g_audioOnly;
    m_thread = std::thread([this] { Main(); });
    std::unique_lock<std::mutex> lock(m_taskLock);
    m_taskDone.wait(lock, [this] { return m_started; });
}

SdlHost::~SdlHost() {
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        m_stop = true;
        if (m_sdlWaiting) WakeSdlWait();
    }
    m_taskReady.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void SdlHost::Main() {
    // The runner handles its own signals; background joystick events let a
    // subject answer with the pad even when the stimulus window is not focused.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
    // Where the driver has no vertical sync of its own, SDL would imitate one
    // by sleeping to the next refresh inside every present: the page is then
    // on the screen well before the present returns, and whatever is timed
    // from it (the origin of reaction times) starts late. Never wanted, not
    // even when the environment asks for it.
    SDL_SetHintWithPriority(SDL_HINT_RENDER_VSYNC, "0", SDL_HINT_OVERRIDE);
    SDL_Init(SDL_INIT_EVENTS);
    if (!m_audioOnly) {
        // Before SDL's X11 driver installs its own handler, which passes
        // errors on to the one it found (see X11WakeUpErrors.h).
        x11wakeup::InstallErrorHandler();
        SDL_InitSubSystem(SDL_INIT_JOYSTICK);
        m_videoReady = SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
    }
    // Every X event is shown to the event watch before SDL makes a key of
    // it: the watch takes the X server's stamp of the key from there.
    if (m_videoReady && VideoDriverIs("x11")) SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    m_wakeEvent = SDL_RegisterEvents(1);
    SDL_AddEventWatch(reinterpret_cast<SDL_EventFilter>(&SdlHost::EventWatch), this);
    // Raised after SDL's start-up, so that the helper threads SDL starts there
    // keep their ordinary priority.
    m_priorityRaised = platform::Thread::TryRaiseCurrentPriority();
    m_priorityText = platform::Thread::CurrentPriorityText();
    {
        std::lock_guard<std::mutex> guard(m_taskLock);
        m_started = true;
    }
    m_taskDone.notify_all();

    for (;;) {
        WaitForWork();
        RepaintExposed();
        RunTasks();
        std::lock_guard<std::mutex> guard(m_taskLock);
        if (m_stop && m_tasks.empty()) {
            m_exited = true;
            break;
        }
    }

    SDL_DelEventWatch(reinterpret_cast<SDL_EventFilter>(&SdlHost::EventWatch), this);
    for (auto& w : m_windows) {
        if (w->texture) SDL_DestroyTexture(w->texture);
        if (w->renderer) SDL_DestroyRenderer(w->renderer);
        platform::ClearSubjectWindow(w->xid);
        x11wakeup::WindowGone(w->xid);
        if (w->window) SDL_DestroyWindow(w->window);
    }
    m_windows.clear();
    SDL_Quit();
}

bool SdlHost::SdlWaitBlocks() const {
    // SDL's wait blocks only in drivers that can wait for their own events,
    // with a shown window to wake, and when no joystick has to be polled;
    // otherwise it sleeps a millisecond at a time between looks at its queue.
    if (!m_videoReady || m_wakeEvent == static_cast<std::uint32_t>(-1) || m_windows.empty()) return false;
    if (!VideoDriverIs("x11") && !VideoDriverIs("wayland")) return false;
    return SDL_NumJoysticks() <= 0;
}

void SdlHost::WakeSdlWait() {
    // Called with m_taskLock held, which the host takes when its wait ends,
    // before it runs a call and before it closes SDL. Under X, SDL wakes its
    // wait by sending an X event to a stimulus window, and the wait also ends
    // on its own time-out. Were the host then free to run the call being
    // queued while SDL is still sending, a call that destroys that window
    // would free it under SDL's feet and the wake-up would leave after the
    // window's destruction. (One sent before it may still reach the X server
    // after it: see X11WakeUpErrors.h.) Added to SDL's queue directly: no
    // event watch runs for it, so this lock is never held while a watch might
    // want it.
    if (m_beforeWakeForTest) m_beforeWakeForTest();
    SDL_Event wake{};
    wake.type = m_wakeEvent;
    SDL_PeepEvents(&wake, 1, SDL_ADDEVENT, 0, 0);
    // One wake-up ends the wait; later calls of the same wait find it queued.
    m_sdlWaiting = false;
}

void SdlHost::WaitForWork() {
    if (SdlWaitBlocks()) {
        {
            std::lock_guard<std::mutex> guard(m_taskLock);
            if (!m_tasks.empty() || m_stop) return;
            m_sdlWaiting = true;
        }
        // Reading the window system's events here is what lets the event watch
        // stamp a key the moment it comes in.
        SDL_Event event;
        SDL_WaitEventTimeout(&event, kSdlWaitMs);
        // The watch has seen them; one taken per wait would let them pile up.
        SDL_FlushEvent(SDL_SYSWMEVENT);
        std::lock_guard<std::mutex> guard(m_taskLock);
        m_sdlWaiting = false;
        return;
    }
    // The event watch has seen every event when it was queued: what is left in
    // the queue is dropped, so that it never fills up.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    std::unique_lock<std::mutex> lock(m_taskLock);
    if (m_audioOnly)
        m_taskReady.wait_for(lock, kAudioOnlyFlushInterval, [this] { return !m_tasks.empty() || m_stop; });
    else
        m_taskReady.wait_for(lock, kPumpInterval, [this] { return !m_tasks.empty() || m_stop; });
}

void SdlHost::RepaintExposed() {
    std::vector<std::uint32_t> exposed;
    {
        std::lock_guard<std::mutex> guard(m_exposeLock);
        exposed.swap(m_exposed);
    }
    for (std::uint32_t id : exposed)
        for (auto& w : m_windows)
            if (w->id == id) w->exposed = true;
    for (auto& w : m_windows) {
        if (!w->exposed) continue;
        w->exposed = false;
        // The page last shown is still in the texture: the subject sees it
        // again, not what a box or another window left on the screen. The
        // instant of the last present stays that of the page's own.
        if (!w->texture) continue;
        SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
        SDL_RenderClear(w->renderer);
        if (SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr) == 0) SDL_RenderPresent(w->renderer);
    }
}

void SdlHost::RunTasks() {
    for (;;) {
        Task* task = nullptr;
        {
            std::lock_guard<std::mutex> guard(m_taskLock);
            if (m_tasks.empty()) return;
            task = m_tasks.front();
            m_tasks.pop_front();
        }
        task->call();
        {
            std::lock_guard<std::mutex> guard(m_taskLock);
            task->done = true;
        }
        m_taskDone.notify_all();
    }
}

void SdlHost::Run(const std::function<void()>& call) {
    if (IsHostThread()) {
        call();
        return;
    }
    Task task;
    task.call = call;
    std::unique_lock<std::mutex> lock(m_taskLock);
    if (m_exited || m_stop) return;  // the process is ending: SDL is gone
    m_tasks.push_back(&task);
    if (m_sdlWaiting) WakeSdlWait();
    lock.unlock();
    m_taskReady.notify_one();
    lock.lock();
    m_taskDone.wait(lock, [&task] { return task.done; });
}

int SdlHost::EventWatch(void* self, void* event) {
    static_cast<SdlHost*>(self)->OnEvent(event);
    return 0;
}

void SdlHost::OnEvent(const void* raw) {
    const SDL_Event& event = *static_cast<const SDL_Event*>(raw);
    switch (event.type) {
        case SDL_SYSWMEVENT: {
            const SDL_SysWMmsg* msg = event.syswm.msg;
            std::lock_guard<std::mutex> guard(m_keyLock);
#if defined(SDL_VIDEO_DRIVER_X11)
            if (msg && msg->subsystem == SDL_SYSWM_X11) {
                const XEvent& x = msg->msg.x11.event;
                if (x.type == KeyPress || x.type == KeyRelease) {
                    m_serverKeys.ServerKey(x.xkey.time, x.type == KeyPress);
                    return;
                }
            }
#endif
            m_serverKeys.OtherServerEvent();
            return;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            RawKeyEvent key;
            key.sdlScancode = event.key.keysym.scancode;
            key.keycode = event.key.keysym.sym;
            key.pressed = event.type == SDL_KEYDOWN;
            {
                std::lock_guard<std::mutex> guard(m_keyLock);
                // Also an autorepeat uses up the stamp of its X event.
                const auto delivered = std::chrono::steady_clock::now().time_since_epoch();
                const platform::ActInstant act = m_serverKeys.Date(
                    key.pressed, std::chrono::duration_cast<std::chrono::nanoseconds>(delivered).count());
                if (event.key.repeat) return;
                key.stamp = std::chrono::steady_clock::time_point(std::chrono::nanoseconds(act.ns));
                key.serverStamp = act.fromStamp;
                {
                    // Dated, buffered and counted at once: whoever reads the
                    // count at an instant knows that every key that reached
                    // the host before it is counted and buffered (a response
                    // window may then end without asking the input thread
                    // for a last read).
                    std::lock_guard<std::mutex> counted(m_inputLock);
                    for (KeyBuffer* buffer : m_keyBuffers) buffer->Push(key);
                    ++m_inputSequence;
                }
                if (m_keyListener) m_keyListener(key);
            }
            m_inputChanged.notify_all();
            return;
        }
        case SDL_WINDOWEVENT:
            // The X server lost what was under a box or another window (no
            // backing store): the host shows the page again once out of its
            // wait.
            if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
                std::lock_guard<std::mutex> guard(m_exposeLock);
                m_exposed.push_back(event.window.windowID);
            }
            return;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
        case SDL_JOYAXISMOTION:
            break;
        default:
            return;
    }
    {
        std::lock_guard<std::mutex> guard(m_inputLock);
        ++m_inputSequence;
    }
    m_inputChanged.notify_all();
}

void SdlHost::AddKeyBuffer(KeyBuffer* buffer) {
    std::lock_guard<std::mutex> guard(m_keyLock);
    if (std::find(m_keyBuffers.begin(), m_keyBuffers.end(), buffer) == m_keyBuffers.end())
        m_keyBuffers.push_back(buffer);
}

void SdlHost::SetKeyListener(std::function<void(const RawKeyEvent&)> listener) {
    std::lock_guard<std::mutex> guard(m_keyLock);
    m_keyListener = std::move(listener);
}

void SdlHost::RemoveKeyBuffer(KeyBuffer* buffer) {
    std::lock_guard<std::mutex> guard(m_keyLock);
    m_keyBuffers.erase(std::remove(m_keyBuffers.begin(), m_keyBuffers.end(), buffer), m_keyBuffers.end());
}

std::uint64_t SdlHost::InputSequence() {
    std::lock_guard<std::mutex> guard(m_inputLock);
    return m_inputSequence;
}

std::uint64_t SdlHost::WaitForInput(std::uint64_t seen, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_inputLock);
    m_inputChanged.wait_for(lock, timeout, [&] { return m_inputSequence != seen; });
    return m_inputSequence;
}

DevWindow SdlHost::CreateWindow(int x, int y, int width, int height) {
    DevWindow id = 0;
    Run([&] {
        if (!m_videoReady || width <= 0 || height <= 0) return;
        auto w = std::make_unique<Window>();
        w->window = SDL_CreateWindow("", x, y, width, height, SDL_WINDOW_BORDERLESS | SDL_WINDOW_SHOWN);
        if (!w->window) return;
        // Not created with SDL's vsync flag: without a driver's own sync it
        // is imitated by a sleep to the next refresh after the page has gone
        // out (see the hint at start-up).
        w->renderer = SDL_CreateRenderer(w->window, -1, 0);
        if (!w->renderer) w->renderer = SDL_CreateRenderer(w->window, -1, SDL_RENDERER_SOFTWARE);
        if (!w->renderer) {
            SDL_DestroyWindow(w->window);
            return;
        }
        // In step with the screen's refresh where the driver really can be,
        // so that a page never shows half drawn: an OpenGL renderer's context
        // is current now, and its driver either syncs its swaps or refuses.
        SDL_RendererInfo info;
        if (SDL_GetRendererInfo(w->renderer, &info) == 0 && info.name && std::strncmp(info.name, "opengl", 6) == 0)
            w->driverSync = SDL_GL_SetSwapInterval(1) == 0 && SDL_GL_GetSwapInterval() != 0;
        SDL_RaiseWindow(w->window);
        SDL_SetWindowInputFocus(w->window);
        w->id = SDL_GetWindowID(w->window);
        w->xid = x11wakeup::WindowId(w->window);
        // The subject looks at it: boxes go above it and give the keys back.
        if (w->xid) platform::SetSubjectWindow(w->xid, false);
        id = w->id;
        m_windows.push_back(std::move(w));
    });
    return id;
}

void SdlHost::DestroyWindow(DevWindow window) {
    Run([&] {
        for (auto it = m_windows.begin(); it != m_windows.end(); ++it) {
            Window& w = **it;
            if (w.id != window) continue;
            if (w.texture) SDL_DestroyTexture(w.texture);
            SDL_DestroyRenderer(w.renderer);
            platform::ClearSubjectWindow(w.xid);
            x11wakeup::WindowGone(w.xid);
            SDL_DestroyWindow(w.window);
            m_windows.erase(it);
            return;
        }
    });
}

bool SdlHost::GetClientRect(DevWindow window, int* x, int* y, int* width, int* height) {
    bool found = false;
    Run([&] {
        for (auto& w : m_windows) {
            if (w->id != window) continue;
            SDL_GetWindowPosition(w->window, x, y);
            SDL_GetWindowSize(w->window, width, height);
            found = true;
        }
    });
    return found;
}

HRESULT SdlHost::Present(DevWindow window, SDL_Surface* page, std::chrono::steady_clock::time_point* handedOver) {
    HRESULT result = E_FAIL;
    Run([&] {
        Window* target = nullptr;
        for (auto& w : m_windows)
            if (w->id == window) target = w.get();
        if (!target || !page) return;
        if (!target->texture || target->textureWidth != page->w || target->textureHeight != page->h) {
            if (target->texture) SDL_DestroyTexture(target->texture);
            target->texture = SDL_CreateTexture(target->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                                page->w, page->h);
            target->textureWidth = page->w;
            target->textureHeight = page->h;
            if (!target->texture) return;
            // The page is shown as it stands, whatever alpha a picture had.
            SDL_SetTextureBlendMode(target->texture, SDL_BLENDMODE_NONE);
        }
        if (SDL_UpdateTexture(target->texture, nullptr, page->pixels, page->pitch) != 0) return;
        SDL_SetRenderDrawColor(target->renderer, 0, 0, 0, 255);
        SDL_RenderClear(target->renderer);
        if (SDL_RenderCopy(target->renderer, target->texture, nullptr, nullptr) != 0) return;
        if (m_capture) {
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(target->renderer, &w, &h);
            target->frame.assign(static_cast<std::size_t>(w) * h, 0);
            if (SDL_RenderReadPixels(target->renderer, nullptr, SDL_PIXELFORMAT_ARGB8888, target->frame.data(),
                                     w * 4) == 0) {
                target->frameWidth = w;
                target->frameHeight = h;
            } else {
                target->frame.clear();
                target->frameWidth = target->frameHeight = 0;
            }
        }
        SDL_RenderPresent(target->renderer);
        // Stamped on the host thread as the present returns, before the
        // caller is woken: the caller's own wake-up is not the page's.
        if (handedOver) *handedOver = std::chrono::steady_clock::now();
        result = S_OK;
    });
    return result;
}

int SdlHost::DisplayBitsPerPixel() {
    if (m_depthOverride) return m_depthOverride;
    int bits = 0;
    Run([&] {
        SDL_DisplayMode mode;
        if (m_videoReady && SDL_GetCurrentDisplayMode(0, &mode) == 0) bits = SDL_BITSPERPIXEL(mode.format);
    });
    return bits;
}

bool SdlHost::ScreenSize(int* width, int* height) {
    bool known = false;
    Run([&] {
        SDL_DisplayMode mode;
        if (m_videoReady && SDL_GetDesktopDisplayMode(0, &mode) == 0) {
            *width = mode.w;
            *height = mode.h;
            known = true;
        }
    });
    return known;
}

void SdlHost::SetBeforeWakeForTest(std::function<void()> hook) {
    std::lock_guard<std::mutex> guard(m_taskLock);
    m_beforeWakeForTest = std::move(hook);
}

void SdlHost::SetFrameCapture(bool on) {
    Run([&] { m_capture = on; });
}

bool SdlHost::DriverSync(DevWindow window) {
    bool sync = false;
    Run([&] {
        for (auto& w : m_windows)
            if (w->id == window) sync = w->driverSync;
    });
    return sync;
}

int SdlHost::RefreshRate(DevWindow window) {
    int hz = 0;
    Run([&] {
        for (auto& w : m_windows) {
            if (w->id != window) continue;
            SDL_DisplayMode mode;
            const int display = SDL_GetWindowDisplayIndex(w->window);
            if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) hz = mode.refresh_rate;
        }
    });
    return hz;
}

bool SdlHost::GetPresentedFrame(DevWindow window, std::vector<std::uint32_t>* pixels, int* width, int* height) {
    bool found = false;
    Run([&] {
        for (auto& w : m_windows) {
            if (w->id != window || w->frame.empty()) continue;
            *pixels = w->frame;
            *width = w->frameWidth;
            *height = w->frameHeight;
            found = true;
        }
    });
    return found;
}

// fontconfig, D-Bus (reached by SDL's X11 start-up) and the Mesa/LLVM stack
// behind an X11 renderer keep parts of their state for the life of the
// process; the leak checker of the sanitizer builds is told so. Their frames
// have no frame pointers, so a fast unwind can end in a wrong module name
// (libubsan). Lives here because every device user links the host.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:swrast_dri.so\n"
           "leak:libLLVM\n"
           "leak:libGLX_mesa.so\n"
           "leak:libubsan.so\n";
}
