#pragma once
// What the Qt side of a runner does with the window the subject looks at
// (platform::SubjectWindow): a box is stacked above it, a closed box gives the
// keys back to it, and a later start brings it forward. Works on X11 (the
// window may be another toolkit's, the stimulus window of SDL); does nothing
// on other Qt platforms or while no such window is up.
class QWidget;

namespace subjectwindow {

// For a box not shown yet: makes it transient for the subject window (a
// window manager that follows the freedesktop hints then stacks it above that
// window and lets it take the keys). Its own stays-on-top flag puts it in the
// layer of a page window that stays above.
void StackBoxAbove(QWidget* box);

// Raises the subject window and gives it the keyboard. Under a window manager
// it is asked as a pager asks (_NET_ACTIVE_WINDOW with source 2), which no
// focus-stealing prevention refuses; without one the window is raised and
// focused directly. False when no subject window is up or not on X11.
bool GiveKeysToSubject();

// Whenever window (one of the program's own, such as a runner's strip)
// takes the keyboard while the subject window is up and no box or menu of
// the program is, the keys go back to the subject window. Seen on the X
// server's own focus events, not on Qt's active window: Qt does not always
// see the keys leave for another toolkit's window, and then takes their
// return for no change. For as long as window lives.
void KeepKeysWithSubject(QWidget* window);

}  // namespace subjectwindow
