// Real key presses through an X server (Xvfb in the test run), typed with
// xdotool into a stimulus window: the path a subject's keyboard takes.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

#include "DirectInputBase.h"
#include "SdlHost.h"

namespace {

// Runs before the device host starts SDL: the real X driver, not the dummy.
// The window draws with SDL's software renderer into the X server's shared
// memory, and SDL does not probe GL to choose how: keys are what this test is
// about, and GL would load the display's GL driver, which SDL unloads again
// when its window goes, before the leak check at exit. What that driver keeps
// would then be reported from a module no longer mapped, where no suppression
// can name it.
const bool kX11 = [] {
    if (std::getenv("DISPLAY")) ::setenv("SDL_VIDEODRIVER", "x11", 1);
    ::setenv("SDL_RENDER_DRIVER", "software", 1);
    ::setenv("SDL_FRAMEBUFFER_ACCELERATION", "0", 1);
    ::setenv("SDL_AUDIODRIVER", "dummy", 0);
    return true;
}();

bool HaveXdotool() { return std::system("command -v xdotool >/dev/null 2>&1") == 0; }

bool Xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

std::vector<INDATA> Collect(DirectInputBase& input, std::size_t wanted) {
    std::vector<INDATA> events;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (events.size() < wanted && std::chrono::steady_clock::now() < deadline) {
        input.WaitForInput(std::chrono::milliseconds(100));
        EXPECT_EQ(input.Poll(), S_OK);
        INDATA data;
        for (int i = 0; input.GetEvent(i, &data); ++i) events.push_back(data);
    }
    return events;
}

class RealKeys : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no X server (DISPLAY is not set)";
        if (!HaveXdotool()) GTEST_SKIP() << "xdotool is not installed";
        SdlHost& host = SdlHost::Instance();
        ASSERT_TRUE(host.VideoReady()) << SDL_GetError();
        m_window = host.CreateWindow(0, 0, 320, 240);
        ASSERT_NE(m_window, 0u);
        host.Run([this] {
            SDL_Window* window = SDL_GetWindowFromID(m_window);
            SDL_RaiseWindow(window);
            SDL_SetWindowInputFocus(window);
        });
        // Keys go where the pointer is when no window manager runs.
        ASSERT_TRUE(Xdotool("mousemove 100 100"));
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        ASSERT_EQ(m_input.Init(m_window, DIDEVICE_KEYBOARD), S_OK);
        ASSERT_EQ(m_input.Acquire(), S_OK);
    }
    void TearDown() override {
        m_input.Release();
        if (m_window) SdlHost::Instance().DestroyWindow(m_window);
    }
    DirectInputBase m_input;
    DevWindow m_window = 0;
};

// One test for the whole X server: two would type into each other's window
// when the test run starts them side by side.
TEST_F(RealKeys, TypedAndHeldKeys) {
    auto before = std::chrono::steady_clock::now();
    // KP_Home is the keypad 7 key without NumLock, which xdotool would toggle.
    ASSERT_TRUE(Xdotool("key --delay 30 q KP_Home Shift_L comma 7"));
    std::vector<INDATA> events = Collect(m_input, 10);
    std::string seen;
    for (const INDATA& e : events) seen += std::string(e.name) + (e.state == 1 ? "+ " : "- ");
    ASSERT_EQ(events.size(), 10u) << seen;
    const char* names[] = {"CK_Q", "VK_NUMPAD7", "VK_LSHIFT", " ", "CK_7"};
    for (std::size_t i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(events[i].name, names[i / 2]);
        EXPECT_EQ(events[i].state, i % 2 == 0 ? 1 : 2);
        EXPECT_GE(events[i].stamp, before);
        // A local X server stamps its keys with this machine's clock: they
        // are timed by that stamp, not by when the host read them.
        EXPECT_TRUE(events[i].serverStamp);
        EXPECT_LE(events[i].stamp, std::chrono::steady_clock::now());
    }
    EXPECT_EQ(events[0].code, 0x10u);
    EXPECT_EQ(events[0].character, 'Q');

    // A key held past the autorepeat delay is one press and one release.
    ASSERT_TRUE(Xdotool("keydown a"));
    std::this_thread::sleep_for(std::chrono::milliseconds(800));  // past the autorepeat delay
    ASSERT_TRUE(Xdotool("keyup a"));
    events = Collect(m_input, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_STREQ(events[0].name, "CK_A");
    EXPECT_EQ(events[0].state, 1);
    EXPECT_STREQ(events[1].name, "CK_A");
    EXPECT_EQ(events[1].state, 2);
    EXPECT_GE(events[1].stamp - events[0].stamp, std::chrono::milliseconds(700));

    // A key pressed while the host is busy (as when it presents a page) is
    // read only after that; it keeps the instant the X server got it.
    std::chrono::steady_clock::time_point pressed, busyEnd;
    SdlHost::Instance().Run([&] {
        Xdotool("key b");  // returns once the X server has the key
        pressed = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        busyEnd = std::chrono::steady_clock::now();
    });
    events = Collect(m_input, 2);
    ASSERT_EQ(events.size(), 2u);
    EXPECT_STREQ(events[0].name, "CK_B");
    EXPECT_TRUE(events[0].serverStamp);
    // Within the millisecond the server stamped it in, well before the host
    // could read it.
    EXPECT_LE(events[0].stamp, pressed + std::chrono::milliseconds(1));
    EXPECT_LT(events[0].stamp, busyEnd);
}

}  // namespace
