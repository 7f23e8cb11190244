#pragma once
// The runner's main window: a frameless strip, always on top, 110 pixels high
// across the bottom of the screen, holding the progress view and the About
// command. Closing it asks the document to stop its threads first; the window
// goes only once they have ended.
#include <QWidget>
#include <functional>

class SExpeView;

class SExpeMainFrm final : public QWidget {
    Q_OBJECT
public:
    static constexpr int STRIP_HEIGHT = 110;

    explicit SExpeMainFrm(const QString& title, QWidget* parent = nullptr);

    SExpeView* GetActiveView() const { return m_view; }

    // Where the strip goes: x 0, y screen height - 110, the screen's width.
    static QRect StripGeometry();
    // Places the strip and shows it on top.
    void ActivateFrame();

    // Called when the user or the program asks the window to close; the handler
    // starts the document's close. Until AllowClose, the window stays.
    void SetCloseHandler(std::function<void()> handler) { m_onClose = std::move(handler); }
    void SetAboutHandler(std::function<void()> handler) { m_onAbout = std::move(handler); }
    // F1: the manual.
    void SetHelpHandler(std::function<void()> handler) { m_onHelp = std::move(handler); }
    void AllowClose() { m_closeAllowed = true; }

    // Restores, raises and activates the strip (a second copy of the runner asked).
    void BringToFront();

protected:
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    SExpeView* m_view;
    std::function<void()> m_onClose;
    std::function<void()> m_onAbout;
    std::function<void()> m_onHelp;
    bool m_closeAllowed = false;
};
