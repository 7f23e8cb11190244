/*
 * Tests conversion between Windows-1252 and UTF-8, UTF-8 validation, the search for the first
 * character that has no Windows-1252 byte, and the choice of encoding for display and for files.
 * Each table is checked in both directions wherever the conversion is meant to be lossless.
 */
#include "TextCodec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace std::string_literals;

// All 256 byte values become valid UTF-8 and come back unchanged. This includes the few bytes
// Windows-1252 leaves undefined, so each of them must map to a distinct code point.
TEST(TextCodec, Cp1252RoundTripsEveryByte) {
    std::string all;
    for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
    const std::string utf8 = platform::Cp1252ToUtf8(all);
    EXPECT_TRUE(platform::IsValidUtf8(utf8));
    EXPECT_EQ(platform::Utf8ToCp1252(utf8), all);
}

TEST(TextCodec, ConversionTable) {
    struct Case {
        std::string cp1252, utf8;
    };
    const Case cases[] = {
        {"abc", "abc"},
        {"\xE9t\xE9", "\xC3\xA9t\xC3\xA9"},          // été
        {"\x80", "\xE2\x82\xAC"},                    // euro sign
        {"\x9C\x8C", "\xC5\x93\xC5\x92"},            // oe, OE
        {"\x93q\x94", "\xE2\x80\x9Cq\xE2\x80\x9D"},  // curly quotes
        {"\xFF", "\xC3\xBF"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::Cp1252ToUtf8(c.cp1252), c.utf8);
        EXPECT_EQ(platform::Utf8ToCp1252(c.utf8), c.cp1252);
    }
}

// Each unmappable or broken character becomes one '?', not one per byte: the four-byte emoji
// yields a single '?'.
TEST(TextCodec, UnmappableAndBrokenBecomeQuestionMarks) {
    EXPECT_EQ(platform::Utf8ToCp1252("\xE4\xB8\xAD"), "?");          // a CJK character
    EXPECT_EQ(platform::Utf8ToCp1252("a\xF0\x9F\x98\x80z"), "a?z");  // an emoji
    EXPECT_EQ(platform::Utf8ToCp1252("a\xC3z"), "a?z");              // cut sequence
}

// The function returns the bytes of the first character that has no Windows-1252 form, with a
// multi-byte character kept whole. A lone lead byte is returned by itself, and empty text means
// every character maps.
TEST(TextCodec, FirstCharacterWithoutCp1252) {
    struct Case {
        std::string utf8, expected;
    };
    const Case cases[] = {
        {"", ""},
        {"plain", ""},
        {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xC5\x93", ""},  // été, euro, oe all have a byte
        {"a\xE2\x82\xAC"
         "b\xCE\xA9"
         "c\xD0\x96",
         "\xCE\xA9"},                                    // Greek omega before Cyrillic zhe
        {"smile \xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},  // four-byte sequence whole
        {"broken \xC3(", "\xC3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(platform::FirstCharacterWithoutCp1252(c.utf8), c.expected) << c.utf8;
        // When every character maps, converting to Windows-1252 and back must give the input
        // unchanged.
        if (c.expected.empty()) {
            EXPECT_EQ(platform::Cp1252ToUtf8(platform::Utf8ToCp1252(c.utf8)), c.utf8) << "round trip of " << c.utf8;
        }
    }
}

// Overlong forms, surrogates, code points above U+10FFFF and cut sequences are all invalid; the s
// literal keeps the embedded NUL, which counts as valid.
TEST(TextCodec, ValidityTable) {
    struct Case {
        std::string bytes;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"plain", true},
        {"\xC3\xA9", true},
        {"\xF4\x8F\xBF\xBF", true},   // U+10FFFF
        {"\xE9t\xE9", false},         // Windows-1252 text
        {"\xC0\xAF", false},          // overlong '/'
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xC3", false},              // cut
        {"a\0b"s, true},
    };
    for (const Case& c : cases) EXPECT_EQ(platform::IsValidUtf8(c.bytes), c.valid);
}

// DecodeForDisplay keeps valid UTF-8 and reads anything else as Windows-1252; EncodeForFile writes
// UTF-8 when its flag is true and Windows-1252 otherwise.
TEST(TextCodec, DisplayAndFileEncoding) {
    EXPECT_EQ(platform::DecodeForDisplay("\xC3\xA9t\xC3\xA9"), "\xC3\xA9t\xC3\xA9");  // UTF-8 file stays
    EXPECT_EQ(platform::DecodeForDisplay("\xE9t\xE9"), "\xC3\xA9t\xC3\xA9");          // Windows file decoded
    EXPECT_EQ(platform::EncodeForFile("\xC3\xA9", false), "\xE9");
    EXPECT_EQ(platform::EncodeForFile("\xC3\xA9", true), "\xC3\xA9");
}

}  // namespace
