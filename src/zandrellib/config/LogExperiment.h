#pragma once
// The run log of the suite: a text file in the user's private temp folder into
// which the script model and the engines write one line per event, shown in a
// text viewer after a failure. Also carries the error box and the yes/no
// question of those layers (through platform::GetPrompt(), any thread).
//
// A line whose message starts with "!" is an error and is always written;
// other lines are written after a tab and only while the log is verbose.
// Lines end with CR LF. Lines written by several threads at once are all kept,
// whole, in the order of writing.
#include <mutex>
#include <string>

class LibResourceString;

class LogExperiment {
public:
    // Registers the object as the process-wide log (the last one wins).
    LogExperiment();
    virtual ~LogExperiment();

    // The process-wide log; one is made (without a path) when none was ever
    // made, with a warning on the standard error. After the instance's end,
    // a log that goes on writing to its file, silently.
    static LogExperiment* GetInstance();

    // The log path becomes the temp folder joined with the name and extension
    // of fileName (a folder in fileName is ignored). With createFile the file
    // is created empty (an older log is emptied) and true is returned; a
    // failure shows an error box and returns false. Without createFile the file
    // is not touched and the result is false.
    bool Create(const char* fileName, bool createFile);
    void SetVerbose(bool verbose);
    bool IsVerbose() const;

    // Appends one line (message cut to 2,046 characters) with one write to
    // the file, nothing kept back in the process: a killed run loses no line
    // written before. The file stays open from line to line; one removed
    // meanwhile is opened again by path. Lost silently when the file does
    // not exist.
    void Write(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // The process's last line, for a program that ends at once (any thread):
    // written as an error line whatever the detail, then the log's lock is
    // kept, so that no line of another thread begins after it or is cut by
    // the end. The process must end right after; Write would wait for ever.
    void WriteLast(const std::string& message);

    // Error box (error icon); returns the answer.
    static int ShowError(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));
    // Yes/No question (question icon); returns platform::IDYES or IDNO.
    static int AskYesNo(const char* caption, const char* format, ...) __attribute__((format(printf, 2, 3)));

    // Opens the log in the text viewer; false (after an error box) when the
    // viewer cannot be started. A viewer that starts and then fails (no
    // program to show text with) gets the same box when it ends: a caller
    // on a worker thread that ends soon after gives waitForViewer, and then
    // waits a few seconds at most for the viewer's verdict.
    bool ShowLog(bool waitForViewer = false);

    std::string GetPath() const;
    // The first error line written since Create or ForgetErrors, as its
    // message stands ("" when none): the reason a box can name.
    std::string GetFirstError() const;
    void ForgetErrors();
    bool IsCreated() const;

    // The folder Create() puts the log in; "" (the default) means the user's
    // private temp folder. Lets tests point the log at a folder of their own.
    static void SetFolderOverride(const std::string& folder);

    // Maximum length of one message.
    static constexpr int MAX_MESSAGE = 2046;

private:
    // The log that takes over from the process's log at its end.
    static LogExperiment* Heir();
    // Goes on where an ended log stopped: its file, flags and detail.
    void Continue(const std::string& path, bool created, bool verbose);
    // Under m_mutex.
    void CloseFile();
    bool OpenFile();

    mutable std::mutex m_mutex;
    LibResourceString* m_strings = nullptr;
    std::string m_path;
    // The log file, open for appending while lines are written to it; -1
    // when not open.
    int m_fd = -1;
    bool m_created = false;
    bool m_verbose = true;
    std::string m_firstError;
};
