#pragma once
// Whether a file's bytes read whole as an INI file: the question a program
// asks of a file it opens as its document, so that a picture or any other
// file that is not one is said, and never saved over in place.
#include <string_view>

namespace platform {

// True when every line reads as IniLine says a file of this kind holds it: a
// head, a key line, a comment or a blank line; false when the bytes hold a
// NUL, or a line of text that is none of those. An empty file reads whole.
bool ReadsAsIniText(std::string_view content);

}  // namespace platform
