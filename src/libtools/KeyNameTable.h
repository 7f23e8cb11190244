#pragma once
// The response-key vocabulary of the suite, shared by the runner's input and the
// editor's key capture:
//   "CK_" + a letter or digit   the key that carries it on the subject's layout
//   "VK_" + a name              the other keys of a fixed table
//   "BK_" + two digits          a joystick button, "BK_01" to "BK_32"
// One table keyed by the keyboard scan code (the set-1 codes that experiment
// scripts and logs have always used, extended keys as 0x80 + code). Each row
// also names the same physical key by its USB usage (SDL's scancode) and its
// evdev code (the X11 keycode less 8), so any front end, the runner's SDL
// input as the editor's key capture, finds the row of a key it receives and
// gives the same name. Plain C++: nothing here needs SDL or Qt.
#include <cstdint>
#include <string>
#include <vector>

struct KeyRow {
    std::uint32_t scanCode;  // set-1 scan code (extended keys 0x80 + code)
    int sdlScancode;         // USB usage of the key, which is SDL's SDL_Scancode
    int evdevCode;           // Linux input event code (X11 keycode - 8)
    const char* vkName;      // "VK_..." name, or nullptr for a key without one
    char usLetter;           // letter or digit the key carries on a US layout, else 0
};

class KeyNameTable {
public:
    // Every row, in scan-code order.
    static const std::vector<KeyRow>& Rows();
    // The "VK_" name of a scan code; " " (one blank) for any other code.
    static const char* GetKeyName(std::uint32_t scanCode);

    // Rows by the other key numbers; nullptr when the key has no row.
    static const KeyRow* FindByScanCode(std::uint32_t scanCode);
    static const KeyRow* FindBySdl(int sdlScancode);
    static const KeyRow* FindByEvdev(int evdevCode);
    // X11 keycodes are the evdev codes plus 8.
    static const KeyRow* FindByX11Keycode(int keycode) { return FindByEvdev(keycode - 8); }

    // The name of a key as the subject's layout labels it. keycode is the
    // layout's key symbol for the key (an SDL_Keycode: the Unicode character
    // of a character key), 0 when unknown. Letters of any Latin layout give
    // "CK_" and the upper-case letter; the keys of the main keyboard's digit
    // row give "CK_0" to "CK_9" on every layout (also where the digit needs
    // Shift); a letter key of a non-Latin layout gives the letter of its place
    // on a US keyboard; every other key its "VK_" name or " ". character
    // receives the letter or digit of a "CK_" name, 0 otherwise.
    static std::string NameForKey(std::uint32_t scanCode, std::int32_t keycode, char* character);

    // The name of joystick button n (1 to 32): "BK_01" ... "BK_32"; "" outside.
    static std::string ButtonName(int button);
    // Button number of a "BK_" name, 0 when the text is not one.
    static int ButtonOfName(const std::string& name);
    // Scan code of a "VK_" name, or of a "CK_" name at its US-layout place;
    // 0 when the name is not in the table.
    static std::uint32_t ScanCodeOfName(const std::string& name);

    // The full vocabulary in the order a key chooser lists it: "CK_A" to
    // "CK_Z", "CK_0" to "CK_9", the "VK_" names in scan-code order, "BK_01" to
    // "BK_32".
    static std::vector<std::string> AllNames();
};
