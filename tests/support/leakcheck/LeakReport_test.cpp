// How the web test programs' leak check reads LeakSanitizer's report and
// judges each leak by the nearest frames of its allocation.
#include <dlfcn.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "LeakReport.h"
#include "LibraryLeakCheck.h"

namespace {

using leakcheck::Owner;

// What LeakSanitizer writes with report_objects=1: a direct leak (with an
// inlined call that repeats its frame's number), an indirect one, a warning
// of its own between them, and the table of its suppressions that matched.
const char kReport[] =
    "\n"
    "=================================================================\n"
    "==4242==ERROR: LeakSanitizer: detected memory leaks\n"
    "\n"
    "Direct leak of 32 byte(s) in 2 object(s) allocated from:\n"
    "    #0 0x55804d1df2fd in operator new[](unsigned long) (/build/bin/web_test+0x51f2fd) (BuildId: c185)\n"
    "    #1 0x55804d36361d in Browser::OnLoaded(bool) /src/Browser.cpp:351:5\n"
    "    #1 0x55804d36361d in Browser::Load() /src/Browser.cpp:40:3\n"
    "    #2 0x7face106a4d1 in QWebEnginePage::loadFinished(bool) (/lib/libQt6WebEngineCore.so.6+0x406a4d1)\n"
    "\n"
    "Objects leaked above:\n"
    "0x602000012340 (16 bytes)\n"
    "0x602000012360 (16 bytes)\n"
    "\n"
    "Running thread 4250 was not suspended. False leaks are possible.\n"
    "Indirect leak of 376 byte(s) in 1 object(s) allocated from:\n"
    "    #0 0x55804d1a452e in malloc (/build/bin/web_test+0x4e452e) (BuildId: c185)\n"
    "    #1 0x7facb8c90ae0  (/lib/libudev.so.1+0x1dae0) (BuildId: 1571)\n"
    "    #2 0xb50db8fc2a566eff  (<unknown module>)\n"
    "\n"
    "Objects leaked above:\n"
    "0x619000001a80 (376 bytes)\n"
    "\n"
    "-----------------------------------------------------\n"
    "Suppressions used:\n"
    "  count      bytes template\n"
    "      2        288 libfontconfig.so\n"
    "-----------------------------------------------------\n"
    "\n"
    "SUMMARY: AddressSanitizer: 408 byte(s) leaked in 3 allocation(s).\n";

// The direct leak's heading, its four frame lines and its object list make one Leak; the blank
// lines, the warning and the suppressions table do not belong to either leak.
TEST(LeakReport, ReadsEachLeakWithItsStackAndBlocks) {
    const leakcheck::Report report = leakcheck::ParseReport(kReport);
    ASSERT_EQ(report.leaks.size(), 2u);

    const leakcheck::Leak& direct = report.leaks[0];
    EXPECT_TRUE(direct.direct);
    EXPECT_EQ(direct.bytes, 32u);
    EXPECT_EQ(direct.objects, 2u);
    // Frames are one per stack line, not one per number: the inlined call repeats "#1", so
    // frames[2] is the second "#1" and frames[3] is "#2" in the engine.
    ASSERT_EQ(direct.frames.size(), 4u);
    EXPECT_EQ(direct.frames[0].number, 0);
    EXPECT_EQ(direct.frames[0].pc, 0x55804d1df2fdu);
    EXPECT_EQ(direct.frames[2].number, 1);
    EXPECT_EQ(direct.frames[3].pc, 0x7face106a4d1u);
    // The lines kept for printing are the heading and the four frame lines; the object list goes
    // to blocks instead.
    ASSERT_EQ(direct.lines.size(), 5u);
    EXPECT_EQ(direct.lines[0], "Direct leak of 32 byte(s) in 2 object(s) allocated from:");
    EXPECT_EQ(direct.lines[2], "    #1 0x55804d36361d in Browser::OnLoaded(bool) /src/Browser.cpp:351:5");
    // Each block keeps its whole line; BlockAddress reads the address out of it when the check
    // needs it.
    EXPECT_EQ(direct.blocks, (std::vector<std::string>{"0x602000012340 (16 bytes)", "0x602000012360 (16 bytes)"}));

    const leakcheck::Leak& indirect = report.leaks[1];
    EXPECT_FALSE(indirect.direct);
    EXPECT_EQ(indirect.bytes, 376u);
    EXPECT_EQ(indirect.objects, 1u);
    ASSERT_EQ(indirect.frames.size(), 3u);
    // A frame in "<unknown module>" is still read, and its pc above 2^63 must fit in a 64-bit
    // std::uintptr_t.
    EXPECT_EQ(indirect.frames[2].pc, 0xb50db8fc2a566effu);
    EXPECT_EQ(indirect.blocks, (std::vector<std::string>{"0x619000001a80 (376 bytes)"}));

    // A line between leaks that belongs to none is kept apart so that it can still be passed on.
    EXPECT_EQ(report.otherLines,
              (std::vector<std::string>{"Running thread 4250 was not suspended. False leaks are possible."}));
    // The suppressions table is kept from its title to its last row, without the dashed rules
    // around it.
    EXPECT_EQ(report.suppressionsUsed, (std::vector<std::string>{"Suppressions used:", "  count      bytes template",
                                                                 "      2        288 libfontconfig.so"}));
}

// The "\r" of a CRLF line is dropped, and so is the blank line; an empty report gives no leaks.
TEST(LeakReport, ANonLeakReportLeavesEveryLineToPassOn) {
    const leakcheck::Report report = leakcheck::ParseReport("warning: something\r\n\nanother line\n");
    EXPECT_TRUE(report.leaks.empty());
    EXPECT_EQ(report.otherLines, (std::vector<std::string>{"warning: something", "another line"}));
    EXPECT_TRUE(leakcheck::ParseReport("").leaks.empty());
}

struct HeadingCase {
    const char* line;
    bool isLeak;
    bool direct;
    std::size_t bytes;
    std::size_t objects;
};

// A heading is read only when its whole text matches, with the trailing colon, the capital letter,
// no leading blanks, and counts that fit std::size_t: 18446744073709551615 is the largest 64-bit
// value and is taken, while 23 digits overflow and the line is not a heading.
TEST(LeakReport, ReadsOnlyWellFormedHeadings) {
    const HeadingCase cases[] = {
        {"Direct leak of 128 byte(s) in 1 object(s) allocated from:", true, true, 128, 1},
        {"Indirect leak of 18446744073709551615 byte(s) in 3 object(s) allocated from:", true, false,
         18446744073709551615u, 3},
        {"Direct leak of byte(s) in 1 object(s) allocated from:", false, false, 0, 0},
        {"Direct leak of 12 byte(s) in 1 object(s) allocated from", false, false, 0, 0},
        {"direct leak of 12 byte(s) in 1 object(s) allocated from:", false, false, 0, 0},
        {"  Direct leak of 12 byte(s) in 1 object(s) allocated from:", false, false, 0, 0},
        {"Direct leak of 99999999999999999999999 byte(s) in 1 object(s) allocated from:", false, false, 0, 0},
    };
    for (const HeadingCase& c : cases) {
        // Each heading is followed by one frame line, so a heading that is read has exactly one
        // frame.
        const leakcheck::Report report = leakcheck::ParseReport(std::string(c.line) + "\n    #0 0x10 in malloc\n");
        ASSERT_EQ(report.leaks.size(), c.isLeak ? 1u : 0u) << c.line;
        if (!c.isLeak) continue;
        EXPECT_EQ(report.leaks[0].direct, c.direct) << c.line;
        EXPECT_EQ(report.leaks[0].bytes, c.bytes) << c.line;
        EXPECT_EQ(report.leaks[0].objects, c.objects) << c.line;
        EXPECT_EQ(report.leaks[0].frames.size(), 1u) << c.line;
    }
}

// An address is read only from a line that is exactly "0x<hex digits> (<digits> bytes)": a
// trailing blank, a missing "0x", no digits, no size or a frame line all give no address.
TEST(LeakReport, ReadsABlocksAddressFromItsLineOnly) {
    const struct {
        const char* line;
        std::optional<std::uintptr_t> address;
    } cases[] = {
        {"0x602000012340 (16 bytes)", 0x602000012340u},
        {"0x7fffffffffff (1 bytes)", 0x7fffffffffffu},
        {"0x602000012340 (16 bytes) ", std::nullopt},
        {"602000012340 (16 bytes)", std::nullopt},
        {"0x (16 bytes)", std::nullopt},
        {"0x602000012340 (bytes)", std::nullopt},
        {"    #1 0x602000012340 in f()", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(leakcheck::BlockAddress(c.line), c.address) << c.line;
}

TEST(LeakReport, ReadsTheListOfLibrariesAndSaysWhichLinesItCannot) {
    const leakcheck::LibraryList list = leakcheck::ParseLibraryList(
        "# comment\n"
        "\n"
        "leak:libQt6WebEngineCore.so\n"
        "  leak:_dri.so  \r\n"
        "libfontconfig.so\n"
        "leak:\n"
        "   # indented comment\n"
        "leak:libLLVM");
    EXPECT_EQ(list.patterns, (std::vector<std::string>{"libQt6WebEngineCore.so", "_dri.so", "libLLVM"}));
    EXPECT_EQ(list.errors, (std::vector<std::string>{"line 5 names no library: \"libfontconfig.so\"",
                                                     "line 6 names no library: \"leak:\""}));
}

// A pattern matches when it occurs anywhere in the path, with '*' standing for any run of
// characters ("lib*Engine" matches "libQt6WebEngineCore"); an empty path or an empty pattern never
// matches.
TEST(LeakReport, NamesALibraryByAnyPartOfItsPath) {
    const struct {
        const char* pattern;
        const char* path;
        bool matches;
    } cases[] = {
        {"libQt6WebEngineCore.so", "/lib/x86_64-linux-gnu/libQt6WebEngineCore.so.6", true},
        {"_dri.so", "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so", true},
        {"libLLVM", "/lib/x86_64-linux-gnu/libLLVM-15.so.1", true},
        {"libgallium", "/usr/lib/x86_64-linux-gnu/libgallium-24.2.8-1.so", true},
        {"lib*Engine", "/lib/libQt6WebEngineCore.so.6", true},
        {"libQt6WebEngineCore.so", "/lib/x86_64-linux-gnu/libQt6WebEngineWidgets.so.6", false},
        {"_dri.so", "/usr/lib/x86_64-linux-gnu/libdrm.so.2", false},
        {"libfontconfig.so", "", false},
        {"", "/lib/libc.so.6", false},
    };
    for (const auto& c : cases) EXPECT_EQ(leakcheck::PathMatches(c.pattern, c.path), c.matches) << c.pattern;
}

// The owners of made-up frames: each pc is the index of its owner here.
constexpr Owner kProgram{Owner::Kind::Program, 0};
// The library number is an index into the check's list of libraries: here the engine is 0 and the
// driver 1.
constexpr Owner kEngine{Owner::Kind::Library, 0};
constexpr Owner kDriver{Owner::Kind::Library, 1};
constexpr Owner kOther{Owner::Kind::Other, 0};

struct VerdictCase {
    const char* name;
    std::vector<Owner> frames;  // frame 0 first
    std::optional<std::size_t> library;
};

// Frame 0 is the allocator and decides nothing; after it, the first frame that is the program's or
// a listed library's decides, and frames of other code are passed over. In {kOther, kEngine,
// kProgram, kEngine}, frame 1 is the engine's, so library 0 keeps it; a stack with nothing
// deciding after frame 0 counts as a leak.
TEST(LeakReport, ALeakIsALibrarysWhenItsNearestDecidingFrameIsTheLibrarys) {
    const VerdictCase cases[] = {
        {"the program's code in the engine's callback", {kOther, kProgram, kProgram, kOther, kEngine}, std::nullopt},
        {"the engine's code in a call from the program", {kOther, kEngine, kProgram, kEngine}, 0},
        {"the program's code through QtCore", {kOther, kOther, kOther, kProgram, kEngine}, std::nullopt},
        {"the engine's code through libudev", {kOther, kOther, kEngine, kProgram}, 0},
        {"the driver's code", {kOther, kDriver, kEngine}, 1},
        {"the allocator frame decides nothing", {kEngine, kProgram}, std::nullopt},
        {"a stack that reaches neither counts", {kOther, kOther, kOther}, std::nullopt},
        {"the allocator alone counts", {kEngine}, std::nullopt},
    };
    for (const VerdictCase& c : cases) {
        leakcheck::Leak leak;
        for (std::size_t i = 0; i < c.frames.size(); ++i)
            leak.frames.push_back({static_cast<int>(i), static_cast<std::uintptr_t>(i)});
        // Each made-up pc equals its frame's index, so the lookup maps it straight back to that
        // frame's owner.
        const auto ownerOf = [&](std::uintptr_t pc) { return c.frames.at(pc); };
        EXPECT_EQ(leakcheck::OwningLibrary(leak, ownerOf), c.library) << c.name;
    }
}

// With nothing counted and nothing kept, the description is empty; kept libraries with a count of
// zero are left out of the table.
TEST(LeakReport, TellsTheLeaksThatCountTheLibrariesKeptAndTheSum) {
    leakcheck::Outcome outcome;
    EXPECT_EQ(leakcheck::Describe(outcome, "libs.supp", 7), "");

    outcome.kept = {{"libQt6WebEngineCore.so", 377, 159776}, {"_dri.so", 0, 0}};
    const std::string passing = leakcheck::Describe(outcome, "libs.supp", 7);
    EXPECT_NE(passing.find("libs.supp"), std::string::npos) << passing;
    // Rows line up as in LeakSanitizer's own table: the count right-aligned in 7 columns, then a
    // blank and the bytes right-aligned in 10.
    EXPECT_NE(passing.find("    377     159776 libQt6WebEngineCore.so\n"), std::string::npos) << passing;
    EXPECT_EQ(passing.find("_dri.so"), std::string::npos) << passing;
    EXPECT_EQ(passing.find("ERROR"), std::string::npos) << passing;
    EXPECT_EQ(passing.find("SUMMARY"), std::string::npos) << passing;

    leakcheck::Report report = leakcheck::ParseReport(kReport);
    outcome.counted = std::move(report.leaks);
    outcome.suppressionsUsed = report.suppressionsUsed;
    const std::string failing = leakcheck::Describe(outcome, "libs.supp", 7);
    // The process id given to Describe, here 7, fills the heading in LeakSanitizer's form.
    EXPECT_NE(failing.find("==7==ERROR: LeakSanitizer: detected memory leaks\n"), std::string::npos) << failing;
    EXPECT_NE(failing.find("Direct leak of 32 byte(s) in 2 object(s) allocated from:\n"
                           "    #0 0x55804d1df2fd in operator new[](unsigned long)"),
              std::string::npos)
        << failing;
    EXPECT_NE(failing.find("      2        288 libfontconfig.so\n"), std::string::npos) << failing;
    // The blocks' addresses are for the check, not for the reader.
    EXPECT_EQ(failing.find("0x602000012340"), std::string::npos) << failing;
    // The summary is the sum of the counted leaks: 32 + 376 = 408 bytes and 2 + 1 = 3 allocations,
    // as LeakSanitizer's own line gave.
    EXPECT_NE(failing.find("\nSUMMARY: AddressSanitizer: 408 byte(s) leaked in 3 allocation(s).\n"), std::string::npos)
        << failing;
}

// Frames of this process, as the check sees them.
[[gnu::noinline]] int ProgramFunction(int x) { return x * 3 + 1; }

// One byte past a function's start lies within its code, as a return address would, rather than at
// its edge.
std::uintptr_t Inside(void* function) { return reinterpret_cast<std::uintptr_t>(function) + 1; }

TEST(LeakReport, TellsTheProgramsCodeFromTheSanitizersAndTheLibraries) {
    // The driver is loaded so that its code is mapped and OwnerOf can find its module by the
    // address.
    void* driver = ::dlopen(LEAKY_DRIVER, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(driver, nullptr) << ::dlerror();
    const std::vector<std::string> libraries = {"libQt6WebEngineCore.so", "_dri.so", "libc.so"};
    const struct {
        const char* name;
        std::uintptr_t pc;
        Owner::Kind kind;
        std::size_t library;
    } cases[] = {
        {"this program's function", Inside(reinterpret_cast<void*>(&ProgramFunction)), Owner::Kind::Program, 0},
        // The sanitizer's allocator and interceptors lie in the executable too.
        {"the allocator", Inside(::dlsym(RTLD_DEFAULT, "malloc")), Owner::Kind::Other, 0},
        {"an interceptor", Inside(::dlsym(RTLD_DEFAULT, "strdup")), Owner::Kind::Other, 0},
        {"a listed library", Inside(::dlsym(driver, "zandrel_keep_a_block")), Owner::Kind::Library, 1},
        {"the C library", Inside(::dlsym(RTLD_DEFAULT, "getpid")), Owner::Kind::Library, 2},
        {"no module", 0x10, Owner::Kind::Other, 0},
    };
    for (const auto& c : cases) {
        // Code of the executable is the program's, except the sanitizer's allocator and
        // interceptors, which lie there too and count as other; a listed library gives its index
        // in the list, and an address in no module is other.
        const Owner owner = leakcheck::OwnerOf(c.pc, libraries);
        EXPECT_EQ(owner.kind, c.kind) << c.name;
        EXPECT_EQ(owner.library, c.library) << c.name;
    }
    // A library that the list does not name, such as the C library here, is other code, not a
    // library whose blocks pass.
    EXPECT_EQ(leakcheck::OwnerOf(Inside(::dlsym(RTLD_DEFAULT, "getpid")), {"_dri.so"}).kind, Owner::Kind::Other);
}

}  // namespace
