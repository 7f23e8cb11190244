#include "LogExperiment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "FileReplace.h"
#include "FileWrite.h"
#include "Folders.h"
#include "Numbers.h"
#include "LibResourceString.h"
#include "Process.h"
#include "Prompt.h"

namespace {

std::atomic<LogExperiment*> g_instance{nullptr};
std::mutex g_instanceMutex;
std::mutex g_folderMutex;
std::string g_folderOverride;

// Characters of a line copied to the diagnostic trace.
constexpr size_t kTraceLength = 510;

// How long a worker waits for the viewer's verdict: a desktop's opener hands
// the file on and ends at once, or finds no viewer within a second; a viewer
// still running after this shows the log.
constexpr std::chrono::milliseconds kViewerPatience{5000};

// The diagnostic trace of a program: standard error, only when asked for, so
// a verbose run does not flood the terminal of a lab program.
void Trace(const std::string& text) {
    static const bool enabled = std::getenv("ZANDREL_TRACE") != nullptr;
    if (enabled) std::fprintf(stderr, "%s", text.c_str());
}

std::string Text(LibResourceString* strings, const char* key) {
    if (strings == nullptr) strings = LibResourceString::GetInstance();
    return strings->GetString(key);
}

// A save that could not replace its file whole (its folder refuses new
// files) is said in the log of the program, where it has one.
void ReportSave(const char* line) {
    LogExperiment* log = g_instance.load();
    if (log != nullptr && log->IsCreated())
        log->Write("%s", line);
    else
        std::fprintf(stderr, "%s\n", line);
}

int ShowBox(const char* caption, const std::string& text, platform::PromptButtons buttons, platform::PromptIcon icon) {
    return platform::GetPrompt().Show(caption ? caption : "", text, buttons, icon);
}

}  // namespace

LogExperiment::LogExperiment() { g_instance.store(this); }

LogExperiment::~LogExperiment() {
    std::string path;
    bool created = false;
    bool verbose = true;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CloseFile();
        path = m_path;
        created = m_created;
        verbose = m_verbose;
    }
    // The process's log ends before the process does: a line reached after
    // (a Qt message as the application goes, a device's late report) still
    // goes to its file, and nothing is said on the standard error.
    if (g_instance.load() == this) {
        LogExperiment* heir = Heir();
        heir->Continue(path, created, verbose);
        g_instance.store(heir);
    }
}

LogExperiment* LogExperiment::Heir() {
    // Made once, never destroyed: it outlives every owner of a log.
    static LogExperiment* const heir = new LogExperiment();
    return heir;
}

void LogExperiment::Continue(const std::string& path, bool created, bool verbose) {
    std::lock_guard<std::mutex> lock(m_mutex);
    CloseFile();
    m_strings = nullptr;
    m_path = path;
    m_created = created;
    m_verbose = verbose;
    m_firstError.clear();
}

void LogExperiment::CloseFile() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

bool LogExperiment::OpenFile() {
    if (m_fd >= 0) {
        // Removed since it was opened (the user cleared the temp folder): the
        // lines would go to a file nobody can read. One fstat, no lookup.
        struct stat st;
        if (::fstat(m_fd, &st) == 0 && st.st_nlink > 0) return true;
        CloseFile();
    }
    if (m_path.empty()) return false;
    m_fd = ::open(m_path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    return m_fd >= 0;
}

LogExperiment* LogExperiment::GetInstance() {
    LogExperiment* log = g_instance.load();
    if (log != nullptr) return log;
    std::lock_guard<std::mutex> lock(g_instanceMutex);
    log = g_instance.load();
    if (log == nullptr) {
        // No log was ever made: the program asks for one it never created.
        std::fprintf(stderr, "Warning : LogExperiment was not created\n");
        // One log without a path for the whole process: a log constructed
        // later and gone again hands its file to it.
        log = Heir();
        g_instance.store(log);
    }
    return log;
}

void LogExperiment::SetFolderOverride(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_folderMutex);
    g_folderOverride = folder;
    if (!g_folderOverride.empty() && g_folderOverride.back() != '/') g_folderOverride += '/';
}

bool LogExperiment::Create(const char* fileName, bool createFile) {
    LibResourceString* strings = LibResourceString::GetInstance();

    std::string folder;
    {
        std::lock_guard<std::mutex> lock(g_folderMutex);
        folder = g_folderOverride;
    }
    if (folder.empty()) folder = platform::TempFolder();

    // Only the name and extension count: the log always lies in the folder.
    std::string name = fileName ? fileName : "";
    size_t cut = name.find_last_of("/\\");
    if (cut != std::string::npos) name.erase(0, cut + 1);

    std::string path;
    if (!folder.empty() && !name.empty()) path = folder + name;

    {
        std::lock_guard<std::mutex> lock(m_mutex);
        CloseFile();
        m_strings = strings;
        m_path = path;
        m_created = false;
        m_firstError.clear();
    }
    if (!createFile) return false;

    bool created = false;
    if (!path.empty()) {
        // Never follow a link: whoever could plant one would have us truncate
        // the file it points to.
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd >= 0) {
            // An older log keeps its mode through the truncation: the log
            // names subjects, so it is for the user alone.
            bool privateMode = ::fchmod(fd, 0600) == 0;
            created = ::close(fd) == 0 && privateMode;
        }
    }
    if (!created) {
        std::string caption = strings->GetString("IDS_SYSTEM_ERROR");
        ShowError(caption.c_str(), "%s Log '%s'", strings->GetString("IDS_CANNOT_CREATE_FILE").c_str(),
                  path.empty() ? name.c_str() : path.c_str());
        return false;
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_created = true;
    }
    platform::SetSaveReport(&ReportSave);
    return true;
}

void LogExperiment::SetVerbose(bool verbose) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_verbose = verbose;
}

bool LogExperiment::IsVerbose() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_verbose;
}

std::string LogExperiment::GetPath() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

bool LogExperiment::IsCreated() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_created;
}

void LogExperiment::Write(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = platform::FormatV(LogExperiment::MAX_MESSAGE, format, args);
    va_end(args);

    bool error = !message.empty() && message[0] == '!';
    std::string line = error ? message : "\t" + message;
    // A message of several lines breaks them as the log does.
    for (size_t at = line.find('\n'); at != std::string::npos; at = line.find('\n', at + 2)) {
        if (at > 0 && line[at - 1] == '\r') {
            --at;
            continue;
        }
        line.insert(at, 1, '\r');
    }
    line += "\r\n";

    {
        // One write of the whole line, under the lock: lines of several
        // threads never mix and keep their order. The file stays open: a run
        // of many trials writes thousands of lines before its first screen.
        std::lock_guard<std::mutex> lock(m_mutex);
        if (error && m_firstError.empty()) m_firstError = message;
        if ((error || m_verbose) && OpenFile()) platform::WriteAll(m_fd, line);
    }
    Trace(line.substr(0, kTraceLength));
}

void LogExperiment::WriteLast(const std::string& message) {
    const std::string line = message + "\r\n";
    // Never given back: whatever another thread writes after this waits
    // until the process has gone.
    m_mutex.lock();
    if (m_firstError.empty()) m_firstError = message;
    if (OpenFile()) platform::WriteAll(m_fd, line);
}

int LogExperiment::ShowError(const char* caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = platform::FormatV(LogExperiment::MAX_MESSAGE, format, args);
    va_end(args);
    return ShowBox(caption, message, platform::PromptButtons::Ok, platform::PromptIcon::Error);
}

int LogExperiment::AskYesNo(const char* caption, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = platform::FormatV(LogExperiment::MAX_MESSAGE, format, args);
    va_end(args);
    return ShowBox(caption, message, platform::PromptButtons::YesNo, platform::PromptIcon::Question);
}

bool LogExperiment::ShowLog(bool waitForViewer) {
    std::string path;
    LibResourceString* strings;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        path = m_path;
        strings = m_strings;
    }
    // Without a viewer the user still finds the log by hand. The box is
    // about the log, whatever ended the run (an Escape is no error).
    const std::string caption = Text(strings, "IDS_LOG_FILE");
    const std::string failure = Text(strings, "IDS_CANNOT_SHOW_LOG") + "\n" + path;
    return platform::ShowOrTell(
        platform::Shower::TextViewer, path, [caption, failure] { ShowError(caption.c_str(), "%s", failure.c_str()); },
        waitForViewer ? kViewerPatience : std::chrono::milliseconds(0));
}

void LogExperiment::ForgetErrors() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_firstError.clear();
}

std::string LogExperiment::GetFirstError() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_firstError;
}
