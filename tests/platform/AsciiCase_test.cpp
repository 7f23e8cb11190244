#include "AsciiCase.h"

#include <gtest/gtest.h>

namespace {

// Every byte against the three white-space sets: a change of one set shows
// here with the byte it moved.
TEST(AsciiCase, WhiteSpaceSets) {
    for (int i = 0; i < 256; ++i) {
        const char c = static_cast<char>(i);
        const bool blank = c == ' ' || c == '\t';
        const bool html = blank || c == '\n' || c == '\f' || c == '\r';
        const bool cSpace = html || c == '\v';
        EXPECT_EQ(platform::IsBlank(c), blank) << i;
        EXPECT_EQ(platform::IsHtmlSpace(c), html) << i;
        EXPECT_EQ(platform::IsCSpace(c), cSpace) << i;
    }
}

struct CaseRow {
    const char* a;
    const char* b;
    bool equal;
    bool contains;  // b occurs in a
};

const CaseRow kRows[] = {
    {"TRIAL_DATA", "trial_data", true, true},
    {"Title", "TITLE", true, true},
    {"HCenter|Top", "hcenter", false, true},
    {"VCenter", "center", false, true},
    {"Left", "Leftmost", false, false},
    {"abc", "", false, true},
    {"", "", true, true},
    // Only ASCII letters fold: bytes of other characters are compared as
    // they are, so a script word never matches through the locale.
    {"\xC9t\xE9", "\xE9T\xE9", false, false},
    {"x_1", "X-1", false, false},
};

TEST(AsciiCase, Table) {
    for (const CaseRow& r : kRows) {
        EXPECT_EQ(platform::EqualsNoCase(r.a, r.b), r.equal) << r.a << " / " << r.b;
        EXPECT_EQ(platform::ContainsNoCase(r.a, r.b), r.contains) << r.a << " / " << r.b;
    }
    EXPECT_EQ(platform::ToUpperAscii(std::string("$waveDuration \xE9z")), "$WAVEDURATION \xE9Z");
}

}  // namespace
