#pragma once
// The sentence every program's box puts under "Cannot save the file" to say
// why the save failed: what lies at the path (a folder, a named pipe, a
// device, a socket, a link that leads nowhere or into a loop), a full disk,
// a missing right, in the suite's language. Without it the experimenter
// cannot tell a pipe left where the file should be from a full disk: the
// save layer's own line goes to stderr, which a start from the launcher
// never shows.
#include <functional>
#include <string>

// The reason of a failed save of path that ended with error (errno then), as
// the language file words it (its bytes, as LibResourceString gives them):
// for a reason the suite does not name, the system's words after the
// language's "System error"; "" when error is 0 and nothing lies in the way.
std::string SaveFailureText(const std::string& path, int error);
// The same through a table of the caller's own (a key to its text).
std::string SaveFailureText(const std::string& path, int error, const std::function<std::string(const char*)>& text);
