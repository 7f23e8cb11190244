#pragma once
// Message boxes and questions, reachable from any thread. The core asks through
// this interface; the Qt programs install an implementation that shows the box
// on the GUI thread while the asking thread waits, and tests install a fake with
// scripted answers.
#include <string>

namespace platform {

// Answers, with the values the suite has always used.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// YesNoDefaultNo: Yes and No with No the default, focused button, for a
// question whose Yes loses something (Return or the Space bar answers No).
// The other forms leave the default to the box.
enum class PromptButtons { Ok, YesNo, OkCancel, YesNoCancel, YesNoDefaultNo };
enum class PromptIcon { None, Error, Warning, Question, Information };

class Prompt {
public:
    virtual ~Prompt() = default;
    // Shows a modal box and returns the answer (IDOK, IDYES, ...). Text is shown
    // as it stands; it is never a format.
    virtual int Show(const std::string& caption, const std::string& text, PromptButtons buttons, PromptIcon icon) = 0;
};

// The process-wide prompt. Before one is installed, boxes are written to the
// standard error stream and answered with their default (IDOK, or IDNO for a
// question), so a core library used without a window never blocks.
Prompt& GetPrompt();
// Installs a prompt (nullptr restores the default); returns the previous one.
Prompt* SetPrompt(Prompt* prompt);

}  // namespace platform
