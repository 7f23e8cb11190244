#include "IniText.h"

#include "IniLine.h"

namespace platform {

bool ReadsAsIniText(std::string_view content) {
    // No text file holds a NUL; a picture, a sound or a program mostly does.
    if (content.find('\0') != std::string_view::npos) return false;
    bool first = true;
    for (IniLine& line : SplitIniLines(content)) {
        if (line.kind == IniLine::Kind::Other && line.Body(first).find_first_not_of(" \t") != std::string_view::npos)
            return false;
        first = false;
    }
    return true;
}

}  // namespace platform
