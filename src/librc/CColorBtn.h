#pragma once
// A push button that shows a colour and lets the user change it: a click
// opens the palette popup; the colour chosen there is kept and shown in the
// button's face. The button's own handling of a click runs before any other
// receiver of `clicked`, so a parent's handler runs after the popup has
// closed, chosen or not, and reads the colour with GetColor.
//
// Colours are 0x00BBGGRR words (red in the lowest byte).
#include <QPushButton>

#include "CColorBtnDlg.h"
#include "ColorPalette.h"

class CColorBtn : public QPushButton {
    Q_OBJECT

public:
    explicit CColorBtn(QWidget* parent = nullptr);
    ~CColorBtn() override;

    void SetColor(COLORREF colour);
    COLORREF GetColor() const { return m_color; }

    // The popup (tests answer it).
    CColorBtnDlg* GetPopup() const { return m_popup; }

    // Where the colour swatch is drawn, inside the button's rectangle r.
    static QRect SwatchRect(const QRect& r);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void OnClicked();

    COLORREF m_color = RGB(255, 255, 255);
    CColorBtnDlg* m_popup;
};
