#pragma once
// Stand-ins for what a run asks of the desktop, for the tests that run a
// runner in their own process: each installs itself for its lifetime and
// records every request. Boxes go to the shared recording prompt; programs are
// "started" with exit status 0.
#include <mutex>
#include <string>
#include <vector>

#include "Process.h"
#include "RecordingPrompt.h"

namespace testsupport {

// The programs the suite would start (the text viewer on the log).
class RecordingLauncher {
public:
    RecordingLauncher() {
        platform::SetLauncherForTests([this](const std::vector<std::string>& argv, bool, int* code) {
            std::lock_guard lock(m_mutex);
            m_started.push_back(argv);
            if (code) *code = 0;
            return true;
        });
    }
    ~RecordingLauncher() { platform::SetLauncherForTests({}); }
    RecordingLauncher(const RecordingLauncher&) = delete;
    RecordingLauncher& operator=(const RecordingLauncher&) = delete;

    std::vector<std::vector<std::string>> Started() const {
        std::lock_guard lock(m_mutex);
        return m_started;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::vector<std::string>> m_started;
};

}  // namespace testsupport
