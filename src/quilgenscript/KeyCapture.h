#pragma once
// The name of a key pressed in the editor, as the main runner names the same
// physical key when a subject presses it: both find the key's row in the one
// key-name table. Where the platform gives the key's native code (an X11
// keycode under xcb and Wayland) the row is found from it, so left and right
// Shift, Control and Alt and the keypad's Enter keep their own names, and the
// letters follow the layout as the runner's do. Without a native code the Qt
// key and its keypad flag choose the name.
#include <QtGlobal>
#include <string>

class QKeyEvent;

namespace keycapture {

// "" for a key without a name. nativeIsX11: nativeScanCode is an X11 keycode.
std::string NameOfKey(quint32 nativeScanCode, bool nativeIsX11, int qtKey, bool keypad);
// The name of a key event of this application.
std::string NameOfKeyEvent(const QKeyEvent& event);
// Whether the capture takes the key: every key but F1, which asks for help.
bool IsCaptured(const QKeyEvent& event);

}  // namespace keycapture
