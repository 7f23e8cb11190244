// The display check's kept connection tells that its X server went, on any
// thread and within a bound, so that a runner ending at a library's exit()
// can tell a display that went from a library that gave up with the display
// still there: an X server that ends closes its clients one after another.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "Desktop.h"
#include "DisplayCheck.h"

TEST(HeldDisplay, ABoundedWaitGivesUpWhileTheServerIsThereAndSeesItGo) {
    if (!testsupport::Desktop::Available(false)) GTEST_SKIP() << "no Xvfb here";
    testsupport::Desktop desktop("640x480x24", false);
    ASSERT_TRUE(desktop.Ready()) << desktop.Problem();
    ::setenv("DISPLAY", desktop.Display().c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    ASSERT_FALSE(displaycheck::Problem().has_value());

    EXPECT_FALSE(displaycheck::HeldConnectionLost());
    EXPECT_FALSE(displaycheck::WaitForHeldConnectionLoss(std::chrono::milliseconds(50)));

    std::thread killer([&] { desktop.KillServer(); });
    // Far beyond what a kill takes, even on a busy machine: the wait ends
    // when the connection closes, not at this bound.
    EXPECT_TRUE(displaycheck::WaitForHeldConnectionLoss(std::chrono::seconds(60)));
    killer.join();
    EXPECT_TRUE(displaycheck::HeldConnectionLost());
}
