#include "CColorBtnDlg.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>

#include "ColorChooser.h"

namespace {

// Result of the popup when "..." asked for another colour: the chooser then
// runs with the popup closed, so that it never sits under the popup's grab.
constexpr int kOtherResult = 2;

// Sizes and places of the popup, in pixels (the template's dialog units at
// the usual 1.5 x 1.625 pixels per unit).
constexpr int kWidth = 74;
constexpr int kHeight = 119;
constexpr int kColumnsX[4] = {2, 20, 38, 56};
constexpr int kRowsY[5] = {2, 20, 39, 59, 78};
constexpr int kSwatchWidth = 16;
constexpr int kSwatchHeight = 16;

QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// One palette colour, filling its whole button.
class Swatch : public QPushButton {
public:
    Swatch(int slot, QWidget* parent) : QPushButton(parent), m_slot(slot) {}

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        QRect r = rect();
        painter.fillRect(r, ToQColor(ColorPalette::Instance().GetColor(m_slot)));
        // A sunken edge, as the swatches of the palette always had.
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawLine(r.topLeft(), r.topRight());
        painter.drawLine(r.topLeft(), r.bottomLeft());
        painter.setPen(palette().color(QPalette::Light));
        painter.drawLine(r.bottomLeft(), r.bottomRight());
        painter.drawLine(r.topRight(), r.bottomRight());
    }

private:
    int m_slot;
};

}  // namespace

CColorBtnDlg::CColorBtnDlg(QWidget* button) : QDialog(button, Qt::Popup), m_button(button) {
    setObjectName(QStringLiteral("d168"));
    // A click outside closes the popup and goes nowhere else.
    setAttribute(Qt::WA_NoMouseReplay);
    setFixedSize(kWidth, kHeight);
    for (int slot = 0; slot < ColorPalette::kSlots; ++slot) {
        auto* swatch = new Swatch(slot, this);
        swatch->setObjectName(QStringLiteral("c%1").arg(kFirstSwatch + slot));
        swatch->setGeometry(kColumnsX[slot % 4], kRowsY[slot / 4], kSwatchWidth, kSwatchHeight);
        swatch->setFocusPolicy(Qt::NoFocus);
        connect(swatch, &QPushButton::clicked, this, [this, slot] { OnColor(slot); });
    }
    auto* other = new QPushButton(QStringLiteral("..."), this);
    other->setObjectName(QStringLiteral("c%1").arg(kOtherButton));
    other->setGeometry(2, 98, 70, 18);
    connect(other, &QPushButton::clicked, this, [this] { OnOther(); });
}

QPoint CColorBtnDlg::PlacePopup(const QRect& button, const QSize& popup, const QRect& screen) {
    int x = button.left();
    int y = button.top() + button.height();
    if (y + popup.height() > screen.top() + screen.height()) y = button.top() - popup.height();
    if (x + popup.width() > screen.left() + screen.width()) x = screen.left() + screen.width() - popup.width();
    return {x, y};
}

void CColorBtnDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (m_button == nullptr) return;
    QRect button(m_button->mapToGlobal(QPoint(0, 0)), m_button->size());
    QScreen* screen = m_button->screen();
    QRect area = screen ? screen->geometry() : QRect(0, 0, 1 << 20, 1 << 20);
    move(PlacePopup(button, size(), area));
}

void CColorBtnDlg::mousePressEvent(QMouseEvent* event) {
    if (!rect().contains(event->position().toPoint())) {
        event->accept();
        reject();
        return;
    }
    QDialog::mousePressEvent(event);
}

void CColorBtnDlg::OnColor(int slot) {
    m_selected = slot;
    m_current = ColorPalette::Instance().Select(slot);
    done(QDialog::Accepted);
}

void CColorBtnDlg::OnOther() { done(kOtherResult); }

int CColorBtnDlg::DoModal() {
    m_selected = -1;
    for (;;) {
        int result = exec();
        if (result != kOtherResult) return result == QDialog::Accepted ? QDialog::Accepted : QDialog::Rejected;
        COLORREF chosen = m_current;
        QWidget* parent = m_button ? m_button->window() : nullptr;
        if (GetColorChooser().Choose(m_current, chosen, parent)) {
            m_current = chosen;
            m_selected = ColorPalette::Instance().SelectOther(chosen);
            return QDialog::Accepted;
        }
        // Cancelled: the popup opens again where it was.
    }
}
