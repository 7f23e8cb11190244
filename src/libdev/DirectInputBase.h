#pragma once
// The runner's input devices: the system keyboard and the first attached
// joystick, read on demand by the input thread. Every key press, key release
// and held joystick button becomes an INDATA record named with KeyNameTable.
//
// One object belongs to one thread and has no lock of its own; the keyboard
// events are collected on the device host (SdlHost) as they arrive and wait,
// at most 16 of them, until the next read.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "DevTypes.h"
#include "KeyNameTable.h"

struct INDATA {
    std::uint32_t code;  // keyboard: the key's scan code; joystick: 0
    char character;      // the letter or digit of a "CK_" key, else 0
    std::int32_t state;  // 1 pressed (or button held), 2 released, 0 none
    char name[32];       // the key name, zero-terminated
    std::uint32_t time;  // keyboard: `stamp` in milliseconds of the steady clock; joystick: 0
    // When the key was pressed or released (keyboard: see SdlHost) or the
    // reading was made (joystick), for reaction times in finer steps than
    // `time`.
    std::chrono::steady_clock::time_point stamp;
    // True when the X server's stamp of the key gave `stamp`; false when the
    // key's arrival at the runner or the joystick's reading did.
    bool serverStamp;
};

// Device flags of Init.
constexpr int DIDEVICE_KEYBOARD = 1;
constexpr int DIDEVICE_JOYSTICK_BUTTONS = 4;  // joystick, buttons only
constexpr int DIDEVICE_JOYSTICK_AXES = 8;     // joystick with its axes

// Results besides the general ones.
constexpr HRESULT DI_BUFFEROVERFLOW = 1;  // more than 16 key events waited; the oldest are lost
constexpr HRESULT DIERR_NOEVENTNOTIFICATION = DevResult(0x60000000);
constexpr HRESULT DIERR_NOJOYSTICK = DevResult(0x61000000);
constexpr HRESULT DIERR_NOTINITIALIZED = DevResult(0x80070015);  // device not ready / not open
constexpr HRESULT DIERR_NOTACQUIRED = DevResult(0x8007000C);
constexpr HRESULT DIERR_INPUTLOST = DevResult(0x8007001E);
constexpr HRESULT DIERR_ACQUIRED = DevResult(0x800700AA);

// Number of key events a keyboard keeps between two reads.
constexpr std::size_t DI_KEYBOARD_BUFFER = 16;

class KeyBuffer;
struct _SDL_Joystick;

class DirectInputBase {
public:
    DirectInputBase();
    virtual ~DirectInputBase();
    DirectInputBase(const DirectInputBase&) = delete;
    DirectInputBase& operator=(const DirectInputBase&) = delete;

    // Opens the devices of the flags (DIDEVICE_...); a second Init starts
    // from nothing. Returns 0, or the failure of the first step that failed
    // (DIERR_NOJOYSTICK when a joystick is asked for and none is attached).
    HRESULT Init(DevWindow window, int flags);
    // Starts collecting: keyboard events from now on are kept for the next
    // read. 0, or 1 (S_FALSE) when already acquired.
    HRESULT Acquire();
    void Unacquire();

    // Empties the events, then reads the joystick and the keyboard (joystick
    // events come first). A non-zero result ends the read: DI_BUFFEROVERFLOW
    // after more than 16 key events, DIERR_NOTACQUIRED, DIERR_INPUTLOST; the
    // events read before it stay.
    HRESULT Poll();
    // The device host's input sequence as the last Poll began. The host
    // counts a key only once it is in the keyboard's buffer, so a read that
    // succeeded (or overflowed) took every key counted up to it.
    std::uint64_t PolledSequence() const { return m_polledSequence; }
    // How many key events the keyboard dropped, its buffer full, before the
    // last read could take them (the read that returned DI_BUFFEROVERFLOW);
    // 0 after a read that lost none.
    std::size_t LostKeyCount() const { return m_lostKeys; }
    // When the newest of those arrived (the keyboard drops its oldest first).
    std::chrono::steady_clock::time_point NewestLostKeyStamp() const { return m_newestLost; }
    // When flushKeyboard, reads (and so drops) the keyboard's waiting events;
    // then empties the events.
    void ClearEvents(bool flushKeyboard);
    int GetEventCount() const { return static_cast<int>(m_events.size()); }
    bool GetEvent(int i, INDATA* out) const;
    virtual bool AddEvent(const INDATA* data);

    // Blocks until a key or joystick event may be waiting, or the timeout
    // passes; true when something arrived. Lets the input thread sleep
    // between events instead of spinning.
    bool WaitForInput(std::chrono::milliseconds timeout);

    // The "VK_" name of a scan code, " " for any other code.
    const char* GetKeyName(std::uint16_t scanCode);
    void Release();
    // Text of a result; kept until the next call.
    const char* GetErrorText(HRESULT code);

    bool IsKeyboardOpen() const { return m_keyboardOpen; }
    bool IsJoystickOpen() const { return m_joystickOpen; }

protected:
    HRESULT ReadKeyboard();
    HRESULT ReadJoystick();

private:
    std::vector<INDATA> m_events;
    DevWindow m_window = 0;
    bool m_keyboardOpen = false;
    bool m_joystickOpen = false;
    bool m_buttonsOnly = false;
    bool m_keyboardAcquired = false;
    bool m_joystickAcquired = false;
    KeyBuffer* m_keyboard = nullptr;
    _SDL_Joystick* m_joystick = nullptr;
    std::int32_t m_joystickId = -1;
    std::string m_joystickGuid;
    int m_lastAxes[3] = {0, 0, 0};
    std::uint64_t m_inputSeen = 0;
    std::uint64_t m_polledSequence = 0;
    std::size_t m_lostKeys = 0;
    std::chrono::steady_clock::time_point m_newestLost;
    std::string m_errorText;
};
