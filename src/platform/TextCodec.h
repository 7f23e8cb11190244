#pragma once
// Conversions between the suite's single-byte files (Windows-1252) and the
// UTF-8 that Qt, SDL_ttf and Linux editors use.
#include <string>
#include <string_view>

namespace platform {

// Every byte to its character (0x81, 0x8D, 0x8F, 0x90, 0x9D, which have no
// character, become the control characters of the same number).
std::string Cp1252ToUtf8(std::string_view bytes);
// Every character to its byte; a character without one, or an invalid byte
// sequence, becomes '?'.
std::string Utf8ToCp1252(std::string_view utf8);
// The first character of a UTF-8 text that Windows-1252 has no byte for (as
// its UTF-8 bytes; a broken sequence gives its first byte), "" when every
// character has one. Lets a caller refuse a text instead of writing '?'.
std::string FirstCharacterWithoutCp1252(std::string_view utf8);
// True when the bytes are well-formed UTF-8 (no overlong forms, no surrogates,
// nothing above U+10FFFF).
bool IsValidUtf8(std::string_view bytes);
// Text for display: the bytes themselves when they are valid UTF-8, else read as
// Windows-1252. Plain ASCII is valid UTF-8 and stays as it is.
std::string DecodeForDisplay(std::string_view bytes);
// The inverse for text typed in a window: to UTF-8 when the file it goes to is
// UTF-8 (fileIsUtf8), else to Windows-1252.
std::string EncodeForFile(std::string_view utf8, bool fileIsUtf8);

}  // namespace platform
