/*
 * Draws a colour button by hand and runs its palette popup on a click. The constructor connects
 * OnClicked to clicked before any other receiver. OnClicked seeds the popup with the current
 * colour and, when the popup ends Accepted, takes the colour of the selected palette slot and
 * repaints. paintEvent draws a raised or pressed three-line bevel, then a separator and drop-down
 * arrow at the right, the swatch placed by SwatchRect and, with focus, a dotted rectangle.
 */
#include "CColorBtn.h"

#include <QPainter>
#include <QStyleOptionButton>

namespace {

// Unpacks the red, green and blue bytes of a COLORREF word.
QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

}  // namespace

CColorBtn::CColorBtn(QWidget* parent) : QPushButton(parent), m_popup(new CColorBtnDlg(this)) {
    // Connected first, so it runs before every receiver connected later.
    connect(this, &QPushButton::clicked, this, [this] { OnClicked(); });
}

CColorBtn::~CColorBtn() = default;

void CColorBtn::SetColor(COLORREF colour) {
    m_color = colour;
    update();
}

void CColorBtn::OnClicked() {
    m_popup->SetCurrentColor(m_color);
    if (m_popup->DoModal() == QDialog::Accepted) {
        // The colour is read from the palette slot, not the popup, so a colour picked with "..."
        // is read back after the popup stored it in the palette.
        m_color = ColorPalette::Instance().GetColor(m_popup->GetSelectedSlot());
        update();
    }
}

QRect CColorBtn::SwatchRect(const QRect& r) {
    int left = r.left();
    int top = r.top();
    int right = r.left() + r.width();
    int bottom = r.top() + r.height();
    // Five pixels in from the left, four from the top and bottom, and sixteen from the right to
    // leave room for the arrow: a 60x22 rectangle at the origin gives corners (5,4) and (44,17).
    return QRect(QPoint(left + 5, top + 4), QPoint(right - 16, bottom - 5));
}

void CColorBtn::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QColor black(0, 0, 0);
    const QColor grey(128, 128, 128);
    const QColor white(255, 255, 255);
    int l = 0;
    int t = 0;
    int r = width();
    int b = height();
    painter.fillRect(rect(), palette().color(QPalette::Button));

    auto line = [&painter](const QColor& colour, std::initializer_list<QPoint> points) {
        painter.setPen(colour);
        const QPoint* p = points.begin();
        for (std::size_t i = 1; i < points.size(); ++i) painter.drawLine(p[i - 1], p[i]);
    };
    if (!isDown()) {
        line(black, {{l, b - 1}, {r - 1, b - 1}, {r - 1, t}});
        line(grey, {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t + 1}});
        line(white, {{r - 2, t + 1}, {l + 1, t + 1}, {l + 1, b - 2}});
    } else {
        line(grey, {{l, b - 1}, {l, t}, {r - 1, t}});
        line(white, {{r - 1, t}, {r - 1, b - 1}, {l + 1, b - 1}});
        line(black, {{l + 1, b - 2}, {l + 1, t + 1}, {r - 2, t + 1}});
        // The face moves one pixel down and to the right while pressed.
        ++l;
        ++t;
        // All four edges shift, so the arrow and swatch, which are placed from r and b, move with
        // the face.
        ++r;
        ++b;
    }
    // The arrow's middle row: 11 for a 22-pixel-high button, 12 while it is pressed.
    int m = b / 2;
    // Separator before the drop-down arrow.
    line(white, {{r - 10, t + 4}, {r - 10, b - 4}});
    line(grey, {{r - 11, t + 4}, {r - 11, b - 4}});
    // The arrow.
    bool enabled = isEnabled();
    line(enabled ? black : grey, {{r - 4, m - 1}, {r - 9, m - 1}});
    line(enabled ? black : grey, {{r - 5, m}, {r - 8, m}});
    if (enabled) {
        painter.setPen(black);
        painter.drawPoint(r - 6, m + 1);
        // The colour swatch, outlined in black; a disabled button shows none.
        QRect swatch = SwatchRect(QRect(l, t, r - l, b - t));
        painter.setPen(black);
        painter.setBrush(ToQColor(m_color));
        painter.drawRect(swatch.adjusted(0, 0, -1, -1));  // a stroked rectangle grows by the pen
        painter.setBrush(Qt::NoBrush);
    } else {
        painter.setPen(white);
        painter.drawPoint(r - 4, m - 1);
        painter.drawPoint(r - 5, m);
        painter.drawPoint(r - 6, m + 1);
    }
    if (hasFocus()) {
        painter.setPen(black);
        for (int x = l + 3; x < r - 4; x += 2) {
            painter.drawPoint(x, t + 3);
            painter.drawPoint(x, b - 4);
        }
        for (int y = t + 3; y < b - 4; y += 2) {
            painter.drawPoint(l + 3, y);
            painter.drawPoint(r - 4, y);
        }
    }
}
