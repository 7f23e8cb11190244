#pragma once
// The page window of the web-page runner: a window that stays on top, at the
// top left corner of the screen, as wide as the screen and 110 pixels less
// high, so that the runner's strip stays visible below it; its whole client
// area is one HtmlBrowser. Closing it (its close box, Alt+F4, or the run's
// end) tells the owner through closed() and frees it.
#include <QRect>
#include <QWidget>

class HtmlBrowser;

class HtmlFrameWnd final : public QWidget {
    Q_OBJECT
public:
    // The height the runner's strip keeps at the bottom of the screen.
    static constexpr int STRIP_HEIGHT = 110;

    HtmlFrameWnd();
    ~HtmlFrameWnd() override;

    HtmlBrowser* GetBrowser() const { return m_browser; }
    // The window's place on a screen of that geometry.
    static QRect PageRect(const QRect& screen);
    // Shows the window where it belongs, in front, with the keyboard.
    void ShowPage();

signals:
    void closed();

protected:
    // After each frame the window flushed, the browser may stamp it.
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    HtmlBrowser* m_browser = nullptr;
    unsigned long m_shownId = 0;  // its X window once shown
};
