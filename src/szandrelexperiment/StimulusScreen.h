#pragma once
// What the main runner's engine shows the subject: one page, drawn out of
// sight and shown at Flip. The engine's thread makes, uses and deletes it;
// the program's is the SDL window of ZandrelView, the tests' a fake.
#include <chrono>
#include <cstdint>

#include "DisplayFormat.h"

class StimulusScreen {
public:
    virtual ~StimulusScreen() = default;

    // The text style of a display format; its size is the cell height in pixels.
    virtual void SetDisplayFormat(const DISPLAY_FORMAT* format) = 0;
    // Clears and shows the page, then draws the lines of a text file (or, when
    // it cannot be opened, the "press a key" prompt of the language file) and
    // shows them. The result is that of the last Flip.
    virtual bool ShowTextFile(const char* path) = 0;
    // Draws a text whose line breaks are written as the two characters
    // backslash and n; the first piece with newPage, the others after it.
    virtual bool DrawTextLines(const char* text, bool newPage) = 0;
    // Paints the whole page in the colour (0x00BBGGRR) without showing it.
    virtual bool Fill(COLORREF colour) = 0;
    virtual bool FillAndFlip(COLORREF colour) = 0;
    virtual bool ClearAndFlip() = 0;
    // Shows the page drawn since the last Flip.
    virtual bool Flip() = 0;
    virtual bool DrawBitmapFile(const char* path) = 0;
    // The instant the last shown page went to the display, on the clock of
    // the stimuli (ZandrelDevices::clock).
    virtual std::chrono::steady_clock::time_point GetLastPresent() const = 0;
    // The device host's id of the window (0: none): the sound and input
    // devices open on it.
    virtual std::uint32_t GetDisplayWindow() const = 0;
    // For the run's log, as a lab's check of its display's timing: whether a
    // shown page waits for the display's vertical sync (else it may tear,
    // and goes out at once), and the display's refresh rate in Hz (0:
    // unknown).
    virtual bool PresentsWaitForSync() const = 0;
    virtual int RefreshRate() const = 0;
};
