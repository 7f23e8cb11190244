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

// Every byte, as a page reader sees it: only the 52 ASCII letters are
// letters and fold, whatever byte of UTF-8 or Latin-1 surrounds them.
TEST(AsciiCase, LettersDigitsAndLowerCaseOfEveryByte) {
    int letters = 0;
    int alnums = 0;
    for (int b = 0; b < 256; ++b) {
        const char c = static_cast<char>(b);
        const bool upper = b >= 'A' && b <= 'Z';
        const bool lower = b >= 'a' && b <= 'z';
        const bool digit = b >= '0' && b <= '9';
        EXPECT_EQ(platform::IsAsciiLetter(c), upper || lower) << b;
        EXPECT_EQ(platform::IsAsciiAlnum(c), upper || lower || digit) << b;
        EXPECT_EQ(platform::ToLowerAscii(c), upper ? static_cast<char>(b + 32) : c) << b;
        letters += platform::IsAsciiLetter(c);
        alnums += platform::IsAsciiAlnum(c);
    }
    EXPECT_EQ(letters, 52);
    EXPECT_EQ(alnums, 62);
}

}  // namespace
