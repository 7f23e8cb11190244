// The desktop the runners' window tests stand on: a server of its own whose
// window manager is there before the test begins, and a probe that reads what
// the manager says.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "Desktop.h"

namespace {

using testsupport::Desktop;
using testsupport::DesktopProbe;

TEST(Desktop, TheWindowManagerHasTakenTheScreenWhenItIsReady) {
    if (!Desktop::Available()) GTEST_SKIP() << "needs Xvfb and openbox";
    Desktop desktop;
    ASSERT_TRUE(desktop.Ready()) << desktop.Problem();
    // Managed windows: a window mapped now is listed in the stacking order
    // and gets a frame, which only a running manager does.
    Display* display = XOpenDisplay(desktop.Display().c_str());
    ASSERT_NE(display, nullptr);
    DesktopProbe probe(desktop.Display());
    ASSERT_TRUE(probe.Valid());
    const Window window = XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, 200, 100, 0, 0, 0xFF0000);
    XStoreName(display, window, "probe window");
    XMapWindow(display, window);
    XFlush(display);
    EXPECT_TRUE(probe.WaitFor([&] {
        const auto stacking = probe.Stacking();
        return std::find(stacking.begin(), stacking.end(), window) != stacking.end();
    })) << probe.Describe();
    EXPECT_EQ(probe.NameOf(window), "probe window");
    XCloseDisplay(display);
}

// Two desktops at once never share a display: tests run side by side.
TEST(Desktop, DesktopsStartedTogetherHaveTheirOwnDisplays) {
    if (!Desktop::Available(false)) GTEST_SKIP() << "needs Xvfb";
    Desktop first("640x480x24", false), second("640x480x24", false);
    ASSERT_TRUE(first.Ready()) << first.Problem();
    ASSERT_TRUE(second.Ready()) << second.Problem();
    EXPECT_NE(first.Display(), second.Display());
}

// A server killed under its clients is gone at once: what the display tests
// of the runners build on.
TEST(Desktop, AKilledServerRefusesNewConnections) {
    if (!Desktop::Available()) GTEST_SKIP() << "needs Xvfb and openbox";
    Desktop desktop("640x480x24");
    ASSERT_TRUE(desktop.Ready()) << desktop.Problem();
    const std::string name = desktop.Display();
    desktop.KillServer();
    Display* display = XOpenDisplay(name.c_str());
    EXPECT_EQ(display, nullptr);
    if (display) XCloseDisplay(display);
}

}  // namespace
