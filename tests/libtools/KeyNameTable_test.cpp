/*
 * Tests that KeyNameTable maps key scan codes, layout key symbols and mouse button numbers to the
 * names scripts use, and back again. kVirtualKeys fixes the 57 VK_ names and their scan codes.
 * Letter and digit keys take CK_ names decided by the symbol the layout sends, so a layout that
 * moves letters moves names with them, while a VK_ key keeps its name whatever the symbol. Rows
 * exposes the table itself, and each row must be found again by scan code, SDL scancode and evdev
 * code. AllNames lists every name in a fixed order.
 */
#include "KeyNameTable.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

namespace {

// The response-key vocabulary as scripts written for the suite use it.
const std::vector<std::pair<std::uint32_t, std::string>> kVirtualKeys = {
    {0x01, "VK_ESCAPE"},      {0x0E, "VK_BACK"},        {0x0F, "VK_TAB"},       {0x1C, "VK_ENTER"},
    {0x1D, "VK_LCONTROL"},    {0x2A, "VK_LSHIFT"},      {0x36, "VK_RSHIFT"},    {0x37, "VK_MULTIPLY"},
    {0x38, "VK_LALT"},        {0x39, "VK_SPACE"},       {0x3A, "VK_CAPITAL"},   {0x3B, "VK_F1"},
    {0x3C, "VK_F2"},          {0x3D, "VK_F3"},          {0x3E, "VK_F4"},        {0x3F, "VK_F5"},
    {0x40, "VK_F6"},          {0x41, "VK_F7"},          {0x42, "VK_F8"},        {0x43, "VK_F9"},
    {0x44, "VK_F10"},         {0x45, "VK_NUMLOCK"},     {0x46, "VK_SCROLL"},    {0x47, "VK_NUMPAD7"},
    {0x48, "VK_NUMPAD8"},     {0x49, "VK_NUMPAD9"},     {0x4A, "VK_SUBSTRACT"}, {0x4B, "VK_NUMPAD4"},
    {0x4C, "VK_NUMPAD5"},     {0x4D, "VK_NUMPAD6"},     {0x4E, "VK_ADD"},       {0x4F, "VK_NUMPAD1"},
    {0x50, "VK_NUMPAD2"},     {0x51, "VK_NUMPAD3"},     {0x52, "VK_NUMPAD0"},   {0x53, "VK_DECIMAL"},
    {0x57, "VK_F11"},         {0x58, "VK_F12"},         {0x64, "VK_F13"},       {0x65, "VK_F14"},
    {0x66, "VK_F15"},         {0x9C, "VK_NUMPADENTER"}, {0x9D, "VK_RCONTROL"},  {0xB5, "VK_DIVIDE"},
    {0xB7, "VK_PRINTSCREEN"}, {0xB8, "VK_RALT"},        {0xC5, "VK_PAUSE"},     {0xC7, "VK_HOME"},
    {0xC8, "VK_ARROWUP"},     {0xC9, "VK_PAGEUP"},      {0xCB, "VK_ARROWLEFT"}, {0xCD, "VK_ARROWRIGHT"},
    {0xCF, "VK_END"},         {0xD0, "VK_ARROWDOWN"},   {0xD1, "VK_PAGEDOWN"},  {0xD2, "VK_INSERT"},
    {0xD3, "VK_DELETE"},
};

TEST(KeyNameTable, EveryVirtualKeyNameMapsBothWays) {
    // The count catches a table that lost or gained an entry, which the loop alone would not.
    ASSERT_EQ(kVirtualKeys.size(), 57u);
    for (const auto& [code, name] : kVirtualKeys) {
        SCOPED_TRACE(name);
        EXPECT_STREQ(KeyNameTable::GetKeyName(code), name.c_str());
        EXPECT_EQ(KeyNameTable::ScanCodeOfName(name), code);
        // Whatever the layout says, a VK key keeps its name.
        EXPECT_EQ(KeyNameTable::NameForKey(code, 'a', nullptr), name);
        // The row found by scan code must come back from its own SDL and evdev codes, so the three
        // lookups agree row for row.
        const KeyRow* row = KeyNameTable::FindByScanCode(code);
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(KeyNameTable::FindBySdl(row->sdlScancode), row);
        EXPECT_EQ(KeyNameTable::FindByEvdev(row->evdevCode), row);
    }
    int named = 0;
    // Counting rows with a vkName checks that no row outside kVirtualKeys carries a VK name.
    for (const KeyRow& row : KeyNameTable::Rows()) named += row.vkName != nullptr;
    EXPECT_EQ(named, 57);
}

TEST(KeyNameTable, CodesOutsideTheTableGiveOneBlank) {
    // Codes below, between and above the table's entries, and one wider than a byte, all give a
    // one-space string. 0x1E is the scan code of CK_A, so GetKeyName names only VK keys.
    for (std::uint32_t code : {0x00u, 0x02u, 0x1Eu, 0x33u, 0x56u, 0x59u, 0x9Bu, 0xDBu, 0xFFu, 0x1234u})
        EXPECT_STREQ(KeyNameTable::GetKeyName(code), " ") << code;
}

TEST(KeyNameTable, LettersAndDigitsOfAUsLayoutMapBothWays) {
    for (char c = 'A'; c <= 'Z'; ++c) {
        std::string name = std::string("CK_") + c;
        std::uint32_t code = KeyNameTable::ScanCodeOfName(name);
        ASSERT_NE(code, 0u) << name;
        char character = 0;
        // A lower-case symbol goes in, and both the name and the character come out upper case.
        EXPECT_EQ(KeyNameTable::NameForKey(code, c - 'A' + 'a', &character), name);
        EXPECT_EQ(character, c);
    }
    for (char c = '0'; c <= '9'; ++c) {
        std::string name = std::string("CK_") + c;
        std::uint32_t code = KeyNameTable::ScanCodeOfName(name);
        ASSERT_NE(code, 0u) << name;
        EXPECT_EQ(KeyNameTable::NameForKey(code, c, nullptr), name);
    }
    EXPECT_EQ(KeyNameTable::ScanCodeOfName("CK_A"), 0x1Eu);
    EXPECT_EQ(KeyNameTable::ScanCodeOfName("CK_7"), 0x08u);
    // A bare CK_ prefix and an unknown VK name both give 0, the value the loops above treat as not
    // found.
    EXPECT_EQ(KeyNameTable::ScanCodeOfName("CK_"), 0u);
    EXPECT_EQ(KeyNameTable::ScanCodeOfName("VK_NOPE"), 0u);
}

// scanCode is the physical key, keycode is the symbol that layout sends for it, and name and
// character are the answers expected.
struct LayoutCase {
    const char* layout;
    std::uint32_t scanCode;
    std::int32_t keycode;  // the layout's symbol for the key
    const char* name;
    char character;
};

TEST(KeyNameTable, NamesFollowTheSubjectsLayout) {
    const LayoutCase cases[] = {
        // French AZERTY: letters move, the digit row stays digits.
        {"azerty", 0x10, 'a', "CK_A", 'A'},
        {"azerty", 0x1E, 'q', "CK_Q", 'Q'},
        {"azerty", 0x2C, 'w', "CK_W", 'W'},
        {"azerty", 0x27, 'm', "CK_M", 'M'},
        {"azerty", 0x32, ',', " ", 0},
        {"azerty", 0x03, 0xE9, "CK_2", '2'},  // é
        {"azerty", 0x08, 0xE8, "CK_7", '7'},  // è
        {"azerty", 0x02, '&', "CK_1", '1'},
        {"azerty", 0x28, 0xF9, " ", 0},  // ù
        {"azerty", 0x47, 0x4000005F, "VK_NUMPAD7", 0},
        // Russian: Cyrillic letters answer as the Latin letter of their place.
        {"russian", 0x1E, 0x0444, "CK_A", 'A'},  // ф
        {"russian", 0x10, 0x0439, "CK_Q", 'Q'},  // й
        {"russian", 0x33, 0x0431, " ", 0},       // б on the comma key
        {"russian", 0x0B, '0', "CK_0", '0'},
        // US, the comma key and the sides of modifiers.
        {"us", 0x33, ',', " ", 0},
        {"us", 0x2A, 0x400000E1, "VK_LSHIFT", 0},
        {"us", 0xB8, 0x400000E6, "VK_RALT", 0},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + " " + c.name);
        // character starts as 'x' so the test can see it set to 0 for keys with no CK name.
        char character = 'x';
        EXPECT_EQ(KeyNameTable::NameForKey(c.scanCode, c.keycode, &character), c.name);
        EXPECT_EQ(character, c.character);
    }
}

TEST(KeyNameTable, ButtonNames) {
    // Buttons 1 to 32 are named with two digits (BK_01, not BK_1), and each name parses back to
    // its number.
    for (int b = 1; b <= 32; ++b) {
        std::string name = KeyNameTable::ButtonName(b);
        char expected[8];
        std::snprintf(expected, sizeof expected, "BK_%02d", b);
        EXPECT_EQ(name, expected);
        EXPECT_EQ(KeyNameTable::ButtonOfName(name), b);
    }
    for (int b : {0, 33, -1}) EXPECT_EQ(KeyNameTable::ButtonName(b), "");
    // A name that is out of range, has one or three digits, has a non-digit, or has the wrong
    // prefix gives 0.
    for (const char* name : {"BK_00", "BK_33", "BK_1", "BK_1a", "CK_01", "BK_123"})
        EXPECT_EQ(KeyNameTable::ButtonOfName(name), 0) << name;
}

TEST(KeyNameTable, FullVocabularyInChooserOrder) {
    std::vector<std::string> names = KeyNameTable::AllNames();
    // 26 letters, then 10 digits, then 57 VK keys, then 32 buttons: index 26 is the first digit,
    // 36 the first VK key and 92 the last.
    ASSERT_EQ(names.size(), 26u + 10u + 57u + 32u);
    EXPECT_EQ(names.front(), "CK_A");
    EXPECT_EQ(names[25], "CK_Z");
    EXPECT_EQ(names[26], "CK_0");
    EXPECT_EQ(names[36], "VK_ESCAPE");
    EXPECT_EQ(names[92], "VK_DELETE");
    EXPECT_EQ(names.back(), "BK_32");
    // A set the same size as the vector means no name appears twice.
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()).size(), names.size());
    std::set<std::uint32_t> codes;
    // insert returns false on a repeated scan code, so the check fails if two rows share one.
    for (const KeyRow& row : KeyNameTable::Rows()) EXPECT_TRUE(codes.insert(row.scanCode).second);
}

}  // namespace
