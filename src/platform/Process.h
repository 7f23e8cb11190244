#pragma once
// Starting other programs: always from an argument vector, never through a
// shell, so a path or name from a file cannot change the command.
#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace platform {

// Starts argv[0] (searched in PATH when it holds no '/') with the arguments,
// detached in its own session; true when the program was started. On failure
// errno tells why (ENOENT for a program that cannot be found).
bool StartProgram(const std::vector<std::string>& argv);
// Starts the program and waits for it to end; true when it ran, the exit status
// goes to exitCode when not null.
bool RunProgramAndWait(const std::vector<std::string>& argv, int* exitCode = nullptr);
// Called when a viewer or opener has ended, with its exit status (-1 when a
// signal ended it). A status other than 0 says that it found no program to
// show the file with (no browser, no desktop) or that this program failed.
// Called on a thread of the opener's own: only thread-safe means (the prompt).
using OpenEnded = std::function<void(int status)>;
// Shows a text file: $ZANDREL_TEXT_VIEWER when set, else xdg-open, with the path
// as one argument. False when the viewer cannot be started; ended, when given,
// learns how a viewer that started ended.
bool ShowTextFile(const std::string& path, OpenEnded ended = {});
// Opens a page or folder with the desktop's default program (xdg-open), as
// ShowTextFile. The opener may stay until the browser it started ends, so
// nothing here waits for it.
bool OpenWithShell(const std::string& path, OpenEnded ended = {});

// Shows a file (ShowTextFile or OpenWithShell) so that a failure is told,
// once, through tell: at once when the program cannot start; when it ends
// with a failure status within patience, on the caller's thread, which waits
// that long at most for its end (a worker that ends soon after, and would
// take a later box with it); later than that, or with a patience of 0 (the
// interface's thread, which never waits), on the opener's own thread. False
// when the program could not start.
enum class Shower { TextViewer, Desktop };
bool ShowOrTell(Shower shower, const std::string& path, std::function<void()> tell,
                std::chrono::milliseconds patience = std::chrono::milliseconds(0));

// Tests replace the launcher to record the argument vectors instead of starting
// anything. `wait` tells whether the caller waits for the end. The hook returns
// the success to report; for a viewer or opener, the status set through
// exitCode (which then starts at 0) is the one it ended with. An empty function restores the real launcher.
using Launcher = std::function<bool(const std::vector<std::string>& argv, bool wait, int* exitCode)>;
Launcher SetLauncherForTests(Launcher launcher);

}  // namespace platform
