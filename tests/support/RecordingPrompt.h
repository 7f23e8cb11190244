#pragma once
// The tests' stand-in for the platform's boxes: installed as the process prompt
// for its lifetime, it records every box (caption, text, buttons, icon) and
// answers it without showing anything. A box with OK alone is answered OK; a
// box that offers a choice takes the next scripted answer, and once the script
// is spent the test's own rule (AnswerRestWith) or the answer that changes
// nothing: No to a yes/no question, Cancel where there is a Cancel button.
// Boxes may come from any thread.
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "Prompt.h"

namespace testsupport {

struct Box {
    std::string caption;
    std::string text;
    platform::PromptButtons buttons;
    platform::PromptIcon icon;
};

class RecordingPrompt : public platform::Prompt {
public:
    explicit RecordingPrompt(std::deque<int> answers = {}) : m_answers(std::move(answers)) {
        m_previous = platform::SetPrompt(this);
    }
    ~RecordingPrompt() override { platform::SetPrompt(m_previous); }
    RecordingPrompt(const RecordingPrompt&) = delete;
    RecordingPrompt& operator=(const RecordingPrompt&) = delete;

    int Show(const std::string& caption, const std::string& text, platform::PromptButtons buttons,
             platform::PromptIcon icon) override {
        BeforeAnswer();
        std::lock_guard lock(m_mutex);
        m_boxes.push_back({caption, text, buttons, icon});
        if (buttons == platform::PromptButtons::Ok) return platform::IDOK;
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        if (m_rest) return m_rest(m_boxes.back());
        return buttons == platform::PromptButtons::YesNoCancel || buttons == platform::PromptButtons::OkCancel
                   ? platform::IDCANCEL
                   : platform::IDNO;
    }

    // The next box that offers a choice gets this answer (after those scripted
    // before it).
    void Answer(int answer) {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(answer);
    }
    // Replaces the answers still to come.
    void Script(std::deque<int> answers) {
        std::lock_guard lock(m_mutex);
        m_answers = std::move(answers);
    }
    // Every box that offers a choice once the script is spent.
    void AnswerRestWith(int answer) {
        AnswerRestWith([answer](const Box&) { return answer; });
    }
    void AnswerRestWith(std::function<int(const Box&)> rule) {
        std::lock_guard lock(m_mutex);
        m_rest = std::move(rule);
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
    std::size_t Count() const {
        std::lock_guard lock(m_mutex);
        return m_boxes.size();
    }
    // Forgets the boxes recorded so far (the script stays).
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_boxes.clear();
    }

protected:
    // Runs before each box is recorded and answered, without the lock held:
    // a fake that must behave as a real box (an event loop of its own) does it
    // here.
    virtual void BeforeAnswer() {}

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::function<int(const Box&)> m_rest;
    std::vector<Box> m_boxes;
    platform::Prompt* m_previous = nullptr;
};

}  // namespace testsupport
