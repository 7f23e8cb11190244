/*
 * Checks the platform number helpers against tables: integer and float reading, hex digits, and
 * printf-style writing. CheckAll holds the shared tables and runs once in the C locale and again
 * under a French locale, whose decimal comma must change no result. Further tests cover FormatV's
 * length limit, null input, and floats too large or too small for a double.
 */
#include "Numbers.h"

#include <gtest/gtest.h>

#include <cctype>
#include <climits>
#include <clocale>
#include <cstdarg>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

// For "010" AtoI gives 10 but ScanInt reads octal 8. For "09" the scan stops after the 0, because
// 9 is no octal digit. Values past int range are clamped to INT_MAX or INT_MIN.
struct IntCase {
    const char* text;
    int atoi;
    bool scanOk;
    int scan;
};

// AtoI is C atoi; ScanInt is "%i" (hex and octal prefixes).
const IntCase kIntCases[] = {
    {"42", 42, true, 42},
    {"  \t-17xyz", -17, true, -17},
    {"+8", 8, true, 8},
    {"", 0, false, 0},
    {"abc", 0, false, 0},
    {"- 5", 0, false, 0},
    {"0x1F", 0, true, 31},
    {"0XfF", 0, true, 255},
    {"0xff0000", 0, true, 0xff0000},
    {"0x", 0, true, 0},
    {"010", 10, true, 8},
    {"09", 9, true, 0},
    {"0", 0, true, 0},
    {"-0x10", 0, true, -16},
    {"12.9", 12, true, 12},
    {"2147483647", INT_MAX, true, INT_MAX},
    {"99999999999", INT_MAX, true, INT_MAX},
    {"-99999999999", INT_MIN, true, INT_MIN},
    {"0xFFFFFFFF", 0, true, -1},
};

// "1,5" reads as 1.0 because the comma ends the number, and the French run proves that holds there
// too.
struct FloatCase {
    const char* text;
    double value;
};

const FloatCase kFloatCases[] = {
    {"3.5", 3.5}, {"  -2.25abc", -2.25}, {"+1e3", 1000.0},         {"1,5", 1.0}, {".5", 0.5}, {"abc", 0.0}, {"", 0.0},
    {"7", 7.0},   {"1e-2", 0.01},        {"-0.000001", -0.000001},
};

struct FormatCase {
    double value;
    const char* text;
};

// FormatFloat writes six decimals: 2/3 rounds up to 0.666667, 0.0000004 rounds to zero, and 1e20
// is written in full.
const FormatCase kFormatCases[] = {
    {0.0, "0.000000"},       {3.5, "3.500000"},
    {-2.25, "-2.250000"},    {1.0 / 3.0, "0.333333"},
    {2.0 / 3.0, "0.666667"}, {123456789.5, "123456789.500000"},
    {0.0000004, "0.000000"}, {1e20, "100000000000000000000.000000"},
};

void CheckAll() {
    for (const IntCase& c : kIntCases) {
        EXPECT_EQ(platform::AtoI(c.text), c.atoi) << c.text;
        // Out starts at 12345 so a failed scan can be shown to leave it untouched.
        int out = 12345;
        EXPECT_EQ(platform::ScanInt(c.text, &out), c.scanOk) << c.text;
        if (c.scanOk)
            EXPECT_EQ(out, c.scan) << c.text;
        else
            EXPECT_EQ(out, 12345) << c.text;
    }
    for (const FloatCase& c : kFloatCases) EXPECT_DOUBLE_EQ(platform::AtoF(c.text), c.value) << c.text;
    for (const FormatCase& c : kFormatCases) EXPECT_EQ(platform::FormatFloat(c.value), c.text) << c.value;
    EXPECT_EQ(platform::FormatInt(INT_MIN), "-2147483648");
    EXPECT_EQ(platform::FormatUInt(4000000000u), "4000000000");
    // The "%s" inside an argument is copied as plain text, not formatted again.
    EXPECT_EQ(platform::FormatC("%d|%f|%.2f|%s", 7, 1.25, 0.125, "a%sb"), "7|1.250000|0.12|a%sb");
    // Output of over 600 characters is returned whole.
    const std::string longText(600, 'z');
    EXPECT_EQ(platform::FormatC("<%s>", longText.c_str()), "<" + longText + ">");
}

TEST(Numbers, TableInTheCLocale) { CheckAll(); }

// A log line or a message box of fixed room: the text is cut, in the C locale
// like every other number written.
std::string Limited(std::size_t limit, const char* format, ...) {
    va_list args;
    va_start(args, format);
    // The caller's variadic arguments are handed on as a va_list, which must be ended after
    // FormatV has used it.
    std::string text = platform::FormatV(limit, format, args);
    va_end(args);
    return text;
}

TEST(Numbers, FormatVCutsAtItsLimit) {
    // The limit is the count of characters kept. "abcdefgh" keeps 5, "2.5" fits whole, the 2047
    // limit drops the trailing "!", and a null format gives an empty string.
    EXPECT_EQ(Limited(5, "%s", "abcdefgh"), "abcde");
    EXPECT_EQ(Limited(5, "%.1f", 2.5), "2.5");
    const std::string longText(3000, 'y');
    EXPECT_EQ(Limited(2047, "%s!", longText.c_str()), longText.substr(0, 2047));
    EXPECT_EQ(Limited(100, nullptr), "");
}

TEST(Numbers, SameResultsUnderAFrenchLocale) {
    // Locale names differ between systems, so each is tried in turn and the first that setlocale
    // accepts is used.
    const char* names[] = {"fr_FR.UTF-8", "fr_FR.utf8", "fr_FR", "fr_FR@euro", "fr_FR.ISO-8859-1"};
    const char* chosen = nullptr;
    for (const char* name : names) {
        if (std::setlocale(LC_ALL, name)) {
            chosen = name;
            break;
        }
    }
    if (!chosen) GTEST_SKIP() << "no French locale is installed on this machine";
    // The locale really writes a decimal comma, so the table below proves
    // something.
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%.1f", 1.5);
    ASSERT_STREQ(buffer, "1,5") << chosen;
    CheckAll();
    // Puts the C locale back so later tests read and write numbers as usual.
    std::setlocale(LC_ALL, "C");
}

TEST(Numbers, NullTextReadsAsNothing) {
    int out = 3;
    EXPECT_EQ(platform::AtoI(nullptr), 0);
    EXPECT_EQ(platform::AtoF(nullptr), 0.0);
    EXPECT_FALSE(platform::ScanInt(nullptr, &out));
    EXPECT_EQ(out, 3);
}

TEST(Numbers, HexDigitsInEitherCaseAndNothingElse) {
    const std::string digits = "0123456789abcdef";
    for (int value = 0; value < 16; ++value) {
        const char digit = digits[static_cast<std::size_t>(value)];
        EXPECT_EQ(platform::HexValue(digit), value) << digit;
        EXPECT_EQ(platform::HexValue(std::toupper(static_cast<unsigned char>(digit))), value) << digit;
    }
    // Neighbours of the digit ranges ('/', ':', '@', '`', 'g'), a negative value and a
    // sign-extended char byte must all give -1.
    for (int c : std::initializer_list<int>{'g', 'G', '/', ':', '@', '`', ' ', '\0', -1, 0xe9, static_cast<char>(0xc3)})
        EXPECT_EQ(platform::HexValue(c), -1) << c;
}

TEST(Numbers, HugeAndTinyFloatsFollowC) {
    EXPECT_TRUE(std::isinf(platform::AtoF("1e999")));
    EXPECT_EQ(platform::AtoF("1e-999"), 0.0);
    EXPECT_TRUE(std::isinf(platform::AtoF("-inf")));
}

// Out of range goes to zero or infinity by the size of the number, not by the
// sign of its exponent.
TEST(Numbers, OutOfRangeFloatsGoByTheirMagnitude) {
    struct Case {
        std::string text;
        double value;  // 0 or +-infinity
    } cases[] = {
        {"0." + std::string(400, '0') + "1", 0.0},
        {"-0." + std::string(400, '0') + "1", -0.0},
        {"1" + std::string(400, '0'), HUGE_VAL},
        {"1" + std::string(400, '0') + "e-5", HUGE_VAL},
        {"0." + std::string(10, '0') + "1e-400", 0.0},
        {"0.0001e400", HUGE_VAL},
        {"-1" + std::string(400, '0') + ".5", -HUGE_VAL},
        {"12e-999", 0.0},
        {"1e999", HUGE_VAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 12) + "... " + std::to_string(c.text.size()));
        double value = platform::AtoF(c.text.c_str());
        EXPECT_EQ(value, c.value);
        // Signbit tells -0.0 from 0.0, which EXPECT_EQ alone treats as equal.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
    }
}

}  // namespace
