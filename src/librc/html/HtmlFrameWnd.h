#pragma once
// The page window of the web-page runner: a window that stays on top, at the
// top left corner of the screen, as wide as the screen and 110 pixels less
// high, so that the runner's strip stays visible below it; its whole client
// area is one HtmlBrowser. Closing it tells the owner through closed() and
// frees it. A close the window system asks for (its close box, Alt+F4) may
// be taken by the owner as a request instead (SetCloseRequestHandler): the
// window then stays; the program's own close() always closes it.
#include <QRect>
#include <QWidget>
#include <functional>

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
    // Asked at each close the window system asks for: true when the owner
    // took it as a request of its own, and the window stays.
    void SetCloseRequestHandler(std::function<bool()> handler) { m_onCloseRequest = std::move(handler); }

signals:
    void closed();

protected:
    // After each frame the window flushed, the browser may stamp it.
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    HtmlBrowser* m_browser = nullptr;
    unsigned long m_shownId = 0;  // its X window once shown
    std::function<bool()> m_onCloseRequest;
};
