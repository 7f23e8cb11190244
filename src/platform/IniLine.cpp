/*
 * Cuts a file's bytes into lines and reads what each line is. Each line keeps its text and its
 * line end apart, so a line no write touches can go back byte for byte. SplitIniLines calls
 * Classify on each line, telling it whether the line starts the file, so that only the first line
 * loses a byte-order mark before trimming.
 */
#include "IniLine.h"

#include "AsciiCase.h"

namespace platform {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

std::string_view TrimBlanks(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

std::string_view IniLine::Body(bool first) const {
    std::string_view body = text;
    // A byte-order mark some editors put first is no part of the first line.
    if (first && body.substr(0, kByteOrderMark.size()) == kByteOrderMark) body.remove_prefix(kByteOrderMark.size());
    return body;
}

void IniLine::Classify(bool first) {
    kind = Kind::Other;
    name.clear();
    value.clear();
    const std::string_view trimmed = TrimBlanks(Body(first));
    if (trimmed.empty()) return;
    if (trimmed[0] == '[') {
        const size_t close = trimmed.find(']');
        kind = Kind::Section;
        name = std::string(
            TrimBlanks(trimmed.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        return;
    }
    if (trimmed[0] == ';') {
        kind = Kind::Comment;
        return;
    }
    const size_t eq = trimmed.find('=');
    if (eq == std::string_view::npos) return;
    name = std::string(TrimBlanks(trimmed.substr(0, eq)));
    // A line "=value" stays Other.
    if (name.empty()) return;
    value = std::string(TrimBlanks(trimmed.substr(eq + 1)));
    kind = Kind::Key;
}

std::vector<IniLine> SplitIniLines(std::string_view content) {
    std::vector<IniLine> lines;
    size_t pos = 0;
    while (pos < content.size()) {
        const size_t nl = content.find('\n', pos);
        const size_t stop = nl == std::string_view::npos ? content.size() : nl;
        size_t length = stop - pos;
        size_t eol = nl == std::string_view::npos ? 0 : 1;
        // For "a=1\r\n" the LF is at 3 and the CR at index 3, so the text is "a=1" and eol is 2; a
        // last line "x\r" without LF gets eol 1.
        if (length > 0 && content[stop - 1] == '\r') {
            --length;
            ++eol;
        }
        IniLine line;
        line.text.assign(content.substr(pos, length));
        line.eol.assign(content.substr(pos + length, eol));
        line.Classify(pos == 0);
        lines.push_back(std::move(line));
        pos = stop + (nl == std::string_view::npos ? 0 : 1);
    }
    return lines;
}

}  // namespace platform
