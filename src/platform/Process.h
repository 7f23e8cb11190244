#pragma once
// Starting other programs: always from an argument vector, never through a
// shell, so a path or name from a file cannot change the command.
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
// Shows a text file: $ZANDREL_TEXT_VIEWER when set, else xdg-open, with the path
// as one argument.
bool ShowTextFile(const std::string& path);
// Opens a page or folder with the desktop's default program (xdg-open).
bool OpenWithShell(const std::string& path);

// Tests replace the launcher to record the argument vectors instead of starting
// anything. `wait` tells whether the caller waits for the end. The hook returns
// the success to report. An empty function restores the real launcher.
using Launcher = std::function<bool(const std::vector<std::string>& argv, bool wait, int* exitCode)>;
Launcher SetLauncherForTests(Launcher launcher);

}  // namespace platform
