/*
 * Converts between Windows-1252 bytes and UTF-8. One direction maps bytes 0x80..0x9F through kHigh
 * and every other byte to the code point of the same number. The other decodes each UTF-8 sequence
 * with DecodeOne, maps it back with ToCp1252 and writes '?' where that fails. The display and file
 * helpers choose a direction by validity or by a flag.
 */
#include "TextCodec.h"

#include <cstdint>

namespace platform {

namespace {

// Code points of the bytes 0x80..0x9F; the five unassigned bytes keep their own
// number.
constexpr uint16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Chooses one to four bytes by range; for example 0xE9 gives 0xC0|(0xE9>>6) = 0xC3, then 0x80|0x29
// = 0xA9. Callers here pass at most U+FFFF, so the four-byte branch goes unused.
void AppendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Decodes one sequence at i; returns its length, or 0 when it is not
// well-formed UTF-8.
size_t DecodeOne(std::string_view s, size_t i, uint32_t& cp) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        cp = c;
        return 1;
    }
    size_t len;
    uint32_t min;
    // Lead bytes 0xC0 and 0xC1 fall to the else branch, since they could only start overlong
    // two-byte forms.
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
        cp = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        cp = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        cp = c & 0x07;
        min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text fails here, before any byte past the end is read.
    if (i + len > s.size()) return 0;
    for (size_t k = 1; k < len; ++k) {
        unsigned char cc = static_cast<unsigned char>(s[i + k]);
        if ((cc & 0xC0) != 0x80) return 0;
        cp = (cp << 6) | (cc & 0x3F);
    }
    // min rejects overlong forms: E0 80 80 builds 0, below 0x800, so it returns 0.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return len;
}

int ToCp1252(uint32_t cp) {
    // Other code points get a byte only when kHigh lists them, at 0x80 plus their index; U+0081
    // thus maps back to byte 0x81.
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF)) return static_cast<int>(cp);
    for (int k = 0; k < 32; ++k) {
        if (kHigh[k] == cp) return 0x80 + k;
    }
    return -1;
}

}  // namespace

std::string Cp1252ToUtf8(std::string_view bytes) {
    std::string out;
    // Only an estimate: a byte that maps to three UTF-8 bytes can still make the string grow.
    out.reserve(bytes.size() + bytes.size() / 2);
    for (char ch : bytes) {
        unsigned char c = static_cast<unsigned char>(ch);
        if (c < 0x80) {
            out += ch;
        } else if (c < 0xA0) {
            AppendUtf8(out, kHigh[c - 0x80]);
        } else {
            AppendUtf8(out, c);
        }
    }
    return out;
}

std::string Utf8ToCp1252(std::string_view utf8) {
    std::string out;
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = 0;
        size_t len = DecodeOne(utf8, i, cp);
        if (len == 0) {
            out += '?';
            ++i;
            continue;
        }
        int b = ToCp1252(cp);
        out += b < 0 ? '?' : static_cast<char>(b);
        i += len;
    }
    return out;
}

std::string FirstCharacterWithoutCp1252(std::string_view utf8) {
    size_t i = 0;
    while (i < utf8.size()) {
        uint32_t cp = 0;
        size_t len = DecodeOne(utf8, i, cp);
        if (len == 0) return std::string(utf8.substr(i, 1));
        if (ToCp1252(cp) < 0) return std::string(utf8.substr(i, len));
        i += len;
    }
    return std::string();
}

bool IsValidUtf8(std::string_view bytes) {
    size_t i = 0;
    while (i < bytes.size()) {
        uint32_t cp = 0;
        size_t len = DecodeOne(bytes, i, cp);
        if (len == 0) return false;
        i += len;
    }
    return true;
}

std::string DecodeForDisplay(std::string_view bytes) {
    // Bytes that happen to form valid UTF-8 are shown as UTF-8 and never read as Windows-1252.
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Cp1252ToUtf8(bytes);
}

std::string EncodeForFile(std::string_view utf8, bool fileIsUtf8) {
    if (fileIsUtf8) return std::string(utf8);
    return Utf8ToCp1252(utf8);
}

}  // namespace platform
