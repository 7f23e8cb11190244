#pragma once
// Fakes of the platform's boxes and choosers for the interface tests: each
// installs itself for its lifetime, records every request and answers from a
// script (then with a default).
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "ColorChooser.h"
#include "FileChooser.h"
#include "Prompt.h"

namespace uitest {

struct BoxRecord {
    std::string caption;
    std::string text;
    platform::PromptButtons buttons;
    platform::PromptIcon icon;
};

// Boxes: answered from the script, then IDOK, IDNO for a yes/no question and
// IDCANCEL for a yes/no/cancel one.
class RecordingPrompt final : public platform::Prompt {
public:
    explicit RecordingPrompt(std::deque<int> answers = {}) : m_answers(std::move(answers)) {
        m_previous = platform::SetPrompt(this);
    }
    ~RecordingPrompt() override { platform::SetPrompt(m_previous); }
    RecordingPrompt(const RecordingPrompt&) = delete;
    RecordingPrompt& operator=(const RecordingPrompt&) = delete;

    int Show(const std::string& caption, const std::string& text, platform::PromptButtons buttons,
             platform::PromptIcon icon) override {
        if (m_modal) {
            // What the program posted before the box is delivered while it is up.
            QEventLoop loop;
            QTimer::singleShot(0, &loop, &QEventLoop::quit);
            loop.exec();
        }
        std::lock_guard lock(m_mutex);
        m_boxes.push_back({caption, text, buttons, icon});
        if (!m_answers.empty()) {
            const int answer = m_answers.front();
            m_answers.pop_front();
            return answer;
        }
        switch (buttons) {
            case platform::PromptButtons::YesNo:
                return platform::IDNO;
            case platform::PromptButtons::YesNoCancel:
                return platform::IDCANCEL;
            case platform::PromptButtons::OkCancel:
                return platform::IDCANCEL;
            case platform::PromptButtons::Ok:
                break;
        }
        return platform::IDOK;
    }
    void Answer(int answer) {
        std::lock_guard lock(m_mutex);
        m_answers.push_back(answer);
    }
    // Answers as a box on the GUI thread does: its own event loop runs before
    // the answer comes.
    void AnswerLikeABox(bool modal = true) { m_modal = modal; }
    std::vector<BoxRecord> Boxes() const {
        std::lock_guard lock(m_mutex);
        return m_boxes;
    }
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (const BoxRecord& box : Boxes()) texts.push_back(box.text);
        return texts;
    }
    void Clear() {
        std::lock_guard lock(m_mutex);
        m_boxes.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::deque<int> m_answers;
    std::vector<BoxRecord> m_boxes;
    platform::Prompt* m_previous = nullptr;
    std::atomic<bool> m_modal{false};
};

// File chooser: each scripted answer is the chosen paths, or nullopt for
// Cancel; an empty script cancels.
class RecordingFileChooser final : public FileChooser {
public:
    RecordingFileChooser() { m_previous = SetFileChooser(this); }
    ~RecordingFileChooser() override { SetFileChooser(m_previous); }
    RecordingFileChooser(const RecordingFileChooser&) = delete;
    RecordingFileChooser& operator=(const RecordingFileChooser&) = delete;

    bool Choose(const FileChooserRequest& request, std::vector<std::string>& paths) override {
        m_requests.push_back(request);
        paths.clear();
        if (m_answers.empty()) return false;
        std::optional<std::vector<std::string>> answer = m_answers.front();
        m_answers.pop_front();
        if (!answer) return false;
        paths = *answer;
        return true;
    }
    void Answer(const std::string& path) { m_answers.push_back(std::vector<std::string>{path}); }
    void AnswerMany(const std::vector<std::string>& paths) { m_answers.push_back(paths); }
    void AnswerCancel() { m_answers.push_back(std::nullopt); }
    const std::vector<FileChooserRequest>& Requests() const { return m_requests; }

private:
    std::deque<std::optional<std::vector<std::string>>> m_answers;
    std::vector<FileChooserRequest> m_requests;
    FileChooser* m_previous = nullptr;
};

// Colour chooser: scripted colours (0x00BBGGRR) or nullopt for Cancel.
class RecordingColorChooser final : public ColorChooser {
public:
    RecordingColorChooser() { m_previous = SetColorChooser(this); }
    ~RecordingColorChooser() override { SetColorChooser(m_previous); }
    RecordingColorChooser(const RecordingColorChooser&) = delete;
    RecordingColorChooser& operator=(const RecordingColorChooser&) = delete;

    bool Choose(std::uint32_t initial, std::uint32_t& chosen, QWidget*) override {
        m_initials.push_back(initial);
        if (m_answers.empty()) return false;
        const std::optional<std::uint32_t> answer = m_answers.front();
        m_answers.pop_front();
        if (!answer) return false;
        chosen = *answer;
        return true;
    }
    void Answer(std::uint32_t colour) { m_answers.push_back(colour); }
    void AnswerCancel() { m_answers.push_back(std::nullopt); }
    const std::vector<std::uint32_t>& Initials() const { return m_initials; }

private:
    std::deque<std::optional<std::uint32_t>> m_answers;
    std::vector<std::uint32_t> m_initials;
    ColorChooser* m_previous = nullptr;
};

}  // namespace uitest
