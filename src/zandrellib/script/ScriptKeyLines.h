#pragma once
// A section's key lines as the script file holds them, (name, value) in file
// order: what the editor's save writes back of a script as it was read (the
// sections its read did not take, the lines of the section it stopped at).
// Names are found without regard to case, as the file's own look-ups do.
#include <string>
#include <utility>
#include <vector>

using ScriptKeyLine = std::pair<std::string, std::string>;
using ScriptKeyLines = std::vector<ScriptKeyLine>;

namespace scriptlines {

// Every key of a section of a file, in file order, with its value.
ScriptKeyLines Of(const std::string& path, const std::string& section);
// The first line of that name; nullptr when there is none.
const ScriptKeyLine* Find(const ScriptKeyLines& lines, const std::string& key);
// Whether a key write puts the value into the file: an empty value, or a
// bare "<>", writes nothing.
bool Writable(const std::string& value);

}  // namespace scriptlines
