#pragma once
// What every shell test program shares: one offscreen QApplication, a private
// set of folders (settings, runtime, temp, a program folder holding a small
// language file) set up before anything reads them, event-loop waits, and the
// recording prompt and launcher.
#include <QApplication>
#include <QThread>
#include <chrono>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

#include "FontLibraryLeaks.h"
#include "Folders.h"
#include "Process.h"
#include "Prompt.h"
#include "RecordingPlatform.h"
#include "TestSupport.h"

namespace shelltest {

struct Environment {
    testsupport::TempDir root;
    std::string programFolder;  // holds PackageString.FRA
    std::string emptyFolder;    // holds no language file
    std::string scripts;        // for test scripts
    std::unique_ptr<QApplication> app;
};

inline Environment& Env() {
    static Environment* env = [] {
        auto* e = new Environment();
        testsupport::RemoveAtExit(e->root.path());
        const auto& r = e->root.path();
        for (const char* sub : {"config", "run", "tmp", "prog", "empty", "scripts"})
            std::filesystem::create_directories(r / sub);
        ::chmod((r / "run").c_str(), 0700);
        ::setenv("XDG_CONFIG_HOME", (r / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (r / "run").c_str(), 1);
        ::setenv("TMPDIR", (r / "tmp").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", (r / "config" / "machine.ini").c_str(), 1);
        ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
        e->programFolder = (r / "prog").string() + "/";
        e->emptyFolder = (r / "empty").string() + "/";
        e->scripts = (r / "scripts").string() + "/";
        std::filesystem::copy_file(testsupport::FixturesDir() / "shell" / "PackageString.FRA",
                                   r / "prog" / "PackageString.FRA");
        static int argc = 1;
        static char name[] = "shell_test";
        static char* argv[] = {name, nullptr};
        e->app = std::make_unique<QApplication>(argc, argv);
        QApplication::setQuitOnLastWindowClosed(false);
        return e;
    }();
    return *env;
}

// Runs the GUI event loop until pred holds or the time is over.
inline bool WaitFor(const std::function<bool()>& pred, int timeoutMs = 8000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QCoreApplication::sendPostedEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Runs the event loop for a while (to show that something does NOT happen).
inline void Spin(int ms) {
    WaitFor([] { return false; }, ms);
}

// Boxes and started programs, recorded (shared with the other runner tests).
using testsupport::Box;
using testsupport::RecordingLauncher;
using testsupport::RecordingPrompt;

}  // namespace shelltest
