#pragma once
// The process-wide error reporter of the signal classes: turns an error code
// into a text, composes a message around it, and shows it either in a box
// (through platform::Prompt) or on the standard error stream.
//
// The codes keep the meaning the signal classes have always given them, whatever
// the same numbers mean as errno values on Linux: 8 "Not enough memory.",
// 13 "The data is invalid.", 110 "The file cannot be opened."; 0 stands for the
// calling thread's last system error (errno) in the system's own words; any
// other code reads "Error %i occurred (no further info)".
//
// One instance at a time, reached through GetInstance, which creates one (boxes
// off) on first use from any thread. Every formatted text is cut at 511
// characters.
#include <cstdarg>
#include <string>

class LibErrorMessage {
public:
    // Box types: buttons in the low four bits, the icon in the next four.
    static constexpr unsigned BOX_OK = 0x00;
    static constexpr unsigned BOX_OKCANCEL = 0x01;
    static constexpr unsigned BOX_YESNOCANCEL = 0x03;
    static constexpr unsigned BOX_YESNO = 0x04;
    static constexpr unsigned BOX_ICONERROR = 0x10;
    static constexpr unsigned BOX_ICONQUESTION = 0x20;
    static constexpr unsigned BOX_ICONWARNING = 0x30;
    static constexpr unsigned BOX_ICONINFORMATION = 0x40;

    // The codes the signal classes report.
    static constexpr unsigned ERROR_NOT_ENOUGH_MEMORY = 8;
    static constexpr unsigned ERROR_INVALID_DATA = 13;
    static constexpr unsigned ERROR_OPEN_FAILED = 110;

    static constexpr std::size_t MAX_TEXT = 511;

    // Becomes the instance; messageBoxes sets the process-wide switch (true:
    // boxes, false: standard error stream). An earlier instance is only
    // replaced, never destroyed: whoever made it still owns it.
    explicit LibErrorMessage(bool messageBoxes);
    ~LibErrorMessage();
    LibErrorMessage(const LibErrorMessage&) = delete;
    LibErrorMessage& operator=(const LibErrorMessage&) = delete;

    // The instance; created with boxes off when there is none. Safe from any
    // thread.
    static LibErrorMessage* GetInstance();
    static bool GetMessageBoxes();
    static void SetMessageBoxes(bool messageBoxes);

    // Shows a formatted text as it stands: an OK box, or the standard error
    // stream.
    void ShowFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void ClearMessage();
    void AppendFormatted(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Shows the accumulated message: the box's answer, or the number of
    // characters written to the standard error stream; 0 for an empty message.
    int ShowMessage(unsigned boxType);

    // Stores the code (0: the calling thread's errno) and its text.
    void SetErrorCode(unsigned code);
    void FormatSystemText();
    // Context, "\n", the code's text, " ", detail (a null context or detail
    // leaves its part out). A box of that type when boxes are on and boxType is
    // not 0 (its answer is returned); otherwise the standard error stream and 0.
    int ReportError(unsigned code, const char* context, const char* detail, unsigned boxType);
    int ReportLastError(const char* context, const char* detail, unsigned boxType);

    unsigned GetErrorCode() const { return m_errorCode; }
    const std::string& GetSystemText() const { return m_systemText; }

private:
    // The instance GetInstance makes; it registers nothing itself.
    LibErrorMessage() = default;
    void StoreCode(unsigned code, int lastError);
    int Show(const std::string& text, unsigned boxType);

    unsigned m_errorCode = 0;
    bool m_fromSystem = false;
    std::string m_systemText;
    std::string m_message;
};
