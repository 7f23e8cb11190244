#pragma once
// A LeakSanitizer report read back, and the verdict on each of its leaks in
// the test programs that show web pages (LibraryLeakCheck.h).
//
// The web engine, the font library and the graphics drivers keep memory of
// their own until the process ends. A leak is theirs when the code that asked
// for the block is theirs: walking the allocation's stack from the allocator
// outwards, the first frame that lies either in this program or in one of the
// listed libraries lies in the library. Frames of other libraries (the C
// library, QtCore's signals, libudev...) and the sanitizer's own decide
// nothing. So a block that this program's code allocates in a callback of the
// engine is this program's leak, however deep the engine's frames lie under
// it, and a block that the engine allocates in a call from this program stays
// the engine's.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace leakcheck {

struct Frame {
    int number = 0;
    std::uintptr_t pc = 0;
};

// One "Direct leak of ..." or "Indirect leak of ..." entry.
struct Leak {
    bool direct = true;
    std::size_t bytes = 0;
    std::size_t objects = 0;
    // The heading and the stack as the sanitizer wrote them, symbolised.
    std::vector<std::string> lines;
    std::vector<Frame> frames;
    // The blocks themselves, when the report lists them ("Objects leaked
    // above"), as it wrote them: "0x602000000010 (128 bytes)". Kept as text,
    // for a block's address held anywhere in memory would make the block
    // reachable in the next check.
    std::vector<std::string> blocks;
};

// The address of a block from its line, if the line is one.
std::optional<std::uintptr_t> BlockAddress(std::string_view line);

struct Report {
    std::vector<Leak> leaks;
    // The table of LeakSanitizer's own suppressions that matched, from
    // "Suppressions used:" on: it comes again, summed, with every check.
    std::vector<std::string> suppressionsUsed;
    // Lines that are no part of a leak (a warning of the sanitizer, something
    // another thread wrote meanwhile), to be passed on as they came.
    std::vector<std::string> otherLines;
};

Report ParseReport(std::string_view text);

// The libraries whose own allocations are not counted: a "leak:" line each,
// naming part of the library's file path ("*" stands for any text); "#"
// starts a comment.
struct LibraryList {
    std::vector<std::string> patterns;
    std::vector<std::string> errors;
};

LibraryList ParseLibraryList(std::string_view text);
bool PathMatches(std::string_view pattern, std::string_view path);

// Whose code a frame's address lies in.
struct Owner {
    enum class Kind { Program, Library, Other };
    Kind kind = Kind::Other;
    std::size_t library = 0;  // index into the list, for Kind::Library
};

// The library that the leak belongs to, or nothing when it counts. Frame 0 is
// the allocator itself and is passed over; a stack that reaches neither the
// program nor a listed library counts.
std::optional<std::size_t> OwningLibrary(const Leak& leak, const std::function<Owner(std::uintptr_t)>& ownerOf);

// What the listed libraries kept, per library.
struct Kept {
    std::string library;
    std::size_t objects = 0;
    std::size_t bytes = 0;
};

struct Outcome {
    std::vector<Leak> counted;
    std::vector<Kept> kept;
    std::vector<std::string> suppressionsUsed;
};

// The report a developer reads: the leaks that count, as the sanitizer wrote
// them, what the libraries kept, the sanitizer's suppressions that matched,
// and the summary line; "" when there is none of them.
std::string Describe(const Outcome& outcome, std::string_view listName, long pid);

}  // namespace leakcheck
