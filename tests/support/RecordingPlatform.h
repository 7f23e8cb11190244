#pragma once
// Stand-ins for what a run asks of the desktop, for the tests that run a
// runner in their own process: each installs itself for its lifetime and
// records every request. Boxes are answered with their default button (No for
// a yes/no question, else OK), programs are "started" with exit status 0.
#include <mutex>
#include <string>
#include <vector>

#include "Process.h"
#include "Prompt.h"

namespace testsupport {

struct Box {
    std::string caption;
    std::string text;
    platform::PromptButtons buttons;
    platform::PromptIcon icon;
};

class RecordingPrompt final : public platform::Prompt {
public:
    RecordingPrompt() { m_previous = platform::SetPrompt(this); }
    ~RecordingPrompt() override { platform::SetPrompt(m_previous); }
    RecordingPrompt(const RecordingPrompt&) = delete;
    RecordingPrompt& operator=(const RecordingPrompt&) = delete;

    int Show(const std::string& caption, const std::string& text, platform::PromptButtons buttons,
             platform::PromptIcon icon) override {
        std::lock_guard lock(m_mutex);
        m_boxes.push_back({caption, text, buttons, icon});
        return buttons == platform::PromptButtons::YesNo ? platform::IDNO : platform::IDOK;
    }
    std::vector<Box> Boxes() const {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const Box& box : Boxes()) texts.push_back(box.text);
        return texts;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<Box> m_boxes;
    platform::Prompt* m_previous = nullptr;
};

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
