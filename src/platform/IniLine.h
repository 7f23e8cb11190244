#pragma once
// One line of an INI file as IniFile reads it, and the cutting of a file's
// bytes into such lines. It is the one reading of the line syntax: IniFile
// builds its files from it, and code that keeps lines IniFile has no use for
// (the script model's comment lines) finds them with it.
// - A line ends at a LF; a CR just before the LF belongs to the line end, and
//   so does a CR that ends the last line of the file. Any other CR is part of
//   the line's text.
// - What a line is comes from its text with blanks and tabs trimmed at both
//   ends (on the file's first line, after a UTF-8 byte-order mark):
//   a head starts with "[" and names the text up to the first "]" (or to the
//   end of the line), trimmed; a comment starts with ";"; a key line holds a
//   "=" after a name that is not empty; anything else (a blank line, text
//   without "=", a line "=value") is other.
// - Bytes over 127 are text like any other byte; names and values are
//   trimmed of blanks and tabs only.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct IniLine {
    enum class Kind : unsigned char { Other, Comment, Section, Key };

    std::string text;  // the line's bytes without its line end (a byte-order mark included)
    std::string eol;   // the line end as found: "", "\r", "\n" or "\r\n"
    Kind kind = Kind::Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed

    // Reads what the line is from its text. first: the line starts the file.
    void Classify(bool first);
    // The text without the byte-order mark that may open the file's first line.
    std::string_view Body(bool first) const;
};

// The text without the blanks and tabs at either end: how names and values
// are trimmed.
std::string_view TrimBlanks(std::string_view s);

// The lines of a file's bytes, in order; an empty file has none, and a file
// that ends with its last line's end has no empty line after it.
std::vector<IniLine> SplitIniLines(std::string_view content);

}  // namespace platform
