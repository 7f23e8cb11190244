/*
 * Turns a Qt key event into the key name used in scripts. NameOfKeyEvent works out from the
 * platform name whether the event's native scan code is an X11 keycode, then passes that code, the
 * Qt key and the keypad flag to NameOfKey. NameOfKey first looks the keycode up in KeyNameTable
 * and takes that row's name, given the layout character. When there is no native code, or no row
 * for it, FromQtKey maps the Qt key in turn through the keypad table, the letter and digit ranges
 * and the general table.
 */
#include "KeyCapture.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include "KeyNameTable.h"

namespace keycapture {
namespace {

// One row of the lookup tables: a Qt::Key value and the script name it maps to.
struct QtKeyName {
    int key;
    const char* name;
};

// The keypad's keys, with NumLock on and off.
constexpr QtKeyName kKeypad[] = {
    {Qt::Key_0, "VK_NUMPAD0"},         {Qt::Key_1, "VK_NUMPAD1"},        {Qt::Key_2, "VK_NUMPAD2"},
    {Qt::Key_3, "VK_NUMPAD3"},         {Qt::Key_4, "VK_NUMPAD4"},        {Qt::Key_5, "VK_NUMPAD5"},
    {Qt::Key_6, "VK_NUMPAD6"},         {Qt::Key_7, "VK_NUMPAD7"},        {Qt::Key_8, "VK_NUMPAD8"},
    {Qt::Key_9, "VK_NUMPAD9"},         {Qt::Key_Insert, "VK_NUMPAD0"},   {Qt::Key_End, "VK_NUMPAD1"},
    {Qt::Key_Down, "VK_NUMPAD2"},      {Qt::Key_PageDown, "VK_NUMPAD3"}, {Qt::Key_Left, "VK_NUMPAD4"},
    {Qt::Key_Clear, "VK_NUMPAD5"},     {Qt::Key_Right, "VK_NUMPAD6"},    {Qt::Key_Home, "VK_NUMPAD7"},
    {Qt::Key_Up, "VK_NUMPAD8"},        {Qt::Key_PageUp, "VK_NUMPAD9"},   {Qt::Key_Delete, "VK_DECIMAL"},
    {Qt::Key_Period, "VK_DECIMAL"},    {Qt::Key_Comma, "VK_DECIMAL"},    {Qt::Key_Asterisk, "VK_MULTIPLY"},
    {Qt::Key_Plus, "VK_ADD"},          {Qt::Key_Minus, "VK_SUBSTRACT"},  {Qt::Key_Slash, "VK_DIVIDE"},
    {Qt::Key_Enter, "VK_NUMPADENTER"}, {Qt::Key_NumLock, "VK_NUMLOCK"},
};

// The other named keys. A modifier without its side is taken as the left one.
constexpr QtKeyName kKeys[] = {
    {Qt::Key_Backspace, "VK_BACK"},
    {Qt::Key_Tab, "VK_TAB"},
    {Qt::Key_Backtab, "VK_TAB"},
    {Qt::Key_Return, "VK_ENTER"},
    {Qt::Key_Enter, "VK_NUMPADENTER"},
    {Qt::Key_Pause, "VK_PAUSE"},
    {Qt::Key_CapsLock, "VK_CAPITAL"},
    {Qt::Key_Escape, "VK_ESCAPE"},
    {Qt::Key_Space, "VK_SPACE"},
    {Qt::Key_PageUp, "VK_PAGEUP"},
    {Qt::Key_PageDown, "VK_PAGEDOWN"},
    {Qt::Key_End, "VK_END"},
    {Qt::Key_Home, "VK_HOME"},
    {Qt::Key_Left, "VK_ARROWLEFT"},
    {Qt::Key_Up, "VK_ARROWUP"},
    {Qt::Key_Right, "VK_ARROWRIGHT"},
    {Qt::Key_Down, "VK_ARROWDOWN"},
    {Qt::Key_Insert, "VK_INSERT"},
    {Qt::Key_Delete, "VK_DELETE"},
    {Qt::Key_F1, "VK_F1"},
    {Qt::Key_F2, "VK_F2"},
    {Qt::Key_F3, "VK_F3"},
    {Qt::Key_F4, "VK_F4"},
    {Qt::Key_F5, "VK_F5"},
    {Qt::Key_F6, "VK_F6"},
    {Qt::Key_F7, "VK_F7"},
    {Qt::Key_F8, "VK_F8"},
    {Qt::Key_F9, "VK_F9"},
    {Qt::Key_F10, "VK_F10"},
    {Qt::Key_F11, "VK_F11"},
    {Qt::Key_F12, "VK_F12"},
    {Qt::Key_F13, "VK_F13"},
    {Qt::Key_F14, "VK_F14"},
    {Qt::Key_F15, "VK_F15"},
    {Qt::Key_NumLock, "VK_NUMLOCK"},
    {Qt::Key_ScrollLock, "VK_SCROLL"},
    {Qt::Key_Print, "VK_PRINTSCREEN"},
    {Qt::Key_Shift, "VK_LSHIFT"},
    {Qt::Key_Control, "VK_LCONTROL"},
    {Qt::Key_Alt, "VK_LALT"},
    {Qt::Key_AltGr, "VK_RALT"},
};

// A linear search that returns the first row whose key matches. It returns nullptr when none does,
// so that the caller can go on to its next rule.
template <std::size_t N>
const char* Find(const QtKeyName (&table)[N], int key) {
    for (const QtKeyName& entry : table)
        if (entry.key == key) return entry.name;
    return nullptr;
}

// The layout's character of a key, as the runner receives it: the Unicode
// character of a character key (Qt gives it in upper case), 0 for the others.
std::int32_t LayoutSymbol(int qtKey) { return qtKey > 0 && qtKey < 0x01000000 ? qtKey : 0; }

// The rules apply in order. With the keypad flag the keypad table wins, so Qt::Key_5 gives
// VK_NUMPAD5 and Qt::Key_Delete gives VK_DECIMAL. Otherwise A to Z and 0 to 9 give CK_ plus the
// character, so Qt::Key_5 gives CK_5. Every other key is looked up in kKeys, and a key found in
// none of these gives an empty string.
std::string FromQtKey(int qtKey, bool keypad) {
    if (keypad)
        if (const char* name = Find(kKeypad, qtKey)) return name;
    if ((qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z) || (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9))
        return std::string("CK_") + static_cast<char>(qtKey);
    const char* name = Find(kKeys, qtKey);
    return name ? name : "";
}

}  // namespace

std::string NameOfKey(quint32 nativeScanCode, bool nativeIsX11, int qtKey, bool keypad) {
    // A scan code of zero means the platform gave none, so only a nonzero X11 keycode is looked
    // up. A keycode with no row falls through to the Qt key.
    if (nativeIsX11 && nativeScanCode != 0) {
        if (const KeyRow* row = KeyNameTable::FindByX11Keycode(static_cast<int>(nativeScanCode))) {
            const std::string name = KeyNameTable::NameForKey(row->scanCode, LayoutSymbol(qtKey), nullptr);
            // A name that is a single space counts as no name and comes back as an empty string.
            return name == " " ? "" : name;
        }
    }
    return FromQtKey(qtKey, keypad);
}

std::string NameOfKeyEvent(const QKeyEvent& event) {
    const QString platform = QGuiApplication::platformName();
    // Wayland platforms get the same X11 keycode handling as xcb.
    const bool x11 = platform == QLatin1String("xcb") || platform.startsWith(QLatin1String("wayland"));
    return NameOfKey(event.nativeScanCode(), x11, event.key(), event.modifiers().testFlag(Qt::KeypadModifier));
}

bool IsCaptured(const QKeyEvent& event) { return event.key() != Qt::Key_F1; }

}  // namespace keycapture
