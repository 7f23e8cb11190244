/*
 * Supplies the process's colour chooser: a Qt dialog chooser that turns 0x00BBGGRR words into
 * QColor and back, used whenever no other chooser is installed through the atomic pointer.
 */
#include "ColorChooser.h"

#include <QColor>
#include <QColorDialog>
#include <atomic>

namespace {

class QtColorChooser final : public ColorChooser {
public:
    bool Choose(std::uint32_t initial, std::uint32_t& chosen, QWidget* parent) override {
        // Red sits in the low byte, so 0x00FF8000 opens the dialog on red 0, green 128, blue 255.
        const QColor start(initial & 0xFF, (initial >> 8) & 0xFF, (initial >> 16) & 0xFF);
        const QColor colour = QColorDialog::getColor(start, parent);
        // An invalid colour means the dialog was cancelled, and chosen is left unchanged.
        if (!colour.isValid()) return false;
        chosen = static_cast<std::uint32_t>(colour.red()) | (static_cast<std::uint32_t>(colour.green()) << 8) |
                 (static_cast<std::uint32_t>(colour.blue()) << 16);
        return true;
    }
};

QtColorChooser g_qtChooser;
std::atomic<ColorChooser*> g_chooser{nullptr};

}  // namespace

ColorChooser& GetColorChooser() {
    ColorChooser* chooser = g_chooser.load();
    return chooser ? *chooser : g_qtChooser;
}

ColorChooser* SetColorChooser(ColorChooser* chooser) { return g_chooser.exchange(chooser); }
