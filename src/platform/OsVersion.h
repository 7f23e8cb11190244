#pragma once
// The operating system's name and version as the configuration program shows it.
#include <string>

namespace platform {

// "<system> version <major>.<minor>" of the running kernel, for example
// "Linux version 6.1"; "" when the system cannot be asked.
std::string OsVersionText();
// The same text made from a system name and a kernel release as uname gives
// them ("Linux", "6.1.0-13-amd64"); "" when the release does not start with
// <major>.<minor>.
std::string OsVersionText(const std::string& system, const std::string& release);

}  // namespace platform
