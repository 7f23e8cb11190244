/*
 * Keeps the installed prompt in an atomic pointer, so any thread can read or swap it. While none
 * is installed, GetPrompt returns a prompt that prints to standard error and answers at once.
 */
#include "Prompt.h"

#include <atomic>
#include <cstdio>

namespace platform {
namespace {

class StderrPrompt final : public Prompt {
public:
    // Never waits for input: each question form answers IDNO, OkCancel answers IDCANCEL, Ok
    // answers IDOK, and the icon is ignored.
    int Show(const std::string& caption, const std::string& text, PromptButtons buttons, PromptIcon) override {
        std::fprintf(stderr, "[%s] %s\n", caption.c_str(), text.c_str());
        switch (buttons) {
            case PromptButtons::YesNo:
            case PromptButtons::YesNoCancel:
            case PromptButtons::YesNoDefaultNo:
                return IDNO;
            case PromptButtons::OkCancel:
                return IDCANCEL;
            case PromptButtons::Ok:
                break;
        }
        return IDOK;
    }
};

StderrPrompt g_default;
std::atomic<Prompt*> g_current{nullptr};

}  // namespace

Prompt& GetPrompt() {
    Prompt* p = g_current.load();
    return p ? *p : g_default;
}

Prompt* SetPrompt(Prompt* prompt) { return g_current.exchange(prompt); }

}  // namespace platform
