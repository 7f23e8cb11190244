/*
 * Turns LeakSanitizer's report text back into data, reads the list of libraries, decides whose a
 * leak is, and writes the verdict in the sanitizer's own format. ParseReport splits the report
 * into leaks, each with its heading, stack lines, parsed frames and block lines, plus the
 * "Suppressions used:" table and any leftover lines. OwningLibrary walks a leak's frames through a
 * caller-given ownerOf and stops at the first frame that is the program's or a library's. Describe
 * then rebuilds the report from an Outcome and computes its own summary line. The Take helpers
 * consume text from the front of a string_view passed by reference.
 */
#include "LeakReport.h"

#include <fnmatch.h>

#include <charconv>
#include <cstdio>

namespace leakcheck {

namespace {

bool StartsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

// Reads a decimal number at the start of text and moves past it.
bool TakeNumber(std::string_view& text, std::size_t& value) {
    // from_chars takes no sign or leading space, and a value too large for size_t fails with
    // result_out_of_range, so such text is no number.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

// Reads "0x" and a hexadecimal number at the start of text and moves past it.
bool TakeAddress(std::string_view& text, std::uintptr_t& value) {
    if (!StartsWith(text, "0x")) return false;
    text.remove_prefix(2);
    // "0x7f12 in f()" yields 0x7f12 and leaves " in f()"; if "0x" is not followed by a hex digit,
    // the prefix has already been removed when this fails.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (error != std::errc() || end == text.data()) return false;
    text.remove_prefix(static_cast<std::size_t>(end - text.data()));
    return true;
}

bool Take(std::string_view& text, std::string_view expected) {
    if (!StartsWith(text, expected)) return false;
    text.remove_prefix(expected.size());
    return true;
}

// "Direct leak of 128 byte(s) in 1 object(s) allocated from:"
std::optional<Leak> Heading(std::string_view line) {
    Leak leak;
    if (Take(line, "Direct leak of "))
        leak.direct = true;
    else if (Take(line, "Indirect leak of "))
        leak.direct = false;
    else
        return std::nullopt;
    // "Direct leak of 128 byte(s) in 1 object(s) allocated from:" gives bytes 128 and objects 1;
    // the rest must match the tail exactly, so any extra text means the line is no heading.
    if (!TakeNumber(line, leak.bytes) || !Take(line, " byte(s) in ") || !TakeNumber(line, leak.objects) ||
        line != " object(s) allocated from:")
        return std::nullopt;
    return leak;
}

// "    #3 0x7f12a4c3e2d1 in f() file.cpp:12:3", or without a function or file.
std::optional<Frame> FrameLine(std::string_view line) {
    const std::size_t start = line.find_first_not_of(" \t");
    // An unindented line (start 0) or a blank one is no frame.
    if (start == 0 || start == std::string_view::npos) return std::nullopt;
    line.remove_prefix(start);
    Frame frame;
    std::size_t number = 0;
    // Only the number and the pc are read; the function and file that follow stay only in the
    // leak's text lines. A line like "<empty stack>" fails here and adds no frame.
    if (!Take(line, "#") || !TakeNumber(line, number) || !Take(line, " ") || !TakeAddress(line, frame.pc))
        return std::nullopt;
    frame.number = static_cast<int>(number);
    return frame;
}

// A separator is a non-empty line made only of '=' or only of '-'.
bool Rule(std::string_view line) {
    return !line.empty() && (line.find_first_not_of('=') == std::string_view::npos ||
                             line.find_first_not_of('-') == std::string_view::npos);
}

// The lines that frame the leaks of a report; the summary is written anew.
bool ReportFrame(std::string_view line) {
    // These lines are dropped from otherLines because Describe writes its own header, rules and
    // summary.
    return line.empty() || Rule(line) ||
           line.find("ERROR: LeakSanitizer: detected memory leaks") != std::string_view::npos ||
           (StartsWith(line, "SUMMARY: ") && line.find(" leaked in ") != std::string_view::npos) ||
           StartsWith(line, "Too many leaks!") ||
           (StartsWith(line, "The ") && line.find(" top leak(s):") != std::string_view::npos) ||
           (StartsWith(line, "Omitting ") && line.find(" more leak(s).") != std::string_view::npos);
}

// A line of only spaces, tabs and CRs gives an empty view.
std::string_view Trimmed(std::string_view text) {
    const std::size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string_view::npos) return {};
    const std::size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

}  // namespace

std::optional<std::uintptr_t> BlockAddress(std::string_view line) {
    std::uintptr_t address = 0;
    std::size_t bytes = 0;
    // "0x602000000010 (128 bytes)" gives 0x602000000010; the byte count is read only so the line's
    // shape can be checked.
    if (!TakeAddress(line, address) || !Take(line, " (") || !TakeNumber(line, bytes) || line != " bytes)")
        return std::nullopt;
    return address;
}

Report ParseReport(std::string_view text) {
    Report report;
    // The pointer into report.leaks is reset right after each push_back, so it never outlives a
    // reallocation.
    Leak* leak = nullptr;
    bool objects = false;
    bool suppressions = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line with no newline is consumed whole.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);

        if (auto heading = Heading(line)) {
            heading->lines.emplace_back(line);
            // The heading becomes the first of the leak's lines so Describe can print the leak as
            // the sanitizer did.
            report.leaks.push_back(std::move(*heading));
            leak = &report.leaks.back();
            objects = false;
            continue;
        }
        if (leak) {
            if (line.empty()) continue;
            if (line == "Objects leaked above:") {
                objects = true;
                continue;
            }
            if (objects) {
                // In the block list, any line that is not a block ends the leak and is handled
                // below in the same pass.
                if (BlockAddress(line)) {
                    leak->blocks.emplace_back(line);
                    continue;
                }
            } else if (line.front() == ' ' || line.front() == '\t') {
                // A frame, an inlined call of the frame before, "<empty stack>".
                leak->lines.emplace_back(line);
                if (auto frame = FrameLine(line)) leak->frames.push_back(*frame);
                continue;
            }
            // A line that fits no leak ends the current one and then falls through to the
            // suppressions and other-line handling.
            leak = nullptr;
            objects = false;
        }
        if (line == "Suppressions used:") {
            suppressions = true;
            // The header line itself is stored below as the table's first row, and a table that
            // appears again replaces the earlier one.
            report.suppressionsUsed.clear();
        }
        if (suppressions) {
            // The separator line ends the table and is not stored.
            if (Rule(line)) {
                suppressions = false;
            } else {
                report.suppressionsUsed.emplace_back(line);
            }
            continue;
        }
        if (!ReportFrame(line)) report.otherLines.emplace_back(line);
    }
    return report;
}

LibraryList ParseLibraryList(std::string_view text) {
    LibraryList list;
    int number = 0;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        const std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        // Every line is counted, blank and comment lines included, so an error gives the line's
        // 1-based place in the file.
        ++number;
        std::string_view line = Trimmed(raw);
        if (line.empty() || line.front() == '#') continue;
        // " leak: libfoo.so " gives the pattern "libfoo.so"; a bare "leak:" or any other text
        // becomes an error that quotes the untrimmed line.
        if (Take(line, "leak:") && !Trimmed(line).empty()) {
            list.patterns.emplace_back(Trimmed(line));
            continue;
        }
        list.errors.push_back("line " + std::to_string(number) + " names no library: \"" + std::string(raw) + "\"");
    }
    return list;
}

bool PathMatches(std::string_view pattern, std::string_view path) {
    if (pattern.empty()) return false;
    // "libfoo" becomes "*libfoo*", which matches anywhere in the path; with no flags, '*' also
    // matches '/'.
    const std::string wildcard = "*" + std::string(pattern) + "*";
    return ::fnmatch(wildcard.c_str(), std::string(path).c_str(), 0) == 0;
}

std::optional<std::size_t> OwningLibrary(const Leak& leak, const std::function<Owner(std::uintptr_t)>& ownerOf) {
    for (const Frame& frame : leak.frames) {
        if (frame.number == 0) continue;
        const Owner owner = ownerOf(frame.pc);
        // The first frame that is the program's or a library's decides; Other frames are passed
        // over.
        if (owner.kind == Owner::Kind::Program) return std::nullopt;
        if (owner.kind == Owner::Kind::Library) return owner.library;
    }
    return std::nullopt;
}

std::string Describe(const Outcome& outcome, std::string_view listName, long pid) {
    const std::string rule = "-----------------------------------------------------\n";
    std::string text;
    if (!outcome.counted.empty()) {
        text += "\n=================================================================\n";
        text += "==" + std::to_string(pid) + "==ERROR: LeakSanitizer: detected memory leaks\n\n";
        for (const Leak& leak : outcome.counted) {
            for (const std::string& line : leak.lines) text += line + "\n";
            text += "\n";
        }
    }
    bool anyKept = false;
    // Libraries that kept nothing are left out, and the whole section is left out when all of them
    // kept nothing.
    for (const Kept& entry : outcome.kept) anyKept = anyKept || entry.objects > 0;
    if (anyKept) {
        text += rule;
        text += "Not counted: what the libraries of " + std::string(listName) +
                " allocated themselves (the nearest frame past the allocator that lies in this program or in one of "
                "them lies in the library):\n";
        text += "  count      bytes library\n";
        for (const Kept& entry : outcome.kept) {
            if (entry.objects == 0) continue;
            char row[48];
            // Two 20-digit counts still fit in the 48-byte row.
            std::snprintf(row, sizeof row, "%7zu %10zu ", entry.objects, entry.bytes);
            text += row + entry.library + "\n";
        }
        text += rule;
    }
    if (!outcome.suppressionsUsed.empty()) {
        text += rule;
        for (const std::string& line : outcome.suppressionsUsed) text += line + "\n";
        text += rule;
    }
    if (!outcome.counted.empty()) {
        std::size_t bytes = 0;
        std::size_t objects = 0;
        for (const Leak& leak : outcome.counted) {
            bytes += leak.bytes;
            objects += leak.objects;
        }
        // Indirect leaks are summed too: leaks of 128 bytes in 1 object and 64 bytes in 2 objects
        // give "192 byte(s) leaked in 3 allocation(s)".
        text += "SUMMARY: AddressSanitizer: " + std::to_string(bytes) + " byte(s) leaked in " +
                std::to_string(objects) + " allocation(s).\n";
    }
    // The result is empty when there is no counted leak, no kept block and no suppression row.
    return text;
}

}  // namespace leakcheck
