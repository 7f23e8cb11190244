#pragma once
// Case rules of the suite's keywords, section names and key names: ASCII
// letters only, whatever the process locale is (a Turkish or French locale
// must not change which script words match).
#include <string>
#include <string_view>

namespace platform {

// White space, in the three sets the suite's formats define. Each set has its
// reason; a caller picks the one of the format it reads.
// A blank of an INI line: space and tab, what trims a section name, a key name
// and a value (a form feed or a vertical tab inside a value is text).
constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }
// White space before a number, as the C library's conversions skip it in the
// "C" locale: space, \t, \n, \v, \f and \r.
constexpr bool IsCSpace(char c) { return IsBlank(c) || (c >= '\n' && c <= '\r'); }
// HTML's ASCII white space: space, \t, \n, \f and \r (no vertical tab).
constexpr bool IsHtmlSpace(char c) { return IsCSpace(c) && c != '\v'; }

// 'a' to 'z' become 'A' to 'Z'; every other byte stays.
char ToUpperAscii(char c);
std::string ToUpperAscii(std::string text);
// 'A' to 'Z' become 'a' to 'z'; every other byte stays.
char ToLowerAscii(char c);
// 'A' to 'Z' and 'a' to 'z'; no byte of another character, whatever the locale.
bool IsAsciiLetter(char c);
// An ASCII letter or '0' to '9'.
bool IsAsciiAlnum(char c);
// The same text when ASCII letters are compared without case.
bool EqualsNoCase(std::string_view a, std::string_view b);
// word occurs in text, ASCII letters compared without case (an empty word
// occurs in every text).
bool ContainsNoCase(std::string_view text, std::string_view word);

}  // namespace platform
