/*
 * Tests SplitIniLines, which cuts file content into IniLine records, each holding a kind, a name,
 * a value, the line's text without its end, and the end itself. A table of one-line files checks
 * how each odd line is classed. Other tests check where lines are cut and that a byte-order mark
 * is taken off only on the first line. The last test writes a file and reads it through IniFile,
 * showing that the INI layer finds the same sections and keys the lines name.
 */
#include "IniLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "IniFile.h"
#include "TestSupport.h"

using platform::IniLine;
using platform::SplitIniLines;
using Kind = platform::IniLine::Kind;

namespace {

// Kinds are compared through these names so that a failed check prints a readable word; "?" covers
// a value outside the four enumerators.
const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Other:
            return "other";
        case Kind::Comment:
            return "comment";
        case Kind::Section:
            return "section";
        case Kind::Key:
            return "key";
    }
    return "?";
}

// Each odd line alone as a file of its own (so the first-line rules apply
// only where a case says so) and what the reading makes of it.
TEST(IniLine, OddLinesTable) {
    // Each case gives one file's content and what its single line must read as: kind, name, value,
    // text without the line end, and the line end.
    struct Case {
        const char* name;
        std::string content;
        Kind kind;
        std::string lineName;
        std::string value;
        std::string text;
        std::string eol;
    } cases[] = {
        {"head", "[SETTINGS_COMMON]\r\n", Kind::Section, "SETTINGS_COMMON", "", "[SETTINGS_COMMON]", "\r\n"},
        {"head with blanks and text after", "  [ Group 1 ]\t tail\n", Kind::Section, "Group 1", "",
         "  [ Group 1 ]\t tail", "\n"},
        {"head without closer", "[open", Kind::Section, "open", "", "[open", ""},
        {"empty head", "[]\r\n", Kind::Section, "", "", "[]", "\r\n"},
        {"head before a key on its line", "[a]b=c\r\n", Kind::Section, "a", "", "[a]b=c", "\r\n"},
        {"comment", "; a note = no key\r\n", Kind::Comment, "", "", "; a note = no key", "\r\n"},
        {"indented comment", "\t ;note\r\n", Kind::Comment, "", "", "\t ;note", "\r\n"},
        {"comment head", ";[X]\r\n", Kind::Comment, "", "", ";[X]", "\r\n"},
        {"key with blanks", "  KEY \t= value  with blanks \t\r\n", Kind::Key, "KEY", "value  with blanks",
         "  KEY \t= value  with blanks \t", "\r\n"},
        {"second equals sign is value", "k=v=w\r\n", Kind::Key, "k", "v=w", "k=v=w", "\r\n"},
        {"empty value", "k=\r\n", Kind::Key, "k", "", "k=", "\r\n"},
        {"brackets in a value", "INPUT=<A CK_A><B [x]>\r\n", Kind::Key, "INPUT", "<A CK_A><B [x]>",
         "INPUT=<A CK_A><B [x]>", "\r\n"},
        {"no name", " = value\r\n", Kind::Other, "", "", " = value", "\r\n"},
        {"no equals sign", "just text\r\n", Kind::Other, "", "", "just text", "\r\n"},
        {"blank line", "\r\n", Kind::Other, "", "", "", "\r\n"},
        {"blanks only", " \t \n", Kind::Other, "", "", " \t ", "\n"},
        {"bytes over 127", "\xC9T\xC9 = \xE0 la\xFF\r\n", Kind::Key, "\xC9T\xC9", "\xE0 la\xFF",
         "\xC9T\xC9 = \xE0 la\xFF", "\r\n"},
        {"UTF-8 head", "[\xC3\x89TAPE]\r\n", Kind::Section, "\xC3\x89TAPE", "", "[\xC3\x89TAPE]", "\r\n"},
        {"lone CR inside a value", "k=a\rb\r\n", Kind::Key, "k", "a\rb", "k=a\rb", "\r\n"},
        {"CR ending the file", "k=v\r", Kind::Key, "k", "v", "k=v", "\r"},
        {"no line end", "k=v", Kind::Key, "k", "v", "k=v", ""},
        {"byte-order mark before a head", "\xEF\xBB\xBF[INFORMATION]\r\n", Kind::Section, "INFORMATION", "",
         "\xEF\xBB\xBF[INFORMATION]", "\r\n"},
        {"byte-order mark before a comment", "\xEF\xBB\xBF; note\r\n", Kind::Comment, "", "", "\xEF\xBB\xBF; note",
         "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each content holds at most one line feed, at its end, so one line is expected; ASSERT_EQ
        // ends the whole test, not only this case, because the checks below index lines[0].
        const std::vector<IniLine> lines = SplitIniLines(c.content);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_STREQ(KindName(lines[0].kind), KindName(c.kind));
        EXPECT_EQ(lines[0].name, c.lineName);
        EXPECT_EQ(lines[0].value, c.value);
        // Text keeps leading blanks and a leading byte-order mark; only the end is split off, so
        // "k=a\rb\r\n" gives text "k=a\rb" and end "\r\n".
        EXPECT_EQ(lines[0].text, c.text);
        EXPECT_EQ(lines[0].eol, c.eol);
    }
}

// Body(true) on the first line drops the three mark bytes, leaving ";top"; the second line keeps
// them, so '[' is not its first byte and it reads as Other.
TEST(IniLine, AByteOrderMarkCountsOnlyOnTheFirstLine) {
    const std::vector<IniLine> lines = SplitIniLines("\xEF\xBB\xBF;top\r\n\xEF\xBB\xBF[X]\r\n");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, Kind::Comment);
    EXPECT_EQ(lines[0].Body(true), ";top");
    EXPECT_EQ(lines[1].kind, Kind::Other);
    EXPECT_EQ(lines[1].Body(false), "\xEF\xBB\xBF[X]");
}

// A line feed ends a line and a CR joins the end only right before it or as the file's last byte;
// "a\r\r\n" keeps one CR in the text, an empty file gives no lines, and an unended last line gets
// an empty end.
TEST(IniLine, LinesAreCutAtEachLineFeed) {
    struct Case {
        const char* name;
        std::string content;
        std::vector<std::string> texts;
        std::vector<std::string> eols;
    } cases[] = {
        {"empty file", "", {}, {}},
        {"mixed ends", "a\r\nb\nc", {"a", "b", "c"}, {"\r\n", "\n", ""}},
        {"last line ended", "a\r\n", {"a"}, {"\r\n"}},
        {"empty lines", "\n\r\n", {"", ""}, {"\n", "\r\n"}},
        {"CR CR LF", "a\r\r\n", {"a\r"}, {"\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> texts, eols;
        for (const IniLine& line : SplitIniLines(c.content)) {
            texts.push_back(line.text);
            eols.push_back(line.eol);
        }
        EXPECT_EQ(texts, c.texts);
        EXPECT_EQ(eols, c.eols);
    }
}

// The INI layer reads a file as the lines say: the keys the table above names
// are the keys IniFile finds, and comment lines are none.
TEST(IniLine, IniFileReadsWhatTheLinesName) {
    testsupport::TempDir dir;
    const std::string path = dir.file("odd.ini");
    testsupport::WriteAll(path,
                          "\xEF\xBB\xBF; top\r\n[ S ]\r\n;k=comment\r\n = nameless\r\n"
                          "\xC9T\xC9 = \xE0 la\xFF\r\nk=v=w\r\nplain\r\nlast=a\rb\r");
    platform::IniFile::ClearCache();
    // Only " S " heads a section, trimmed to "S"; the byte-order mark before "; top" leaves it a
    // comment.
    EXPECT_EQ(platform::IniFile::GetSectionNames(path), std::vector<std::string>{"S"});
    // The lookup with "s" finds section "S". Keys come in file order, and ";k=comment", " =
    // nameless" and "plain" name none.
    EXPECT_EQ(platform::IniFile::GetKeyNames(path, "s"), (std::vector<std::string>{"\xC9T\xC9", "k", "last"}));
    EXPECT_EQ(platform::IniFile::GetString(path, "S", "\xC9T\xC9"), "\xE0 la\xFF");
    EXPECT_EQ(platform::IniFile::GetString(path, "S", "k"), "v=w");
    // In "last=a\rb\r" the final CR is the line end, while the inner CR stays in the value.
    EXPECT_EQ(platform::IniFile::GetString(path, "S", "last"), "a\rb");
}

}  // namespace
