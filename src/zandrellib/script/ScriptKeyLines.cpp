/*
 * Reads a section's key names and values through IniFile. It finds a line by name without regard
 * to case, and tells whether a value would be written at all.
 */
#include "ScriptKeyLines.h"

#include "AsciiCase.h"
#include "IniFile.h"

namespace scriptlines {

ScriptKeyLines Of(const std::string& path, const std::string& section) {
    ScriptKeyLines lines;
    // One ReadString is made per key name that GetKeyNames returns, keeping its order.
    for (const std::string& key : platform::IniFile::GetKeyNames(path, section.c_str())) {
        std::string value;
        platform::IniFile::ReadString(path, section.c_str(), key.c_str(), value);
        lines.emplace_back(key, value);
    }
    return lines;
}

const ScriptKeyLine* Find(const ScriptKeyLines& lines, const std::string& key) {
    for (const auto& line : lines)
        if (platform::EqualsNoCase(line.first, key)) return &line;
    return nullptr;
}

bool Writable(const std::string& value) { return !value.empty() && value != "<>"; }

}  // namespace scriptlines
