/*
 * Holds one constant key table sorted by scan code and answers every lookup from it: scan codes by
 * binary search, SDL and evdev codes by a linear scan that returns the first match. NameForKey
 * combines each row's US letter and VK name with the layout's keycode to build a "CK_" name, and
 * otherwise falls back to GetKeyName. ScanCodeOfName and AllNames read the same rows back, while
 * the "BK_" button names are computed, not stored. There is no state beyond the constant table, so
 * every function is static and needs no call order.
 */
#include "KeyNameTable.h"

#include <algorithm>
#include <cstdio>

namespace {

// scan code, USB usage (SDL scancode), evdev code, VK name, US letter or digit
const std::vector<KeyRow> kRows = {
    {0x01, 41, 1, "VK_ESCAPE", 0},       {0x02, 30, 2, nullptr, '1'},       {0x03, 31, 3, nullptr, '2'},
    {0x04, 32, 4, nullptr, '3'},         {0x05, 33, 5, nullptr, '4'},       {0x06, 34, 6, nullptr, '5'},
    {0x07, 35, 7, nullptr, '6'},         {0x08, 36, 8, nullptr, '7'},       {0x09, 37, 9, nullptr, '8'},
    {0x0A, 38, 10, nullptr, '9'},        {0x0B, 39, 11, nullptr, '0'},      {0x0C, 45, 12, nullptr, 0},
    {0x0D, 46, 13, nullptr, 0},          {0x0E, 42, 14, "VK_BACK", 0},      {0x0F, 43, 15, "VK_TAB", 0},
    {0x10, 20, 16, nullptr, 'Q'},        {0x11, 26, 17, nullptr, 'W'},      {0x12, 8, 18, nullptr, 'E'},
    {0x13, 21, 19, nullptr, 'R'},        {0x14, 23, 20, nullptr, 'T'},      {0x15, 28, 21, nullptr, 'Y'},
    {0x16, 24, 22, nullptr, 'U'},        {0x17, 12, 23, nullptr, 'I'},      {0x18, 18, 24, nullptr, 'O'},
    {0x19, 19, 25, nullptr, 'P'},        {0x1A, 47, 26, nullptr, 0},        {0x1B, 48, 27, nullptr, 0},
    {0x1C, 40, 28, "VK_ENTER", 0},       {0x1D, 224, 29, "VK_LCONTROL", 0}, {0x1E, 4, 30, nullptr, 'A'},
    {0x1F, 22, 31, nullptr, 'S'},        {0x20, 7, 32, nullptr, 'D'},       {0x21, 9, 33, nullptr, 'F'},
    {0x22, 10, 34, nullptr, 'G'},        {0x23, 11, 35, nullptr, 'H'},      {0x24, 13, 36, nullptr, 'J'},
    {0x25, 14, 37, nullptr, 'K'},        {0x26, 15, 38, nullptr, 'L'},      {0x27, 51, 39, nullptr, 0},
    {0x28, 52, 40, nullptr, 0},          {0x29, 53, 41, nullptr, 0},        {0x2A, 225, 42, "VK_LSHIFT", 0},
    {0x2B, 49, 43, nullptr, 0},          {0x2C, 29, 44, nullptr, 'Z'},      {0x2D, 27, 45, nullptr, 'X'},
    {0x2E, 6, 46, nullptr, 'C'},         {0x2F, 25, 47, nullptr, 'V'},      {0x30, 5, 48, nullptr, 'B'},
    {0x31, 17, 49, nullptr, 'N'},        {0x32, 16, 50, nullptr, 'M'},      {0x33, 54, 51, nullptr, 0},
    {0x34, 55, 52, nullptr, 0},          {0x35, 56, 53, nullptr, 0},        {0x36, 229, 54, "VK_RSHIFT", 0},
    {0x37, 85, 55, "VK_MULTIPLY", 0},    {0x38, 226, 56, "VK_LALT", 0},     {0x39, 44, 57, "VK_SPACE", 0},
    {0x3A, 57, 58, "VK_CAPITAL", 0},     {0x3B, 58, 59, "VK_F1", 0},        {0x3C, 59, 60, "VK_F2", 0},
    {0x3D, 60, 61, "VK_F3", 0},          {0x3E, 61, 62, "VK_F4", 0},        {0x3F, 62, 63, "VK_F5", 0},
    {0x40, 63, 64, "VK_F6", 0},          {0x41, 64, 65, "VK_F7", 0},        {0x42, 65, 66, "VK_F8", 0},
    {0x43, 66, 67, "VK_F9", 0},          {0x44, 67, 68, "VK_F10", 0},       {0x45, 83, 69, "VK_NUMLOCK", 0},
    {0x46, 71, 70, "VK_SCROLL", 0},      {0x47, 95, 71, "VK_NUMPAD7", 0},   {0x48, 96, 72, "VK_NUMPAD8", 0},
    {0x49, 97, 73, "VK_NUMPAD9", 0},     {0x4A, 86, 74, "VK_SUBSTRACT", 0}, {0x4B, 92, 75, "VK_NUMPAD4", 0},
    {0x4C, 93, 76, "VK_NUMPAD5", 0},     {0x4D, 94, 77, "VK_NUMPAD6", 0},   {0x4E, 87, 78, "VK_ADD", 0},
    {0x4F, 89, 79, "VK_NUMPAD1", 0},     {0x50, 90, 80, "VK_NUMPAD2", 0},   {0x51, 91, 81, "VK_NUMPAD3", 0},
    {0x52, 98, 82, "VK_NUMPAD0", 0},     {0x53, 99, 83, "VK_DECIMAL", 0},   {0x56, 100, 86, nullptr, 0},
    {0x57, 68, 87, "VK_F11", 0},         {0x58, 69, 88, "VK_F12", 0},       {0x64, 104, 183, "VK_F13", 0},
    {0x65, 105, 184, "VK_F14", 0},       {0x66, 106, 185, "VK_F15", 0},     {0x9C, 88, 96, "VK_NUMPADENTER", 0},
    {0x9D, 228, 97, "VK_RCONTROL", 0},   {0xB5, 84, 98, "VK_DIVIDE", 0},    {0xB7, 70, 99, "VK_PRINTSCREEN", 0},
    {0xB8, 230, 100, "VK_RALT", 0},      {0xC5, 72, 119, "VK_PAUSE", 0},    {0xC7, 74, 102, "VK_HOME", 0},
    {0xC8, 82, 103, "VK_ARROWUP", 0},    {0xC9, 75, 104, "VK_PAGEUP", 0},   {0xCB, 80, 105, "VK_ARROWLEFT", 0},
    {0xCD, 79, 106, "VK_ARROWRIGHT", 0}, {0xCF, 77, 107, "VK_END", 0},      {0xD0, 81, 108, "VK_ARROWDOWN", 0},
    {0xD1, 78, 109, "VK_PAGEDOWN", 0},   {0xD2, 73, 110, "VK_INSERT", 0},   {0xD3, 76, 111, "VK_DELETE", 0},
    {0xDB, 227, 125, nullptr, 0},        {0xDC, 231, 126, nullptr, 0},      {0xDD, 101, 127, nullptr, 0},
};

// Tests the raw keycode, so a value above 0x7F, such as a Unicode letter, never counts as an ASCII
// letter.
bool IsAsciiLetter(std::int32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool IsAsciiDigit(std::int32_t c) { return c >= '0' && c <= '9'; }
// Only letter rows pass: digit rows and rows whose usLetter is 0 fail.
bool IsUsLetter(const KeyRow& row) { return row.usLetter >= 'A' && row.usLetter <= 'Z'; }
bool IsDigitRow(const KeyRow& row) { return IsAsciiDigit(row.usLetter); }

}  // namespace

// The table is a namespace-scope constant, so the returned reference stays valid for the whole
// run.
const std::vector<KeyRow>& KeyNameTable::Rows() { return kRows; }

// Binary search is correct only because the rows are in ascending scan-code order; a row inserted
// out of order would make lookups miss. Example: 0x54 has no row, so lower_bound stops at the 0x56
// row, the codes differ, and the result is nullptr.
const KeyRow* KeyNameTable::FindByScanCode(std::uint32_t scanCode) {
    auto it = std::lower_bound(kRows.begin(), kRows.end(), scanCode,
                               [](const KeyRow& row, std::uint32_t code) { return row.scanCode < code; });
    return it != kRows.end() && it->scanCode == scanCode ? &*it : nullptr;
}

// Linear scan in scan-code order; the first row carrying the code is returned.
const KeyRow* KeyNameTable::FindBySdl(int sdlScancode) {
    for (const KeyRow& row : kRows)
        if (row.sdlScancode == sdlScancode) return &row;
    return nullptr;
}

const KeyRow* KeyNameTable::FindByEvdev(int evdevCode) {
    for (const KeyRow& row : kRows)
        if (row.evdevCode == evdevCode) return &row;
    return nullptr;
}

// A row without a VK name (a letter, digit or punctuation key) also gives " ", as an unknown code
// does; e.g. 0x1E, the 'A' row, gives " ".
const char* KeyNameTable::GetKeyName(std::uint32_t scanCode) {
    const KeyRow* row = FindByScanCode(scanCode);
    return row && row->vkName ? row->vkName : " ";
}

std::string KeyNameTable::NameForKey(std::uint32_t scanCode, std::int32_t keycode, char* character) {
    // Cleared first, so every path that ends in a VK name or " " leaves 0.
    if (character) *character = 0;
    const KeyRow* row = FindByScanCode(scanCode);
    char c = 0;
    // Digit rows are tested first because they carry no VK name; their "CK_" digit comes from the
    // table, never from keycode.
    if (row && IsDigitRow(*row)) {
        // The digit row is the digits on every layout, whatever its unshifted
        // characters are (on AZERTY they are punctuation).
        c = row->usLetter;
    } else if (row && !row->vkName) {
        // Only rows without a VK name reach here, so keys such as VK_ENTER keep their name
        // whatever keycode the layout sends. Clearing bit 0x20 upper-cases ASCII: 'q' (0x71)
        // becomes 'Q' (0x51). A punctuation-place key that a layout gives a letter, e.g. keycode
        // 'm', yields "CK_M". Keycode 0, or a non-ASCII character below 0x40000000 (SDL sets that
        // bit on keys without a character), falls back to the row's US letter if it has one.
        if (IsAsciiLetter(keycode))
            c = static_cast<char>(keycode & ~0x20);  // upper case
        else if (IsAsciiDigit(keycode))
            c = static_cast<char>(keycode);
        else if ((keycode == 0 || (keycode >= 0x80 && keycode < 0x40000000)) && IsUsLetter(*row))
            // A letter of a non-Latin script (or an unknown layout): the key
            // answers as the Latin letter of its place.
            c = row->usLetter;
    }
    // c stays 0 for unknown scan codes, VK rows and punctuation keys with punctuation keycodes;
    // those take GetKeyName's result.
    if (c) {
        if (character) *character = c;
        return std::string("CK_") + c;
    }
    return GetKeyName(scanCode);
}

// Buttons outside 1..32 have no name. %02d pads to two digits, e.g. 7 gives "BK_07", and those
// five characters plus the terminator fit text[8].
std::string KeyNameTable::ButtonName(int button) {
    if (button < 1 || button > 32) return "";
    char text[8];
    std::snprintf(text, sizeof text, "%s%02d", "BK_", button);
    return text;
}

// The inverse of ButtonName, accepting only "BK_" followed by two ASCII digits: "BK_7" (too
// short), "BK_00" and "BK_33" (out of range) all give 0.
int KeyNameTable::ButtonOfName(const std::string& name) {
    if (name.size() != 5 || name.compare(0, 3, "BK_") != 0) return 0;
    if (!IsAsciiDigit(name[3]) || !IsAsciiDigit(name[4])) return 0;
    int n = (name[3] - '0') * 10 + (name[4] - '0');
    return n >= 1 && n <= 32 ? n : 0;
}

// A four-character "CK_" name is matched against usLetter only, case-sensitively: "CK_A" gives the
// A row's 0x1E, while "CK_a" gives 0. The usLetter != 0 test keeps a name whose fourth byte is NUL
// from matching a row without a letter. Other names are compared with each VK name; 0 marks a
// miss, and no row has scan code 0.
std::uint32_t KeyNameTable::ScanCodeOfName(const std::string& name) {
    if (name.size() == 4 && name.compare(0, 3, "CK_") == 0) {
        for (const KeyRow& row : kRows)
            if (row.usLetter != 0 && row.usLetter == name[3]) return row.scanCode;
        return 0;
    }
    for (const KeyRow& row : kRows)
        if (row.vkName && name == row.vkName) return row.scanCode;
    return 0;
}

// The "CK_" names are generated rather than read from the table, which relies on every letter and
// digit having a row; the VK names follow the table's scan-code order.
std::vector<std::string> KeyNameTable::AllNames() {
    std::vector<std::string> names;
    for (char c = 'A'; c <= 'Z'; ++c) names.push_back(std::string("CK_") + c);
    for (char c = '0'; c <= '9'; ++c) names.push_back(std::string("CK_") + c);
    for (const KeyRow& row : kRows)
        if (row.vkName) names.push_back(row.vkName);
    for (int b = 1; b <= 32; ++b) names.push_back(ButtonName(b));
    return names;
}
