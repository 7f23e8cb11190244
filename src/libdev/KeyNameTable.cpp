/*
 * Keeps one fixed table that links each key's scan code, SDL scancode and evdev code with an
 * optional VK_ name and an optional US letter or digit. The lookups find a row by any of the three
 * codes. NameForKey builds a key's name from its row and the layout's keycode: "CK_" plus one
 * letter or digit, else the row's VK name, else a single space. ButtonName and ButtonOfName
 * convert pad buttons 1 to 32 to and from "BK_nn". ScanCodeOfName reverses key names, and AllNames
 * lists every name these functions can produce.
 */
#include "KeyNameTable.h"

#include <SDL_scancode.h>

#include <algorithm>
#include <cstdio>

namespace {

// scan code, SDL scancode, evdev code, VK name, US letter or digit
const std::vector<KeyRow> kRows = {
    {0x01, SDL_SCANCODE_ESCAPE, 1, "VK_ESCAPE", 0},
    {0x02, SDL_SCANCODE_1, 2, nullptr, '1'},
    {0x03, SDL_SCANCODE_2, 3, nullptr, '2'},
    {0x04, SDL_SCANCODE_3, 4, nullptr, '3'},
    {0x05, SDL_SCANCODE_4, 5, nullptr, '4'},
    {0x06, SDL_SCANCODE_5, 6, nullptr, '5'},
    {0x07, SDL_SCANCODE_6, 7, nullptr, '6'},
    {0x08, SDL_SCANCODE_7, 8, nullptr, '7'},
    {0x09, SDL_SCANCODE_8, 9, nullptr, '8'},
    {0x0A, SDL_SCANCODE_9, 10, nullptr, '9'},
    {0x0B, SDL_SCANCODE_0, 11, nullptr, '0'},
    {0x0C, SDL_SCANCODE_MINUS, 12, nullptr, 0},
    {0x0D, SDL_SCANCODE_EQUALS, 13, nullptr, 0},
    {0x0E, SDL_SCANCODE_BACKSPACE, 14, "VK_BACK", 0},
    {0x0F, SDL_SCANCODE_TAB, 15, "VK_TAB", 0},
    {0x10, SDL_SCANCODE_Q, 16, nullptr, 'Q'},
    {0x11, SDL_SCANCODE_W, 17, nullptr, 'W'},
    {0x12, SDL_SCANCODE_E, 18, nullptr, 'E'},
    {0x13, SDL_SCANCODE_R, 19, nullptr, 'R'},
    {0x14, SDL_SCANCODE_T, 20, nullptr, 'T'},
    {0x15, SDL_SCANCODE_Y, 21, nullptr, 'Y'},
    {0x16, SDL_SCANCODE_U, 22, nullptr, 'U'},
    {0x17, SDL_SCANCODE_I, 23, nullptr, 'I'},
    {0x18, SDL_SCANCODE_O, 24, nullptr, 'O'},
    {0x19, SDL_SCANCODE_P, 25, nullptr, 'P'},
    {0x1A, SDL_SCANCODE_LEFTBRACKET, 26, nullptr, 0},
    {0x1B, SDL_SCANCODE_RIGHTBRACKET, 27, nullptr, 0},
    {0x1C, SDL_SCANCODE_RETURN, 28, "VK_ENTER", 0},
    {0x1D, SDL_SCANCODE_LCTRL, 29, "VK_LCONTROL", 0},
    {0x1E, SDL_SCANCODE_A, 30, nullptr, 'A'},
    {0x1F, SDL_SCANCODE_S, 31, nullptr, 'S'},
    {0x20, SDL_SCANCODE_D, 32, nullptr, 'D'},
    {0x21, SDL_SCANCODE_F, 33, nullptr, 'F'},
    {0x22, SDL_SCANCODE_G, 34, nullptr, 'G'},
    {0x23, SDL_SCANCODE_H, 35, nullptr, 'H'},
    {0x24, SDL_SCANCODE_J, 36, nullptr, 'J'},
    {0x25, SDL_SCANCODE_K, 37, nullptr, 'K'},
    {0x26, SDL_SCANCODE_L, 38, nullptr, 'L'},
    {0x27, SDL_SCANCODE_SEMICOLON, 39, nullptr, 0},
    {0x28, SDL_SCANCODE_APOSTROPHE, 40, nullptr, 0},
    {0x29, SDL_SCANCODE_GRAVE, 41, nullptr, 0},
    {0x2A, SDL_SCANCODE_LSHIFT, 42, "VK_LSHIFT", 0},
    {0x2B, SDL_SCANCODE_BACKSLASH, 43, nullptr, 0},
    {0x2C, SDL_SCANCODE_Z, 44, nullptr, 'Z'},
    {0x2D, SDL_SCANCODE_X, 45, nullptr, 'X'},
    {0x2E, SDL_SCANCODE_C, 46, nullptr, 'C'},
    {0x2F, SDL_SCANCODE_V, 47, nullptr, 'V'},
    {0x30, SDL_SCANCODE_B, 48, nullptr, 'B'},
    {0x31, SDL_SCANCODE_N, 49, nullptr, 'N'},
    {0x32, SDL_SCANCODE_M, 50, nullptr, 'M'},
    {0x33, SDL_SCANCODE_COMMA, 51, nullptr, 0},
    {0x34, SDL_SCANCODE_PERIOD, 52, nullptr, 0},
    {0x35, SDL_SCANCODE_SLASH, 53, nullptr, 0},
    {0x36, SDL_SCANCODE_RSHIFT, 54, "VK_RSHIFT", 0},
    {0x37, SDL_SCANCODE_KP_MULTIPLY, 55, "VK_MULTIPLY", 0},
    {0x38, SDL_SCANCODE_LALT, 56, "VK_LALT", 0},
    {0x39, SDL_SCANCODE_SPACE, 57, "VK_SPACE", 0},
    {0x3A, SDL_SCANCODE_CAPSLOCK, 58, "VK_CAPITAL", 0},
    {0x3B, SDL_SCANCODE_F1, 59, "VK_F1", 0},
    {0x3C, SDL_SCANCODE_F2, 60, "VK_F2", 0},
    {0x3D, SDL_SCANCODE_F3, 61, "VK_F3", 0},
    {0x3E, SDL_SCANCODE_F4, 62, "VK_F4", 0},
    {0x3F, SDL_SCANCODE_F5, 63, "VK_F5", 0},
    {0x40, SDL_SCANCODE_F6, 64, "VK_F6", 0},
    {0x41, SDL_SCANCODE_F7, 65, "VK_F7", 0},
    {0x42, SDL_SCANCODE_F8, 66, "VK_F8", 0},
    {0x43, SDL_SCANCODE_F9, 67, "VK_F9", 0},
    {0x44, SDL_SCANCODE_F10, 68, "VK_F10", 0},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR, 69, "VK_NUMLOCK", 0},
    {0x46, SDL_SCANCODE_SCROLLLOCK, 70, "VK_SCROLL", 0},
    {0x47, SDL_SCANCODE_KP_7, 71, "VK_NUMPAD7", 0},
    {0x48, SDL_SCANCODE_KP_8, 72, "VK_NUMPAD8", 0},
    {0x49, SDL_SCANCODE_KP_9, 73, "VK_NUMPAD9", 0},
    {0x4A, SDL_SCANCODE_KP_MINUS, 74, "VK_SUBSTRACT", 0},
    {0x4B, SDL_SCANCODE_KP_4, 75, "VK_NUMPAD4", 0},
    {0x4C, SDL_SCANCODE_KP_5, 76, "VK_NUMPAD5", 0},
    {0x4D, SDL_SCANCODE_KP_6, 77, "VK_NUMPAD6", 0},
    {0x4E, SDL_SCANCODE_KP_PLUS, 78, "VK_ADD", 0},
    {0x4F, SDL_SCANCODE_KP_1, 79, "VK_NUMPAD1", 0},
    {0x50, SDL_SCANCODE_KP_2, 80, "VK_NUMPAD2", 0},
    {0x51, SDL_SCANCODE_KP_3, 81, "VK_NUMPAD3", 0},
    {0x52, SDL_SCANCODE_KP_0, 82, "VK_NUMPAD0", 0},
    {0x53, SDL_SCANCODE_KP_PERIOD, 83, "VK_DECIMAL", 0},
    {0x56, SDL_SCANCODE_NONUSBACKSLASH, 86, nullptr, 0},
    {0x57, SDL_SCANCODE_F11, 87, "VK_F11", 0},
    {0x58, SDL_SCANCODE_F12, 88, "VK_F12", 0},
    {0x64, SDL_SCANCODE_F13, 183, "VK_F13", 0},
    {0x65, SDL_SCANCODE_F14, 184, "VK_F14", 0},
    {0x66, SDL_SCANCODE_F15, 185, "VK_F15", 0},
    {0x9C, SDL_SCANCODE_KP_ENTER, 96, "VK_NUMPADENTER", 0},
    {0x9D, SDL_SCANCODE_RCTRL, 97, "VK_RCONTROL", 0},
    {0xB5, SDL_SCANCODE_KP_DIVIDE, 98, "VK_DIVIDE", 0},
    {0xB7, SDL_SCANCODE_PRINTSCREEN, 99, "VK_PRINTSCREEN", 0},
    {0xB8, SDL_SCANCODE_RALT, 100, "VK_RALT", 0},
    {0xC5, SDL_SCANCODE_PAUSE, 119, "VK_PAUSE", 0},
    {0xC7, SDL_SCANCODE_HOME, 102, "VK_HOME", 0},
    {0xC8, SDL_SCANCODE_UP, 103, "VK_ARROWUP", 0},
    {0xC9, SDL_SCANCODE_PAGEUP, 104, "VK_PAGEUP", 0},
    {0xCB, SDL_SCANCODE_LEFT, 105, "VK_ARROWLEFT", 0},
    {0xCD, SDL_SCANCODE_RIGHT, 106, "VK_ARROWRIGHT", 0},
    {0xCF, SDL_SCANCODE_END, 107, "VK_END", 0},
    {0xD0, SDL_SCANCODE_DOWN, 108, "VK_ARROWDOWN", 0},
    {0xD1, SDL_SCANCODE_PAGEDOWN, 109, "VK_PAGEDOWN", 0},
    {0xD2, SDL_SCANCODE_INSERT, 110, "VK_INSERT", 0},
    {0xD3, SDL_SCANCODE_DELETE, 111, "VK_DELETE", 0},
    {0xDB, SDL_SCANCODE_LGUI, 125, nullptr, 0},
    {0xDC, SDL_SCANCODE_RGUI, 126, nullptr, 0},
    {0xDD, SDL_SCANCODE_APPLICATION, 127, nullptr, 0},
};

bool IsAsciiLetter(std::int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(std::int32_t c) { return c >= '0' && c <= '9'; }
// Letters only, so digit rows and rows with 0 are excluded.
bool IsUsLetter(const KeyRow& row) { return row.usLetter >= 'A' && row.usLetter <= 'Z'; }
// Digit rows are the ten whose usLetter is '0' to '9'.
bool IsDigitRow(const KeyRow& row) { return IsAsciiDigit(row.usLetter); }

}  // namespace

// Returns the static table itself, so the reference stays valid for the whole process.
const std::vector<KeyRow>& KeyNameTable::Rows() { return kRows; }

// The binary search relies on kRows being in ascending scanCode order, which every row keeps; a
// row added out of order would make some lookups miss. For an absent code such as 0x54,
// lower_bound lands on the 0x56 row, the codes differ, and nullptr is returned.
const KeyRow* KeyNameTable::FindByScanCode(std::uint32_t scanCode) {
    auto it = std::lower_bound(kRows.begin(), kRows.end(), scanCode,
                               [](const KeyRow& row, std::uint32_t code) { return row.scanCode < code; });
    return it != kRows.end() && it->scanCode == scanCode ? &*it : nullptr;
}

// A linear scan that returns the first row with this SDL scancode, or nullptr when none has it.
const KeyRow* KeyNameTable::FindBySdl(int sdlScancode) {
    for (const KeyRow& row : kRows)
        if (row.sdlScancode == sdlScancode) return &row;
    return nullptr;
}

// Linear because evdev codes are not sorted in the table: the 0x66 row has 185 while the 0x9C row
// after it has 96.
const KeyRow* KeyNameTable::FindByEvdev(int evdevCode) {
    for (const KeyRow& row : kRows)
        if (row.evdevCode == evdevCode) return &row;
    return nullptr;
}

// A scan code missing from the table, or a row without a VK name such as 0x10, gives " ".
const char* KeyNameTable::GetKeyName(std::uint32_t scanCode) {
    const KeyRow* row = FindByScanCode(scanCode);
    return row && row->vkName ? row->vkName : " ";
}

std::string KeyNameTable::NameForKey(std::uint32_t scanCode, std::int32_t keycode, char* character) {
    // Zeroed first, so a caller reading it after a VK-name or " " result sees 0.
    if (character) *character = 0;
    const KeyRow* row = FindByScanCode(scanCode);
    char c = 0;
    // The digit-row test comes first, so these rows name their digit whatever keycode the layout
    // reports.
    if (row && IsDigitRow(*row)) {
        // The digit row is the digits on every layout, whatever its unshifted
        // characters are (on AZERTY they are punctuation).
        c = row->usLetter;
    } else if (row && !row->vkName) {
        // Only rows without a VK name take their name from the keycode. Clearing bit 0x20
        // upper-cases a letter: 'q' (0x71) becomes 'Q' (0x51), and 'Q' stays as it is.
        if (IsAsciiLetter(keycode))
            c = static_cast<char>(keycode & ~0x20);  // upper case
        else if (IsAsciiDigit(keycode))
            c = static_cast<char>(keycode);
        else if ((keycode == 0 || (keycode >= 0x80 && keycode < 0x40000000)) && IsUsLetter(*row))
            // A letter of a non-Latin script (or an unknown layout): the key
            // answers as the Latin letter of its place.
            c = row->usLetter;
    }
    // Any letter or digit found gives "CK_" plus it; on the semicolon row (0x27), a keycode of 'm'
    // gives "CK_M".
    if (c) {
        if (character) *character = c;
        return std::string("CK_") + c;
    }
    // Otherwise the row's VK name, or " ".
    return GetKeyName(scanCode);
}

std::string KeyNameTable::ButtonName(int button) {
    // Outside 1 to 32 the name is empty.
    if (button < 1 || button > 32) return "";
    char text[8];
    // Zero-padded to two digits, so 7 gives "BK_07"; eight bytes hold "BK_32" and its terminator.
    std::snprintf(text, sizeof text, "%s%02d", "BK_", button);
    return text;
}

int KeyNameTable::ButtonOfName(const std::string& name) {
    // The exact inverse of ButtonName: "BK_7" is too short and returns 0, as do "BK_00" and
    // "BK_33".
    if (name.size() != 5 || name.compare(0, 3, "BK_") != 0) return 0;
    if (!IsAsciiDigit(name[3]) || !IsAsciiDigit(name[4])) return 0;
    int n = (name[3] - '0') * 10 + (name[4] - '0');
    return n >= 1 && n <= 32 ? n : 0;
}

std::uint32_t KeyNameTable::ScanCodeOfName(const std::string& name) {
    // Only upper-case letters and digits are stored, so "CK_q" returns 0; the first row holding
    // that character wins.
    if (name.size() == 4 && name.compare(0, 3, "CK_") == 0) {
        for (const KeyRow& row : kRows)
            if (row.usLetter != 0 && row.usLetter == name[3]) return row.scanCode;
        return 0;
    }
    // 0 means not found, since no row has scan code 0.
    for (const KeyRow& row : kRows)
        if (row.vkName && name == row.vkName) return row.scanCode;
    return 0;
}

// Lists the 26 letters, the 10 digits, the VK names in table order and then the 32 buttons; each
// CK_ name has a table row, so ScanCodeOfName or ButtonOfName maps every listed name back.
std::vector<std::string> KeyNameTable::AllNames() {
    std::vector<std::string> names;
    for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string("CK_") + c);
    for (char c = '0'; c <= '9'; ++c) names.push_back(std::string("CK_") + c);
    for (const KeyRow& row : kRows)
        if (row.vkName) names.push_back(row.vkName);
    for (int b = 1; b <= 32; ++b) names.push_back(ButtonName(b));
    return names;
}
