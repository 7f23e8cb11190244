#pragma once
// Qt's own messages in a program of the suite: its warnings and notes, those
// of its platform plugins and of the web engine's set-up. Qt writes them on
// the standard error, where nobody of a lab looks and where a normal run must
// write nothing; here they go into the program's log instead. Until a log
// takes them they are held, in their order; a program that ends without a
// log gives the warnings among them to the standard error then, and drops its
// notes. A fatal message stays Qt's: it is printed and the program ends.
#include <QString>
#include <QtGlobal>
#include <functional>
#include <string>

namespace qtmessages {

// Writes one line of the log (any thread, the line is not a format).
using LogWriter = std::function<void(const std::string& line)>;

// Takes Qt's messages from now on (once per process; again does nothing).
void Install();
// From now on messages go to write, the ones held first; an empty writer
// holds them again (the log is going).
void SendTo(LogWriter write);
// The end of a program: what is still held and is a warning or worse goes to
// the standard error, each line after the program's name; the rest is
// dropped.
void EndOfProgram(const std::string& programName);

// The line a message makes: its kind, its category when it has one, its text
// ("Qt warning (qt.qpa.xcb): ...").
std::string LineOf(QtMsgType type, const char* category, const QString& text);

// While it lives (around the making of the Qt application), a fatal message
// of Qt (its platform cannot start: "no Qt platform plugin could be
// initialized") ends the program with status 1 and the one line given on the
// standard error, as when no display can be opened, instead of Qt's abort.
class PlatformStart {
public:
    explicit PlatformStart(std::string line);
    ~PlatformStart();
    PlatformStart(const PlatformStart&) = delete;
    PlatformStart& operator=(const PlatformStart&) = delete;
};

// Holds Qt's messages for the life of a program's main(): installs on
// construction, EndOfProgram on destruction.
class ProgramScope {
public:
    explicit ProgramScope(std::string programName) : m_name(std::move(programName)) { Install(); }
    ~ProgramScope() { EndOfProgram(m_name); }
    ProgramScope(const ProgramScope&) = delete;
    ProgramScope& operator=(const ProgramScope&) = delete;

private:
    std::string m_name;
};

}  // namespace qtmessages
