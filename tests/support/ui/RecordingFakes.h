#pragma once
// Fakes of the platform's boxes and choosers for the interface tests: each
// installs itself for its lifetime, records every request and answers from a
// script (then with a default). Boxes are the shared recording prompt's.
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "ColorChooser.h"
#include "FileChooser.h"
#include "RecordingPrompt.h"

namespace uitest {

// Boxes: the shared recording prompt, which can also answer as a box on the
// GUI thread does, its own event loop running before the answer comes.
class RecordingPrompt final : public testsupport::RecordingPrompt {
public:
    using testsupport::RecordingPrompt::RecordingPrompt;

    void AnswerLikeABox(bool modal = true) { m_modal = modal; }

private:
    void BeforeAnswer() override {
        if (!m_modal) return;
        // What the program posted before the box is delivered while it is up.
        QEventLoop loop;
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
    }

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
