// The status bar's lock indicators: fed by a fake keyboard, then by the real
// keyboard extension of an X server of the test's own (Xvfb) with Caps Lock
// pressed through XTest (xdotool).
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QLabel>
#include <QStatusBar>
#include <QTest>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "CMainFrame.h"
#include "FrameTestEnv.h"
#include "LockIndicators.h"
#include "TestSupport.h"
#include "UiHarness.h"

namespace {

class FakeLocks final : public KeyboardLockSource {
public:
    LockState state;
    int reads = 0;
    LockState Read() override {
        ++reads;
        return state;
    }
    void Set(LockState s) {
        state = s;
        emit changed();
    }
};

LockState Lit(const CMainFrame& frame) {
    auto lit = [&](int id) {
        auto* pane = uitest::Control<QLabel>(&frame, id);
        return pane && pane->isEnabled();
    };
    return {lit(LockIndicators::ID_INDICATOR_CAPS), lit(LockIndicators::ID_INDICATOR_NUM),
            lit(LockIndicators::ID_INDICATOR_SCRL)};
}

TEST(LockIndicators, ThePanesFollowTheMessagePaneInOrderAndLightWithTheirLock) {
    frametest::Sandbox();
    CMainFrame frame("LockIndicatorsTest", QStringLiteral("Test"));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    // Offscreen nothing can be read: all unlit.
    EXPECT_EQ(Lit(frame), LockState{});

    int left = -1;
    for (auto [id, text] :
         {std::pair{LockIndicators::ID_INDICATOR_CAPS, "MAJ"}, std::pair{LockIndicators::ID_INDICATOR_NUM, "NUM"},
          std::pair{LockIndicators::ID_INDICATOR_SCRL, "DÉFIL"}}) {
        auto* pane = uitest::Control<QLabel>(&frame, id);
        ASSERT_NE(pane, nullptr) << id;
        EXPECT_EQ(pane->text(), QString::fromUtf8(text));
        EXPECT_TRUE(pane->isVisible());
        EXPECT_EQ(pane->parentWidget(), frame.statusBar());
        const int x = pane->mapTo(frame.statusBar(), QPoint(0, 0)).x();
        EXPECT_GT(x, left) << id;
        left = x;
    }
    // The message pane keeps the room before them.
    frame.statusBar()->showMessage(QStringLiteral("ready"));
    EXPECT_GT(uitest::Control<QLabel>(&frame, LockIndicators::ID_INDICATOR_CAPS)->x(), frame.statusBar()->width() / 2);

    auto* locks = frame.findChild<LockIndicators*>();
    ASSERT_NE(locks, nullptr);
    auto owned = std::make_unique<FakeLocks>();
    FakeLocks* fake = owned.get();
    fake->state = {false, true, false};
    locks->SetSource(std::move(owned));
    // Read when given, before any change.
    EXPECT_EQ(Lit(frame), (LockState{false, true, false}));
    const LockState steps[] = {{true, true, false}, {true, false, true}, {false, false, false}, {true, true, true}};
    for (const LockState& s : steps) {
        fake->Set(s);
        EXPECT_EQ(Lit(frame), s);
        EXPECT_EQ(locks->Shown(), s);
    }
}

bool Installed(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The real keyboard: the test program starts itself again on a server of its
// own, since Caps Lock is the whole server's and other tests type on theirs.
TEST(LockIndicators, CapsLockPressedOnARealServerLightsAndUnlightsItsPane) {
    if (const char* inside = std::getenv("ZANDREL_LOCKS_OWN_DISPLAY"); !inside) {
        if (!Installed("xvfb-run") || !Installed("xdotool")) GTEST_SKIP() << "xvfb-run or xdotool is not installed";
        const std::string command =
            "env -u DISPLAY ZANDREL_LOCKS_OWN_DISPLAY=1 QT_QPA_PLATFORM=xcb bash '" +
            (testsupport::FixturesDir().parent_path().parent_path() / "scripts" / "own-xvfb.sh").string() +
            "' 640x480x24 /proc/" + std::to_string(::getpid()) + "/exe --gtest_filter='LockIndicators.CapsLock*' 2>&1";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return;
    }
    frametest::Sandbox();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    CMainFrame frame("LockIndicatorsTest", QStringLiteral("Test"));
    frame.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&frame));
    const bool before = Lit(frame).caps;
    ASSERT_EQ(std::system("xdotool key Caps_Lock"), 0);
    EXPECT_TRUE(uitest::WaitFor([&] { return Lit(frame).caps != before; }));
    ASSERT_EQ(std::system("xdotool key Caps_Lock"), 0);
    EXPECT_TRUE(uitest::WaitFor([&] { return Lit(frame).caps == before; }));
}

}  // namespace
