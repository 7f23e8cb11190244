#pragma once
// Helpers of the configuration tests: a prompt with scripted answers and a
// private settings store, program folder and log folder for each test.
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "Folders.h"
#include "LibRegistry.h"
#include "Prompt.h"
#include "TestSupport.h"

namespace configtest {

struct Box {
    std::string caption;
    std::string text;
    platform::PromptButtons buttons;
    platform::PromptIcon icon;
};

// Records every box and answers from a script (IDOK, or IDNO for questions,
// once the script is used up). Installed for its lifetime.
class ScriptedPrompt : public platform::Prompt {
public:
    explicit ScriptedPrompt(std::deque<int> answers = {}) : m_answers(std::move(answers)) {
        m_previous = platform::SetPrompt(this);
    }
    ~ScriptedPrompt() override { platform::SetPrompt(m_previous); }

    int Show(const std::string& caption, const std::string& text, platform::PromptButtons buttons,
             platform::PromptIcon icon) override {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_boxes.push_back({caption, text, buttons, icon});
        if (!m_answers.empty()) {
            int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        return buttons == platform::PromptButtons::YesNo ? platform::IDNO : platform::IDOK;
    }

    std::vector<Box> Boxes() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_boxes;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const Box& box : Boxes()) texts.push_back(box.text);
        return texts;
    }

private:
    std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<Box> m_boxes;
    platform::Prompt* m_previous = nullptr;
};

// A user and machine settings store and a program folder of the test's own;
// the package key is the suite's.
class Sandbox {
public:
    Sandbox() {
        ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", m_dir.file("machine.ini").c_str(), 1);
        std::filesystem::create_directories(m_dir.path() / "programs");
        platform::SetProgramFolderForTests(ProgramFolder());
        m_registry = new LibRegistry("ZandrelPackage", "ORVIKdev");
    }
    ~Sandbox() {
        delete m_registry;
        platform::SetProgramFolderForTests(std::string());
    }

    std::string ProgramFolder() const { return m_dir.file("programs") + "/"; }
    std::string UserHive() const { return m_dir.file("config") + "/ORVIKdev/registry.ini"; }
    const testsupport::TempDir& Dir() const { return m_dir; }
    std::string File(const std::string& name) const { return m_dir.file(name); }

private:
    testsupport::TempDir m_dir;
    LibRegistry* m_registry = nullptr;
};

}  // namespace configtest
