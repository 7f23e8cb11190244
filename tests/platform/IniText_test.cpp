#include <gtest/gtest.h>

#include <string>

#include "IniText.h"

namespace {

// What a program takes for its document (a configuration, a language file)
// and what it must say is none: a picture, a text without keys.
TEST(IniText, TellsAnIniFileFromAnyOtherFile) {
    using namespace std::string_literals;
    const struct {
        const char* name;
        std::string bytes;
        bool readsWhole;
    } cases[] = {
        {"empty file", "", true},
        {"heads, keys, comments and blank lines, CR LF", "[SUBJECTS]\r\nS1=[a][1]\r\n\r\n; note\r\n  \t\r\n", true},
        {"LF alone, no line end at the end", "[PATH]\nDirScript=/lab\n[SCRIPTS]", true},
        {"a byte-order mark before the first head", "\xEF\xBB\xBF[HEADER]\r\nVersion=2\r\n", true},
        {"a key whose value holds bytes over 127", "[STRING_USUAL]\r\nIDS_OK=D\xE9j\xE0\r\n", true},
        {"a picture: its header holds NULs", "BM\x36\x04\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00"s, false},
        {"a NUL in a value", "[A]\r\nB=c\0d\r\n"s, false},
        {"a line of text without a key", "[SUBJECTS]\r\nthese are my notes\r\n", false},
        {"a line with a value and no key", "[A]\r\n=value\r\n", false},
        {"plain text alone", "Hello\n", false},
    };
    for (const auto& c : cases) EXPECT_EQ(platform::ReadsAsIniText(c.bytes), c.readsWhole) << c.name;
}

}  // namespace
