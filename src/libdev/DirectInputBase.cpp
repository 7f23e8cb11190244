/*
 * Turns the system keyboard and the first joystick into INDATA records for the input thread. Init
 * opens the devices, and Acquire hands the keyboard's KeyBuffer to SdlHost so keys collect there
 * between reads. Poll empties the event list, then appends joystick readings and the buffered key
 * events, in that order. Every SDL joystick call is made inside SdlHost::Run, and its results come
 * back through captured locals. Release undoes Acquire and then Init; the destructor and each Init
 * also call it.
 */
#include "DirectInputBase.h"

#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "SdlHost.h"

namespace {

// Pairs a result with its sentence; GetErrorText scans the table without stopping, so if a code
// were listed twice the later entry would win.
struct ErrorText {
    HRESULT code;
    const char* text;
};

// The results the input devices can give, with their usual sentences.
const ErrorText kInputErrors[] = {
    {0, "The operation completed successfully."},
    {1, "The operation had no effect, or the device buffer overflowed and data was lost."},
    {2, "The device is a polled device; data is returned only after Poll."},
    {3, "The parameters of the effect were updated but the effect was not downloaded."},
    {4, "The effect was stopped, the parameters updated and the effect restarted."},
    {8, "The parameters of the effect were truncated to fit the capabilities of the device."},
    {0xC, "The parameters were truncated and the effect was restarted."},
    {DevResult(0x8007047E), "The application requires a newer version of DirectInput."},
    {DevResult(0x80070481), "The application was written for an unsupported prerelease version of DirectInput."},
    {DevResult(0x80070077), "The object could not be created due to an incompatible driver version."},
    {DevResult(0x80040154), "The device or device instance is not registered with DirectInput."},
    {DevResult(0x80070002), "The requested object does not exist."},
    {E_INVALIDARG, "An invalid parameter was passed to the returning function."},
    {E_NOINTERFACE, "The specified interface is not supported by the object."},
    {E_FAIL, "An undetermined error occurred inside the DirectInput subsystem."},
    {E_OUTOFMEMORY, "The DirectInput subsystem could not allocate sufficient memory to complete the call."},
    {E_NOTIMPL, "The function called is not supported at this time."},
    {DIERR_NOTINITIALIZED, "This object has not been initialized."},
    {DevResult(0x800704DF), "This object is already initialized."},
    {CLASS_E_NOAGGREGATION, "This object does not support aggregation."},
    {E_ACCESSDENIED, "Another application has a higher priority level, preventing this call from succeeding."},
    {DIERR_INPUTLOST, "Access to the device has been lost. It must be reacquired."},
    {DIERR_ACQUIRED, "The operation cannot be performed while the device is acquired."},
    {DIERR_NOTACQUIRED, "The operation cannot be performed unless the device is acquired."},
    {E_PENDING, "Data is not yet available."},
    {DevResult(0x80040200), "Unable to perform the operation because of insufficient privileges."},
    {DevResult(0x80040201), "The device is full."},
    {DevResult(0x80040202), "Not all the requested information fitted into the buffer."},
    {DevResult(0x80040203), "The effect is not downloaded."},
    {DevResult(0x80040204), "The device cannot be reinitialized because there are still effects attached to it."},
    {DevResult(0x80040205), "The operation cannot be performed unless the device is acquired in exclusive mode."},
    {DevResult(0x80040206), "The effect could not be downloaded because essential information is missing."},
    {DevResult(0x80040207), "The device is not buffered. Set the buffer size property to enable buffering."},
    {DevResult(0x80040208), "The parameters were updated in memory but were not downloaded to the device."},
    {DIERR_NOEVENTNOTIFICATION, "Cannot create event notification."},
    {DIERR_NOJOYSTICK, "No Joystick connected."},
};

// Milliseconds since the steady clock's epoch, cut to 32 bits, so the value wraps: 4294967296 ms
// becomes 0.
std::uint32_t TickOf(std::chrono::steady_clock::time_point stamp) {
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(stamp.time_since_epoch()).count();
    return static_cast<std::uint32_t>(ms);
}

// snprintf with the field's size cuts names longer than 31 characters and always leaves a
// terminating zero.
void SetName(INDATA& data, const std::string& name) { std::snprintf(data.name, sizeof data.name, "%s", name.c_str()); }

}  // namespace

DirectInputBase::DirectInputBase() = default;

DirectInputBase::~DirectInputBase() { Release(); }

HRESULT DirectInputBase::Init(DevWindow window, int flags) {
    // Closes anything opened before, so flags from an earlier Init do not linger.
    Release();
    m_window = window;
    SdlHost& host = SdlHost::Instance();
    if (flags & DIDEVICE_KEYBOARD) {
        // Keys reach SDL only through its video layer.
        if (!host.VideoReady()) return E_FAIL;
        m_keyboard = new KeyBuffer(DI_KEYBOARD_BUFFER);
        m_keyboardOpen = true;
    }
    if (flags & (DIDEVICE_JOYSTICK_BUTTONS | DIDEVICE_JOYSTICK_AXES)) {
        HRESULT result = S_OK;
        host.Run([&] {
            // Refreshes SDL's joystick state before the count and device 0 are read; only the
            // first joystick is ever opened.
            SDL_JoystickUpdate();
            if (SDL_NumJoysticks() <= 0) {
                result = DIERR_NOJOYSTICK;
                return;
            }
            // SDL writes a GUID string of 32 hex digits plus a terminator, which fits in 40 bytes.
            char guid[40] = {};
            SDL_JoystickGetGUIDString(SDL_JoystickGetDeviceGUID(0), guid, sizeof guid);
            m_joystickGuid = guid;
            m_joystick = SDL_JoystickOpen(0);
            if (!m_joystick) {
                result = E_FAIL;
                return;
            }
            m_joystickId = SDL_JoystickInstanceID(m_joystick);
        });
        // A failing joystick returns before m_joystickOpen is set, so later calls treat it as
        // absent; a keyboard opened above stays open.
        if (result != S_OK) return result;
        m_joystickOpen = true;
        // Buttons win over axes: flags 12 (both joystick bits) give buttons only.
        m_buttonsOnly = (flags & DIDEVICE_JOYSTICK_BUTTONS) != 0;
    }
    return S_OK;
}

// When both devices are open, the result reflects only the joystick, since its assignment
// overwrites the keyboard's.
HRESULT DirectInputBase::Acquire() {
    HRESULT result = S_OK;
    if (m_keyboardOpen) {
        if (m_keyboardAcquired) {
            result = S_FALSE;
        } else {
            // Empties the buffer into a discarded vector, so keys pressed before this Acquire are
            // never reported.
            std::vector<RawKeyEvent> stale;
            m_keyboard->Take(stale);
            SdlHost::Instance().AddKeyBuffer(m_keyboard);
            m_keyboardAcquired = true;
            result = S_OK;
        }
    }
    if (m_joystickOpen) {
        result = m_joystickAcquired ? S_FALSE : S_OK;
        m_joystickAcquired = true;
    }
    return result;
}

void DirectInputBase::Unacquire() {
    if (m_keyboardAcquired) {
        // The host must stop filling the buffer before Release deletes it.
        SdlHost::Instance().RemoveKeyBuffer(m_keyboard);
        m_keyboardAcquired = false;
    }
    m_joystickAcquired = false;
}

HRESULT DirectInputBase::Poll() {
    m_events.clear();
    m_lostKeys = 0;
    // Waits after this Poll count only input newer than this sequence.
    m_inputSeen = SdlHost::Instance().InputSequence();
    m_polledSequence = m_inputSeen;
    if (m_joystickOpen) {
        // A joystick failure returns before the keyboard is read, leaving its keys buffered for
        // the next read.
        HRESULT result = ReadJoystick();
        if (result != S_OK) return result;
    }
    if (m_keyboardOpen) {
        HRESULT result = ReadKeyboard();
        if (result != S_OK) return result;
    }
    return S_OK;
}

void DirectInputBase::ClearEvents(bool flushKeyboard) {
    // ReadKeyboard appends the waiting keys and the clear below drops them; its result is ignored,
    // and an unacquired keyboard is left untouched.
    if (flushKeyboard && m_keyboardOpen) ReadKeyboard();
    m_events.clear();
}

bool DirectInputBase::GetEvent(int i, INDATA* out) const {
    if (i < 0 || i >= GetEventCount() || !out) return false;
    *out = m_events[static_cast<std::size_t>(i)];
    return true;
}

// Virtual, so each record from both readers passes through any override.
bool DirectInputBase::AddEvent(const INDATA* data) {
    m_events.push_back(*data);
    return true;
}

bool DirectInputBase::WaitForInput(std::chrono::milliseconds timeout) {
    SdlHost& host = SdlHost::Instance();
    // The host returns its input sequence; any change from the last one seen means something
    // arrived, and storing it makes the next wait need newer input.
    std::uint64_t now = host.WaitForInput(m_inputSeen, timeout);
    bool arrived = now != m_inputSeen;
    m_inputSeen = now;
    return arrived;
}

HRESULT DirectInputBase::ReadKeyboard() {
    if (!m_keyboardOpen) return DIERR_NOTINITIALIZED;
    if (!m_keyboardAcquired) return DIERR_NOTACQUIRED;
    std::vector<RawKeyEvent> items;
    HRESULT result = S_OK;
    // Counted, not printed: the input thread says in the run's log whether a
    // window lost keys, once and with the count.
    m_lostKeys = m_keyboard->Take(items, &m_newestLost);
    // Keys dropped from the full buffer make the result 1 (DI_BUFFEROVERFLOW), yet the keys that
    // remain are still added.
    if (m_lostKeys != 0) result = DI_BUFFEROVERFLOW;
    for (const RawKeyEvent& item : items) {
        INDATA data{};
        // A key with no row in the table gets code 0; its name still comes from NameForKey.
        const KeyRow* row = KeyNameTable::FindBySdl(item.sdlScancode);
        data.code = row ? row->scanCode : 0;
        SetName(data, KeyNameTable::NameForKey(data.code, item.keycode, &data.character));
        data.time = TickOf(item.stamp);
        data.stamp = item.stamp;
        data.serverStamp = item.serverStamp;
        data.state = item.pressed ? 1 : 2;
        AddEvent(&data);
    }
    return result;
}

HRESULT DirectInputBase::ReadJoystick() {
    if (!m_joystickOpen) return DIERR_NOTINITIALIZED;
    if (!m_joystickAcquired) return DIERR_NOTACQUIRED;
    HRESULT result = S_OK;
    // Only the first 32 buttons and 3 axes are read; any more are ignored.
    bool buttons[32] = {};
    int axes[3] = {0, 0, 0};
    // Stamped where the buttons are read: a read that waits for the host
    // (busy presenting a page) must not date a press from before the wait.
    std::chrono::steady_clock::time_point stamp;
    SdlHost::Instance().Run([&] {
        SDL_JoystickUpdate();
        stamp = std::chrono::steady_clock::now();
        if (!SDL_JoystickGetAttached(m_joystick)) {
            result = DIERR_INPUTLOST;
            return;
        }
        int count = SDL_JoystickNumButtons(m_joystick);
        for (int b = 0; b < count && b < 32; ++b) buttons[b] = SDL_JoystickGetButton(m_joystick, b) != 0;
        int axisCount = SDL_JoystickNumAxes(m_joystick);
        for (int a = 0; a < axisCount && a < 3; ++a)
            // -256 to 256, the range the axes have always been read in.
            axes[a] = SDL_JoystickGetAxis(m_joystick, a) * 256 / 32768;
    });
    if (result != S_OK) return result;

    INDATA data{};
    data.stamp = stamp;
    // Each poll adds one record for every held button, not only for changes, so a held button
    // repeats on every Poll.
    for (int b = 0; b < 32; ++b) {
        if (!buttons[b]) continue;
        data.state = 1;
        SetName(data, KeyNameTable::ButtonName(b + 1));
        AddEvent(&data);
    }
    if (!m_buttonsOnly) {
        const char* prefixes[3] = {"BX_", "BY_", "BZ_"};
        for (int a = 0; a < 3; ++a) {
            // An axis is reported only when it differs from the previous Poll; the Y value is
            // negated in the name, so a raw 100 gives "BY_-100".
            if (axes[a] == m_lastAxes[a]) continue;
            int value = a == 1 ? -axes[a] : axes[a];
            char name[32];
            std::snprintf(name, sizeof name, "%s%d", prefixes[a], value);
            SetName(data, name);
            AddEvent(&data);
        }
    }
    // Updated even for a buttons-only joystick, whose axes then never produce events.
    for (int a = 0; a < 3; ++a) m_lastAxes[a] = axes[a];
    return result;
}

const char* DirectInputBase::GetKeyName(std::uint16_t scanCode) { return KeyNameTable::GetKeyName(scanCode); }

void DirectInputBase::Release() {
    // Unacquire runs first so the host drops its pointer to the KeyBuffer before it is deleted.
    Unacquire();
    if (m_keyboardOpen) {
        delete m_keyboard;
        m_keyboard = nullptr;
        m_keyboardOpen = false;
    }
    if (m_joystickOpen || m_joystick) {
        SDL_Joystick* joystick = m_joystick;
        // The handle is captured by value because m_joystick is cleared right after; a handle left
        // from a failed Init is closed here too.
        SdlHost::Instance().Run([joystick] {
            if (joystick) SDL_JoystickClose(joystick);
        });
        m_joystick = nullptr;
        m_joystickOpen = false;
        m_joystickId = -1;
    }
    m_events.clear();
    for (int& axis : m_lastAxes) axis = 0;
}

// Returns a pointer into m_errorText, valid until the next call; codes not in the table give
// DEV_UNKNOWN_ERROR_TEXT.
const char* DirectInputBase::GetErrorText(HRESULT code) {
    m_errorText = DEV_UNKNOWN_ERROR_TEXT;
    for (const ErrorText& entry : kInputErrors)
        if (entry.code == code) m_errorText = entry.text;
    return m_errorText.c_str();
}
