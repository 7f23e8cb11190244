#pragma once
// The platform's colour chooser, behind a seam: the Qt colour dialog by
// default, a recording fake (tests/support/ui) in tests. Colours travel in the
// suite's layout 0x00BBGGRR.
//
// How a program uses it:
//     std::uint32_t colour = current;
//     if (GetColorChooser().Choose(current, colour, this)) SetColor(colour);
#include <cstdint>

class QWidget;

class ColorChooser {
public:
    virtual ~ColorChooser() = default;
    // True when the user chose a colour (into chosen); false when cancelled.
    virtual bool Choose(std::uint32_t initial, std::uint32_t& chosen, QWidget* parent) = 0;
};

ColorChooser& GetColorChooser();
// Installs a chooser (nullptr restores the Qt dialog); returns the previous one.
ColorChooser* SetColorChooser(ColorChooser* chooser);
