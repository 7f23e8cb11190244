#pragma once
// The small popup of a colour button: the twenty colours of the process
// palette and a "..." button for any other colour. It opens just below its
// button (above it when there is no room below) and a click outside it closes
// it without a choice.
#include <QDialog>
#include <QPoint>
#include <QRect>
#include <QSize>

#include "ColorPalette.h"

class QPushButton;

class CColorBtnDlg : public QDialog {
    Q_OBJECT

public:
    // The popup shows below `button` (its placement follows the button).
    explicit CColorBtnDlg(QWidget* button);

    void SetCurrentColor(COLORREF colour) { m_current = colour; }
    // The slot chosen when the popup ended with OK; -1 before.
    int GetSelectedSlot() const { return m_selected; }

    // Runs the popup; QDialog::Accepted when a colour was chosen (then the
    // palette has been updated), QDialog::Rejected otherwise.
    int DoModal();

    // Top-left corner of a popup of the given size: at the bottom-left corner
    // of the button; above the button when it would pass the screen's bottom;
    // moved left to the screen's right edge when it would pass it.
    static QPoint PlacePopup(const QRect& button, const QSize& popup, const QRect& screen);

    // The swatch buttons (169 + slot) and "..." (189).
    static constexpr int kFirstSwatch = 169;
    static constexpr int kOtherButton = 189;

protected:
    void showEvent(QShowEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void OnColor(int slot);
    void OnOther();

    QWidget* m_button;
    int m_selected = -1;
    COLORREF m_current = RGB(255, 255, 255);
};
