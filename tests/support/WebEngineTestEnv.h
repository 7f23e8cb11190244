#pragma once
// Included by one file of each test program that shows web pages.
//
// The sanitizers of the test build are told what the web engine and the
// graphics driver it loads do (WebEngineLeakOptions.h), in these programs
// only.
//
// The engine shuts down with the application object, and its threads must not
// outlive it into the process's exit: the program's one application is made
// after the engine's process settings and destroyed after the last test.
#include <QApplication>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineView>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "HtmlBrowser.h"

#include "WebEngineLeakOptions.h"

namespace webtest {

// A picture of one pixel, as a Windows bitmap: what a page may or may not
// read back from a canvas.
inline std::string Bitmap(unsigned char red, unsigned char green, unsigned char blue) {
    std::string bytes;
    const auto u16 = [&](unsigned v) {
        bytes += static_cast<char>(v & 0xff);
        bytes += static_cast<char>((v >> 8) & 0xff);
    };
    const auto u32 = [&](unsigned v) {
        u16(v & 0xffff);
        u16(v >> 16);
    };
    bytes += "BM";
    u32(58), u16(0), u16(0), u32(54);
    u32(40), u32(1), u32(1), u16(1), u16(24), u32(0), u32(4), u32(2835), u32(2835), u32(0), u32(0);
    bytes += {static_cast<char>(blue), static_cast<char>(green), static_cast<char>(red), '\0'};
    return bytes;
}

inline std::unique_ptr<QApplication>& ApplicationSlot() {
    static std::unique_ptr<QApplication> app;
    return app;
}

class ApplicationEnvironment final : public ::testing::Environment {
public:
    void TearDown() override { ApplicationSlot().reset(); }
};

inline ::testing::Environment* const g_applicationEnvironment =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment);

// The program's application, made on first use.
inline QApplication* EnsureApplication() {
    if (!ApplicationSlot()) {
        ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
        HtmlBrowser::PrepareProcess();
        static int argc = 1;
        static char name[] = "web_test";
        static char* argv[] = {name, nullptr};
        ApplicationSlot() = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
    }
    return ApplicationSlot().get();
}

// Runs the GUI event loop until pred holds or the bound passes (a bound for a
// broken test, not a measure).
inline bool WaitFor(const std::function<bool()>& pred, int boundMs = 60000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(boundMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The page window's views as a subject finds them, from the outside: its
// web views are its direct children, stacked in the order of its children
// (the last is on top); the runner's is the one whose profile runs no page
// script; the page shown is the one under the window's middle.
inline std::vector<QWebEngineView*> Views(QWidget* browser) {
    const QList<QWebEngineView*> views = browser->findChildren<QWebEngineView*>(Qt::FindDirectChildrenOnly);
    return std::vector<QWebEngineView*>(views.begin(), views.end());
}

inline bool IsRunners(const QWebEngineView* view) {
    return !view->page()->profile()->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled);
}

inline QWebEnginePage* ShownPage(QWidget* browser) {
    QWidget* at = browser->childAt(browser->width() / 2, browser->height() / 2);
    while (at && !qobject_cast<QWebEngineView*>(at)) at = at->parentWidget();
    return at ? static_cast<QWebEngineView*>(at)->page() : nullptr;
}

inline QWebEnginePage* RunnerPage(QWidget* browser) {
    for (QWebEngineView* view : Views(browser))
        if (IsRunners(view)) return view->page();
    return nullptr;
}

inline bool RunnerShown(QWidget* browser) { return ShownPage(browser) == RunnerPage(browser); }

// The experiment's page under the one in front of the two (under the
// runner's too, when it is shown).
inline QWebEnginePage* CoveredPage(QWidget* browser) {
    QWebEngineView* covered = nullptr;
    for (QWebEngineView* view : Views(browser))
        if (!IsRunners(view) && !covered) covered = view;
    return covered ? covered->page() : nullptr;
}

}  // namespace webtest
