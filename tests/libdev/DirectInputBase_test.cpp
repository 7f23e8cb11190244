/*
 * Tests DirectInputBase by pushing made-up SDL key events and driving virtual joysticks, then
 * checking what Poll collected. Each reading follows the order Init, Acquire, Poll, then GetEvent
 * or GetEventCount, and every Poll replaces the list the previous one left. Keys pushed while the
 * device is not acquired are dropped. An overflow keeps only the newest DI_KEYBOARD_BUFFER keys
 * and is reported by one Poll only. The last test checks the SdlHost key listener, which hears
 * keys with no acquired keyboard.
 */
#include "DirectInputBase.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "SdlHost.h"
#include "SdlTestEnv.h"

namespace {

// Scancode and keycode are set separately, so a test can pair a physical key with a different
// keycode. A non-zero repeat marks an autorepeat event. A failed ASSERT here returns from this
// helper only, and the calling test goes on.
void PushKey(SDL_Scancode scancode, SDL_Keycode keycode, bool pressed, int repeat = 0) {
    SdlHost::Instance();  // SDL is up before any event
    SDL_Event event{};
    event.type = pressed ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = pressed ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = static_cast<Uint8>(repeat);
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = keycode;
    ASSERT_GE(SDL_PushEvent(&event), 0) << SDL_GetError();
}

// Reads events from index 0 until GetEvent returns false, then checks that this count matches
// GetEventCount, so every use also checks that the two accessors agree.
std::vector<INDATA> Events(const DirectInputBase& input) {
    std::vector<INDATA> out;
    INDATA data;
    for (int i = 0; input.GetEvent(i, &data); ++i) out.push_back(data);
    EXPECT_EQ(static_cast<int>(out.size()), input.GetEventCount());
    return out;
}

// A virtual pad attached for one test, with a handle that sets its buttons.
class VirtualPad {
public:
    // If attaching fails, m_index stays -1 and m_joystick stays null, and ok() reports that. The
    // pad is a game controller with the given axes and buttons and no hats.
    explicit VirtualPad(int buttons, int axes = 3) {
        SdlHost::Instance().Run([&] {
            m_index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, axes, buttons, 0);
            if (m_index >= 0) m_joystick = SDL_JoystickOpen(m_index);
        });
    }
    // Closes before detaching, and undoes only the steps that succeeded in the constructor.
    ~VirtualPad() {
        SdlHost::Instance().Run([&] {
            if (m_joystick) SDL_JoystickClose(m_joystick);
            if (m_index >= 0) SDL_JoystickDetachVirtual(m_index);
        });
    }
    bool ok() const { return m_joystick != nullptr; }
    // Only the pad's state changes here; DirectInputBase sees it at its next Poll.
    void SetButton(int index, bool down) {
        SdlHost::Instance().Run([&] { SDL_JoystickSetVirtualButton(m_joystick, index, down ? 1 : 0); });
    }
    void SetAxis(int index, Sint16 value) {
        SdlHost::Instance().Run([&] { SDL_JoystickSetVirtualAxis(m_joystick, index, value); });
    }

private:
    int m_index = -1;
    SDL_Joystick* m_joystick = nullptr;
};

// Six pushes give five events because the autorepeat one is dropped. A press has state 1 and a
// release state 2. Each stamp must lie between before and after and must not go backwards. time is
// the stamp in milliseconds since the clock's epoch, cut to 32 bits.
TEST(DirectInputBase, KeyPressAndReleaseAreStampedAndNamed) {
    DirectInputBase input;
    ASSERT_EQ(input.Init(0, DIDEVICE_KEYBOARD), S_OK);
    ASSERT_EQ(input.Acquire(), S_OK);
    // A second Acquire on an acquired device returns S_FALSE, not an error.
    EXPECT_EQ(input.Acquire(), S_FALSE);

    auto before = std::chrono::steady_clock::now();
    PushKey(SDL_SCANCODE_Q, 'a', true);     // the A of an AZERTY keyboard
    PushKey(SDL_SCANCODE_Q, 'a', true, 1);  // autorepeat: not a press
    PushKey(SDL_SCANCODE_Q, 'a', false);
    PushKey(SDL_SCANCODE_KP_7, SDLK_KP_7, true);
    PushKey(SDL_SCANCODE_7, 0xE8, true);
    PushKey(SDL_SCANCODE_COMMA, ',', true);
    auto after = std::chrono::steady_clock::now();

    ASSERT_EQ(input.Poll(), S_OK);
    std::vector<INDATA> events = Events(input);
    ASSERT_EQ(events.size(), 5u);
    const struct {
        std::uint32_t code;
        const char* name;
        char character;
        int state;
    } expected[] = {{0x10, "CK_A", 'A', 1},
                    {0x10, "CK_A", 'A', 2},
                    {0x47, "VK_NUMPAD7", 0, 1},
                    {0x08, "CK_7", '7', 1},
                    {0x33, " ", 0, 1}};
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].code, expected[i].code);
        EXPECT_STREQ(events[i].name, expected[i].name);
        EXPECT_EQ(events[i].character, expected[i].character);
        EXPECT_EQ(events[i].state, expected[i].state);
        EXPECT_GE(events[i].stamp, before);
        EXPECT_LE(events[i].stamp, after);
        auto tick = std::chrono::duration_cast<std::chrono::milliseconds>(events[i].stamp.time_since_epoch());
        EXPECT_EQ(events[i].time, static_cast<std::uint32_t>(tick.count()));
        if (i) {
            EXPECT_GE(events[i].stamp, events[i - 1].stamp);
        }
    }
    // Indices past the end and negative indices both return false.
    INDATA out{};
    EXPECT_FALSE(input.GetEvent(input.GetEventCount(), &out));
    EXPECT_FALSE(input.GetEvent(-1, &out));

    // A new poll starts from an empty list.
    ASSERT_EQ(input.Poll(), S_OK);
    EXPECT_EQ(input.GetEventCount(), 0);
}

// The press pushed before Acquire makes Poll fail with DIERR_NOTACQUIRED, and it is not delivered
// after Acquire either. The release pushed after Unacquire is dropped the same way.
TEST(DirectInputBase, KeysBeforeAcquireOrAfterUnacquireAreNotKept) {
    DirectInputBase input;
    ASSERT_EQ(input.Init(0, DIDEVICE_KEYBOARD), S_OK);
    PushKey(SDL_SCANCODE_A, 'a', true);
    EXPECT_EQ(input.Poll(), DIERR_NOTACQUIRED);
    ASSERT_EQ(input.Acquire(), S_OK);
    ASSERT_EQ(input.Poll(), S_OK);
    EXPECT_EQ(input.GetEventCount(), 0);
    input.Unacquire();
    PushKey(SDL_SCANCODE_A, 'a', false);
    ASSERT_EQ(input.Acquire(), S_OK);
    ASSERT_EQ(input.Poll(), S_OK);
    EXPECT_EQ(input.GetEventCount(), 0);
}

// The read says how many keys were lost, and only the read: a subject who
// presses keys faster than the buffer holds puts nothing on the terminal
// (the input thread writes the count into the run's log).
TEST(DirectInputBase, OverflowKeepsTheNewestSixteenAndReportsIt) {
    // Twenty transitions into a buffer of DI_KEYBOARD_BUFFER: the four oldest (F1 and F2, each
    // pressed and released) are lost. The list then runs from the F3 press to the F10 release.
    DirectInputBase input;
    ASSERT_EQ(input.Init(0, DIDEVICE_KEYBOARD), S_OK);
    ASSERT_EQ(input.Acquire(), S_OK);
    // 20 transitions: F1..F10 pressed and released.
    for (int i = 0; i < 10; ++i) {
        PushKey(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), SDLK_F1 + i, true);
        PushKey(static_cast<SDL_Scancode>(SDL_SCANCODE_F1 + i), SDLK_F1 + i, false);
    }
    // stderr is captured to prove that the overflow prints nothing.
    testing::internal::CaptureStderr();
    EXPECT_EQ(input.Poll(), DI_BUFFEROVERFLOW);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(input.LostKeyCount(), 20 - DI_KEYBOARD_BUFFER);
    std::vector<INDATA> events = Events(input);
    ASSERT_EQ(events.size(), DI_KEYBOARD_BUFFER);
    EXPECT_STREQ(events.front().name, "VK_F3");
    EXPECT_EQ(events.front().state, 1);
    EXPECT_STREQ(events.back().name, "VK_F10");
    EXPECT_EQ(events.back().state, 2);
    // The overflow is reported once.
    EXPECT_EQ(input.Poll(), S_OK);
    // The lost count belongs to one Poll: the next Poll resets it to zero and returns S_OK.
    EXPECT_EQ(input.LostKeyCount(), 0u);
}

TEST(DirectInputBase, ClearEventsFlushesWaitingKeys) {
    DirectInputBase input;
    ASSERT_EQ(input.Init(0, DIDEVICE_KEYBOARD), S_OK);
    ASSERT_EQ(input.Acquire(), S_OK);
    PushKey(SDL_SCANCODE_SPACE, ' ', true);
    // With false, only the current list is cleared and the key stays waiting at the device, so the
    // next Poll still delivers it.
    input.ClearEvents(false);
    ASSERT_EQ(input.Poll(), S_OK);
    EXPECT_EQ(input.GetEventCount(), 1);  // kept by the device
    PushKey(SDL_SCANCODE_SPACE, ' ', false);
    // With true, waiting keys are discarded as well, so the following Poll finds nothing.
    input.ClearEvents(true);
    EXPECT_EQ(input.GetEventCount(), 0);
    ASSERT_EQ(input.Poll(), S_OK);
    EXPECT_EQ(input.GetEventCount(), 0);
}

// The 20 ms sleep makes WaitForInput block before the key arrives. The 10 s bound keeps a broken
// wake-up from hanging the suite.
TEST(DirectInputBase, WaitForInputWakesOnAKeyFromAnotherThread) {
    DirectInputBase input;
    ASSERT_EQ(input.Init(0, DIDEVICE_KEYBOARD), S_OK);
    ASSERT_EQ(input.Acquire(), S_OK);
    ASSERT_EQ(input.Poll(), S_OK);
    std::thread subject([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PushKey(SDL_SCANCODE_RETURN, SDLK_RETURN, true);
    });
    EXPECT_TRUE(input.WaitForInput(std::chrono::seconds(10)));
    subject.join();
    ASSERT_EQ(input.Poll(), S_OK);
    ASSERT_EQ(input.GetEventCount(), 1);
    INDATA data{};
    ASSERT_TRUE(input.GetEvent(0, &data));
    EXPECT_STREQ(data.name, "VK_ENTER");
    // The key was taken by the last Poll, so a short wait now finds nothing and returns false.
    EXPECT_FALSE(input.WaitForInput(std::chrono::milliseconds(1)));
}

TEST(DirectInputBase, NoJoystickAttached) {
    DirectInputBase input;
    // Asking for joystick buttons with no pad attached makes Init fail. Pads from other tests are
    // detached when their VirtualPad is destroyed.
    EXPECT_EQ(input.Init(0, DIDEVICE_KEYBOARD | DIDEVICE_JOYSTICK_BUTTONS), DIERR_NOJOYSTICK);
    EXPECT_FALSE(input.IsJoystickOpen());
    EXPECT_STREQ(input.GetErrorText(DIERR_NOJOYSTICK), "No Joystick connected.");
}

// A held button is reported at every Poll, not only when it changes, and before the keys of that
// reading. Button index 11 is named BK_12, and code and time are 0 for buttons.
TEST(DirectInputBase, HeldButtonIsReportedAtEveryReadingBeforeTheKeys) {
    VirtualPad pad(32);
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    DirectInputBase input;
    ASSERT_EQ(input.Init(0, DIDEVICE_KEYBOARD | DIDEVICE_JOYSTICK_BUTTONS), S_OK);
    ASSERT_EQ(input.Acquire(), S_OK);
    pad.SetButton(11, true);
    for (int reading = 0; reading < 3; ++reading) {
        SCOPED_TRACE(reading);
        if (reading == 2) PushKey(SDL_SCANCODE_B, 'b', true);
        ASSERT_EQ(input.Poll(), S_OK);
        std::vector<INDATA> events = Events(input);
        ASSERT_EQ(events.size(), reading == 2 ? 2u : 1u);
        EXPECT_STREQ(events[0].name, "BK_12");
        EXPECT_EQ(events[0].state, 1);
        EXPECT_EQ(events[0].code, 0u);
        EXPECT_EQ(events[0].time, 0u);
        if (reading == 2) {
            EXPECT_STREQ(events[1].name, "CK_B");
        }
    }
    pad.SetButton(11, false);
    pad.SetButton(0, true);
    // Indices 0 and 31 come out as BK_01 and BK_32, in index order, after button 11 is released.
    pad.SetButton(31, true);
    ASSERT_EQ(input.Poll(), S_OK);
    std::vector<INDATA> events = Events(input);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_STREQ(events[0].name, "BK_01");
    EXPECT_STREQ(events[1].name, "BK_32");
    // Axes are not reported in the buttons-only mode.
    pad.SetAxis(0, 32767);
    ASSERT_EQ(input.Poll(), S_OK);
    // The count stays 2 because buttons 0 and 31 are still held; the axis change adds nothing.
    EXPECT_EQ(input.GetEventCount(), 2);
}

TEST(DirectInputBase, AJoystickPulledOutEndsTheReading) {
    DirectInputBase input;
    {
        VirtualPad pad(8);
        ASSERT_TRUE(pad.ok()) << SDL_GetError();
        ASSERT_EQ(input.Init(0, DIDEVICE_KEYBOARD | DIDEVICE_JOYSTICK_BUTTONS), S_OK);
        ASSERT_EQ(input.Acquire(), S_OK);
        pad.SetButton(2, true);
        ASSERT_EQ(input.Poll(), S_OK);
        EXPECT_EQ(input.GetEventCount(), 1);
    }
    PushKey(SDL_SCANCODE_A, 'a', true);
    // Losing the joystick fails the whole reading: even the pending key is not delivered.
    EXPECT_EQ(input.Poll(), DIERR_INPUTLOST);
    EXPECT_EQ(input.GetEventCount(), 0);
    EXPECT_STRNE(input.GetErrorText(DIERR_INPUTLOST), DEV_UNKNOWN_ERROR_TEXT);
}

TEST(DirectInputBase, AxesModeReportsChangedAxes) {
    VirtualPad pad(4);
    ASSERT_TRUE(pad.ok()) << SDL_GetError();
    DirectInputBase input;
    ASSERT_EQ(input.Init(0, DIDEVICE_JOYSTICK_AXES), S_OK);
    ASSERT_EQ(input.Acquire(), S_OK);
    ASSERT_EQ(input.Poll(), S_OK);
    // A Poll with no axis change gives no event, so the first reading after Acquire is empty.
    EXPECT_EQ(input.GetEventCount(), 0);
    pad.SetAxis(1, 16384);
    ASSERT_EQ(input.Poll(), S_OK);
    std::vector<INDATA> events = Events(input);
    ASSERT_EQ(events.size(), 1u);
    // The moved axis 1 gives one event with state 0.
    EXPECT_STREQ(events[0].name, "BY_-128");
    EXPECT_EQ(events[0].state, 0);
    ASSERT_EQ(input.Poll(), S_OK);  // unchanged: nothing
    EXPECT_EQ(input.GetEventCount(), 0);
}

TEST(DirectInputBase, ErrorTexts) {
    DirectInputBase input;
    EXPECT_STREQ(input.GetErrorText(DIERR_NOEVENTNOTIFICATION), "Cannot create event notification.");
    std::string notAcquired = input.GetErrorText(DIERR_NOTACQUIRED);
    EXPECT_NE(notAcquired, DEV_UNKNOWN_ERROR_TEXT);
    // An unknown code never repeats the text of an earlier one.
    EXPECT_STREQ(input.GetErrorText(DevResult(0x80001234)), "An undetermined error occurred.");
    // S_OK has a text of its own and does not fall into the unknown case.
    EXPECT_STRNE(input.GetErrorText(S_OK), "An undetermined error occurred.");
}

TEST(DirectInputBase, ReleaseClosesEverythingAndInitStartsAgain) {
    DirectInputBase input;
    ASSERT_EQ(input.Init(0, DIDEVICE_KEYBOARD), S_OK);
    ASSERT_EQ(input.Acquire(), S_OK);
    input.Release();
    EXPECT_FALSE(input.IsKeyboardOpen());
    PushKey(SDL_SCANCODE_A, 'a', true);
    // After Release, Poll returns S_OK with an empty list, not DIERR_NOTACQUIRED.
    EXPECT_EQ(input.Poll(), S_OK);  // nothing open: nothing read
    EXPECT_EQ(input.GetEventCount(), 0);
    // Release leaves the object reusable: Init and Acquire succeed again.
    ASSERT_EQ(input.Init(0, DIDEVICE_KEYBOARD), S_OK);
    EXPECT_EQ(input.Acquire(), S_OK);
}

}  // namespace

namespace {

TEST(SdlHost, KeyListenerSeesKeysWithoutAnAcquiredKeyboard) {
    std::vector<RawKeyEvent> heard;
    std::mutex lock;
    // The lock guards heard between the listener's calls and the checks below.
    SdlHost::Instance().SetKeyListener([&](const RawKeyEvent& key) {
        std::lock_guard<std::mutex> guard(lock);
        heard.push_back(key);
    });
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true, 1);
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, false);
    // Removing the listener means the next press is not heard. Along with the dropped autorepeat,
    // this leaves exactly two entries.
    SdlHost::Instance().SetKeyListener(nullptr);
    PushKey(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE, true);
    std::lock_guard<std::mutex> guard(lock);
    ASSERT_EQ(heard.size(), 2u);
    EXPECT_EQ(heard[0].sdlScancode, SDL_SCANCODE_ESCAPE);
    EXPECT_TRUE(heard[0].pressed);
    EXPECT_FALSE(heard[1].pressed);
    // Looks up the key by its SDL scancode, then names it by its table scan code, which must give
    // VK_ESCAPE.
    EXPECT_STREQ(KeyNameTable::GetKeyName(KeyNameTable::FindBySdl(heard[0].sdlScancode)->scanCode), "VK_ESCAPE");
}

}  // namespace
