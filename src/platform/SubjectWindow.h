#pragma once
// The window the subject looks at while it is up: the main runner's stimulus
// window, the web runner's page window. Known to the whole process by its X
// window id, so that a box is stacked above it and gives the keys back to it
// when it closes, and a later start of the program brings it (never the
// runner's strip) to the front. The window's owner sets it once the window
// is shown and clears it before the window goes, from any thread.
namespace platform {

struct SubjectWindow {
    unsigned long id = 0;  // the X window; 0: none is up
    // It asked the window manager to stay above other windows: a box over it
    // must ask so too, or it would be stacked in a lower layer, under it.
    bool above = false;
};

void SetSubjectWindow(unsigned long id, bool above);
// Clears it when it is still that window (a later one stays).
void ClearSubjectWindow(unsigned long id);
SubjectWindow GetSubjectWindow();

}  // namespace platform
