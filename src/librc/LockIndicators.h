#pragma once
// The status bar's lock indicators: Caps Lock, Num Lock and Scroll Lock
// (panes 59137 to 59139, after the message pane), each lit while its lock is
// on and updated when the keyboard changes it.
//
// Where the state comes from is a KeyboardLockSource: on X11 the keyboard
// extension of the display (read and watched on a connection of our own);
// elsewhere (offscreen, Wayland) a source that reads nothing, so the
// indicators stay unlit. Tests give their own source:
//     auto* locks = frame.findChild<LockIndicators*>();
//     locks->SetSource(std::make_unique<FakeSource>());
#include <QObject>
#include <memory>

class QLabel;
class QStatusBar;

struct LockState {
    bool caps = false;
    bool num = false;
    bool scroll = false;
    bool operator==(const LockState&) const = default;
};

class KeyboardLockSource : public QObject {
    Q_OBJECT
public:
    ~KeyboardLockSource() override = default;
    // The locks as they are now; all off when they cannot be read.
    virtual LockState Read() = 0;

signals:
    // A lock may have changed.
    void changed();
};

// The source of the running platform.
std::unique_ptr<KeyboardLockSource> MakeKeyboardLockSource();

class LockIndicators : public QObject {
    Q_OBJECT
public:
    enum Indicator : int {
        ID_INDICATOR_CAPS = 59137,
        ID_INDICATOR_NUM = 59138,
        ID_INDICATOR_SCRL = 59139,
    };

    // Adds the three panes to the bar (which owns them and this object), fed
    // by the platform's source.
    explicit LockIndicators(QStatusBar* bar);
    ~LockIndicators() override;

    void SetSource(std::unique_ptr<KeyboardLockSource> source);
    // What the panes show.
    LockState Shown() const { return m_shown; }
    // Reads the source again and lights the panes.
    void Refresh();

private:
    QLabel* m_caps;
    QLabel* m_num;
    QLabel* m_scroll;
    std::unique_ptr<KeyboardLockSource> m_source;
    LockState m_shown;
};
