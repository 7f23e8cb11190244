// The runners' boxes on a desktop with a window manager (openbox), as a lab's
// PC has one: whatever the box and whoever asks for it, it is stacked above
// the window the subject looks at, takes the keys, and gives them back to that
// window when it closes. The subject's window is either another toolkit's
// (the main runner's SDL stimulus window) or a Qt window that stays above
// (the web runner's page window).
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "Desktop.h"
#include "Prompt.h"
#include "QtPrompt.h"
#include "SubjectWindow.h"

namespace {

using testsupport::Desktop;
using testsupport::DesktopProbe;
using testsupport::ScreenRect;

Desktop* g_desktop = nullptr;
QApplication* g_app = nullptr;

class BoxesOverTheSubject : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!Desktop::Available() || std::system("command -v xdotool >/dev/null 2>&1") != 0) return;
        g_desktop = new Desktop("1024x768x24");
        if (!g_desktop->Ready()) return;
        // Qt on the desktop's X server, not the tests' offscreen platform.
        ::setenv("DISPLAY", g_desktop->Display().c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "xcb", 1);
        static int argc = 1;
        static char name[] = "BoxesOverTheSubject";
        static char* argv[] = {name, nullptr};
        g_app = new QApplication(argc, argv);
    }
    static void TearDownTestSuite() {
        delete g_app;
        g_app = nullptr;
        delete g_desktop;
        g_desktop = nullptr;
    }
    void SetUp() override {
        if (!g_desktop) GTEST_SKIP() << "needs Xvfb, openbox and xdotool";
        ASSERT_TRUE(g_desktop->Ready()) << g_desktop->Problem();
    }
};

// Runs Qt's events until the condition holds; false after the timeout.
bool SpinUntil(const std::function<bool()>& condition, std::chrono::seconds timeout = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

int Index(const std::vector<unsigned long>& stacking, unsigned long window) {
    const auto at = std::find(stacking.begin(), stacking.end(), window);
    return at == stacking.end() ? -1 : static_cast<int>(at - stacking.begin());
}

// What a look of its own connection found while the box was up.
struct Seen {
    bool shown = false;
    bool above = false;
    bool focused = false;
    bool keysBack = false;
    long shownMs = -1;  // from the request to the box mapped
    std::string stacking;
};

// Watches from a thread of its own (the box may hold the GUI thread in its
// own event loop): finds the box by its caption, checks where it is stacked
// and who has the keys, answers it with Return, then sees where the keys go.
void Watch(const std::string& display, unsigned long subject, const std::string& caption,
           std::chrono::steady_clock::time_point asked, Seen* seen) {
    DesktopProbe probe(display);
    unsigned long box = 0;
    seen->shown = probe.WaitFor([&] {
        for (unsigned long window : probe.Stacking())
            if (probe.NameOf(window) == caption && probe.Mapped(window)) box = window;
        return box != 0;
    });
    if (!seen->shown) {
        seen->stacking = probe.Describe();
        return;
    }
    seen->shownMs = static_cast<long>(
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count());
    seen->above = probe.WaitFor(
        [&] {
            const auto stacking = probe.Stacking();
            return Index(stacking, box) > Index(stacking, subject) && Index(stacking, subject) >= 0;
        },
        std::chrono::seconds(5));
    seen->focused = probe.WaitFor([&] { return probe.Active() == box; }, std::chrono::seconds(5));
    seen->stacking = probe.Describe();
    // Return answers the box that has the keys, as the subject would.
    probe.Activate(box);
    probe.WaitFor([&] { return probe.Active() == box; }, std::chrono::seconds(5));
    probe.Key("Return");
    seen->keysBack = probe.WaitFor([&] { return probe.Active() == subject; }, std::chrono::seconds(10));
    if (!seen->keysBack) seen->stacking += "\nafter the box:\n" + probe.Describe();
}

struct Case {
    const char* name;
    bool pageWindow;  // else another toolkit's window, as the stimulus window
    bool fromWorker;  // else asked on the GUI thread
    platform::PromptButtons buttons;
    platform::PromptIcon icon;
};

TEST_F(BoxesOverTheSubject, EveryBoxIsAboveTheSubjectsWindowWithTheKeysAndGivesThemBack) {
    using B = platform::PromptButtons;
    using I = platform::PromptIcon;
    const Case cases[] = {
        {"stimulus-gui-ok-error", false, false, B::Ok, I::Error},
        {"stimulus-worker-yesno", false, true, B::YesNo, I::Question},
        {"stimulus-worker-okcancel", false, true, B::OkCancel, I::Warning},
        {"page-gui-yesnocancel", true, false, B::YesNoCancel, I::Question},
        {"page-worker-ok-information", true, true, B::Ok, I::Information},
        {"page-worker-yesno-default-no", true, true, B::YesNoDefaultNo, I::Warning},
    };
    QtPrompt prompt;
    DesktopProbe probe(g_desktop->Display());
    ASSERT_TRUE(probe.Valid());
    std::ostringstream times;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The subject's window, over the screen but the strip, with the keys.
        const ScreenRect rect{0, 0, 1024, 658};
        std::unique_ptr<QWidget> page;
        unsigned long subject = 0;
        if (c.pageWindow) {
            page = std::make_unique<QWidget>(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
            page->setGeometry(rect.x, rect.y, rect.width, rect.height);
            page->show();
            subject = static_cast<unsigned long>(page->winId());
        } else {
            subject = probe.MakeWindow(rect, "stimulus", 0x336699);
        }
        platform::SetSubjectWindow(subject, c.pageWindow);
        ASSERT_TRUE(SpinUntil([&] {
            const auto stacking = probe.Stacking();
            return std::find(stacking.begin(), stacking.end(), subject) != stacking.end();
        })) << probe.Describe();
        probe.Activate(subject);
        ASSERT_TRUE(SpinUntil([&] { return probe.Active() == subject; })) << probe.Describe();

        Seen seen;
        const auto asked = std::chrono::steady_clock::now();
        std::thread watcher(Watch, g_desktop->Display(), subject, std::string(c.name), asked, &seen);
        int answer = 0;
        if (c.fromWorker) {
            std::atomic<bool> answered{false};
            std::thread worker([&] {
                answer = prompt.Show(c.name, "A box of the run.", c.buttons, c.icon);
                answered = true;
            });
            EXPECT_TRUE(SpinUntil([&] { return answered.load(); }, std::chrono::seconds(40)));
            if (!answered) prompt.AnswerAllPending();
            worker.join();
        } else {
            answer = prompt.Show(c.name, "A box of the run.", c.buttons, c.icon);
        }
        watcher.join();
        // Return took the box's default (the harmless one where it is asked).
        EXPECT_NE(answer, 0);
        if (c.buttons == B::YesNoDefaultNo) {
            EXPECT_EQ(answer, platform::IDNO);
        }
        EXPECT_TRUE(seen.shown) << seen.stacking;
        EXPECT_TRUE(seen.above) << seen.stacking;
        EXPECT_TRUE(seen.focused) << seen.stacking;
        EXPECT_TRUE(seen.keysBack) << seen.stacking;
        times << c.name << " " << seen.shownMs << " ms; ";

        platform::ClearSubjectWindow(subject);
        page.reset();
    }
    // On screen within 100 ms on an idle machine; printed, not judged: a
    // busy machine can delay it.
    std::printf("box on screen after: %s\n", times.str().c_str());
}

}  // namespace
