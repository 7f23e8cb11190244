/*
 * Routes the suite's error reports either to a message box or to standard error, chosen by one
 * process-wide flag. Instances register themselves in a global slot guarded by one mutex;
 * GetInstance hands out the registered instance, or else a process-lifetime one with boxes
 * switched off. Reports build their text from an optional context, a system or library error text
 * and an optional detail, in that order. Messages can also be assembled piece by piece with
 * AppendFormatted and shown with ShowMessage.
 */
#include "LibErrorMessage.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "Folders.h"
#include "Numbers.h"
#include "Prompt.h"

namespace {

// Guards g_instance, g_own and g_messageBoxes; every access to them here takes this lock.
std::mutex g_lock;
// The registered instance: the most recently constructed one, or null once it is destroyed.
LibErrorMessage* g_instance = nullptr;
// The one GetInstance made: it lives until the process ends, so a pointer
// handed out never dangles.
LibErrorMessage* g_own = nullptr;
// Process-wide rather than per instance: constructing an instance, or a GetInstance fallback,
// overwrites it for every user.
bool g_messageBoxes = false;

// Messages for a developer (an instance made twice, or never).
void DebugOutput(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// The standard error stream; the number of characters written.
int WriteStderr(const std::string& text) {
    const std::size_t written = std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
    return static_cast<int>(written);
}

std::string Cut(std::string text) {
    if (text.size() > LibErrorMessage::MAX_TEXT) text.resize(LibErrorMessage::MAX_TEXT);
    return text;
}

// The low four bits of boxType pick the buttons; any unmatched value gives a single Ok button.
platform::PromptButtons ButtonsOf(unsigned boxType) {
    switch (boxType & 0x0Fu) {
        case LibErrorMessage::BOX_OKCANCEL:
            return platform::PromptButtons::OkCancel;
        case LibErrorMessage::BOX_YESNOCANCEL:
            return platform::PromptButtons::YesNoCancel;
        case LibErrorMessage::BOX_YESNO:
            return platform::PromptButtons::YesNo;
        default:
            return platform::PromptButtons::Ok;
    }
}

// Bits 4 to 7 pick the icon independently of the buttons; an unmatched value shows no icon.
platform::PromptIcon IconOf(unsigned boxType) {
    switch (boxType & 0xF0u) {
        case LibErrorMessage::BOX_ICONERROR:
            return platform::PromptIcon::Error;
        case LibErrorMessage::BOX_ICONQUESTION:
            return platform::PromptIcon::Question;
        case LibErrorMessage::BOX_ICONWARNING:
            return platform::PromptIcon::Warning;
        case LibErrorMessage::BOX_ICONINFORMATION:
            return platform::PromptIcon::Information;
        default:
            return platform::PromptIcon::None;
    }
}

}  // namespace

// A later instance replaces an earlier one, with a warning, and resets the box flag for everyone.
LibErrorMessage::LibErrorMessage(bool messageBoxes) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_instance) DebugOutput("Warning, instance LibErrorMessage re-created\n");
    g_instance = this;
    g_messageBoxes = messageBoxes;
}

// Unregisters only when this is the current instance, so destroying a replaced instance leaves the
// newer one in place.
LibErrorMessage::~LibErrorMessage() {
    std::lock_guard<std::mutex> lock(g_lock);
    if (g_instance == this) g_instance = nullptr;
}

// errno is saved before locking and printing, since either step may change it.
LibErrorMessage* LibErrorMessage::GetInstance() {
    const int lastError = errno;
    LibErrorMessage* instance = nullptr;
    bool made = false;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (!g_instance) {
            if (!g_own) g_own = new LibErrorMessage();
            g_instance = g_own;
            g_messageBoxes = false;
            made = true;
        }
        instance = g_instance;
    }
    // The warning is printed after the lock is released, keeping the stderr write outside the
    // critical section.
    if (made) DebugOutput("Warning : LibErrorMessage was not created\n");
    // The caller may be about to report this thread's last error.
    errno = lastError;
    return instance;
}

bool LibErrorMessage::GetMessageBoxes() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_messageBoxes;
}

void LibErrorMessage::SetMessageBoxes(bool messageBoxes) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_messageBoxes = messageBoxes;
}

// With boxes on, this returns the prompt's answer, and the caption falls back to "Error" when the
// program name is empty; otherwise it returns the number of characters written to stderr.
int LibErrorMessage::Show(const std::string& text, unsigned boxType) {
    if (GetMessageBoxes()) {
        std::string caption = platform::ProgramName();
        if (caption.empty()) caption = "Error";
        return platform::GetPrompt().Show(caption, text, ButtonsOf(boxType), IconOf(boxType));
    }
    return WriteStderr(text);
}

void LibErrorMessage::ShowFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const std::string text = platform::FormatV(MAX_TEXT, format, args);
    va_end(args);
    Show(text, BOX_OK);
}

void LibErrorMessage::ClearMessage() { m_message.clear(); }

// MAX_TEXT is passed for each piece; nothing here cuts the accumulated m_message.
void LibErrorMessage::AppendFormatted(const char* format, ...) {
    va_list args;
    va_start(args, format);
    m_message += platform::FormatV(MAX_TEXT, format, args);
    va_end(args);
}

// An empty message shows nothing and returns 0. The message is kept after showing, so ClearMessage
// must run before the next one is built.
int LibErrorMessage::ShowMessage(unsigned boxType) {
    if (m_message.empty()) return 0;
    return Show(m_message, boxType);
}

// A code of 0 means "take errno now"; StoreCode decides how the text is formed.
void LibErrorMessage::SetErrorCode(unsigned code) { StoreCode(code, errno); }

// Example: StoreCode(0, ENOENT) stores ENOENT as a system code and fetches strerror_r's text,
// while StoreCode(ERROR_OPEN_FAILED, x) ignores x and gives "The file cannot be opened.".
void LibErrorMessage::StoreCode(unsigned code, int lastError) {
    m_fromSystem = code == 0;
    m_errorCode = code == 0 ? static_cast<unsigned>(lastError) : code;
    FormatSystemText();
}

void LibErrorMessage::FormatSystemText() {
    // Falls through to the generic text in three cases: a system code of 0 (code 0 with errno 0
    // gives "Error 0 occurred (no further info)"), an empty strerror_r text, or a library code
    // missing from the switch.
    if (m_fromSystem && m_errorCode != 0) {
        char buffer[256];
        // The GNU strerror_r: the text may be the buffer or a static string.
        const char* text = strerror_r(static_cast<int>(m_errorCode), buffer, sizeof buffer);
        m_systemText = text ? text : "";
        if (!m_systemText.empty()) return;
    } else if (!m_fromSystem) {
        switch (m_errorCode) {
            case ERROR_NOT_ENOUGH_MEMORY:
                m_systemText = "Not enough memory.";
                return;
            case ERROR_INVALID_DATA:
                m_systemText = "The data is invalid.";
                return;
            case ERROR_OPEN_FAILED:
                m_systemText = "The file cannot be opened.";
                return;
            default:
                break;
        }
    }
    m_systemText = platform::FormatC("Error %i occurred (no further info)", static_cast<int>(m_errorCode));
}

// errno is read first, before anything can overwrite it. The text is context, a line break, the
// error text, a blank and the detail, with each optional part dropped when null, then cut to
// MAX_TEXT bytes.
int LibErrorMessage::ReportError(unsigned code, const char* context, const char* detail, unsigned boxType) {
    const int lastError = errno;
    std::string text;
    if (context) {
        text = context;
        text += '\n';
    }
    StoreCode(code, lastError);
    text += m_systemText;
    if (detail) {
        text += ' ';
        text += detail;
    }
    text = Cut(std::move(text));
    // A box needs both the global flag and a nonzero boxType; otherwise the text goes to stderr
    // and 0 is returned.
    if (GetMessageBoxes() && boxType != 0) return Show(text, boxType);
    WriteStderr(text);
    return 0;
}

// Passing code 0 makes ReportError take its error from errno.
int LibErrorMessage::ReportLastError(const char* context, const char* detail, unsigned boxType) {
    return ReportError(0, context, detail, boxType);
}
