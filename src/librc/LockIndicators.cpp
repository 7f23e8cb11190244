/*
 * Picks a keyboard-lock source for the running platform and lights three sunken status-bar panes
 * from it. On the xcb platform the source reads the indicators by name over its own X connection
 * and emits changed whenever that connection has events. Otherwise, or when opening fails, a
 * source reporting every lock off is used. LockIndicators connects to the source's changed signal
 * and re-reads the whole state on each Refresh, so a pane is enabled only while its lock is on.
 */
#include "LockIndicators.h"

#include <QGuiApplication>
#include <QLabel>
#include <QSocketNotifier>
#include <QStatusBar>

#include "LanguageText.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>

namespace {

// Nothing to read: every lock off.
class NoLockSource final : public KeyboardLockSource {
public:
    LockState Read() override { return {}; }
};

// The keyboard extension of the X server, on a connection of our own so that
// its events never mix with the toolkit's: the indicators' state is read by
// name, and the server tells this connection when an indicator changes.
class XkbLockSource final : public KeyboardLockSource {
public:
    // Atoms for the indicator names are made if absent, then only indicator-state events are
    // selected; the flush sends that selection before the notifier starts watching the socket.
    explicit XkbLockSource(Display* display) : m_display(display) {
        m_caps = XInternAtom(display, "Caps Lock", False);
        m_num = XInternAtom(display, "Num Lock", False);
        m_scroll = XInternAtom(display, "Scroll Lock", False);
        XkbSelectEvents(display, XkbUseCoreKbd, XkbIndicatorStateNotifyMask, XkbIndicatorStateNotifyMask);
        XFlush(display);
        m_notifier = new QSocketNotifier(ConnectionNumber(display), QSocketNotifier::Read, this);
        connect(m_notifier, &QSocketNotifier::activated, this, [this] { Drain(); });
    }
    // The notifier goes before the display closes, so it never watches a closed socket.
    ~XkbLockSource() override {
        delete m_notifier;
        XCloseDisplay(m_display);
    }

    LockState Read() override { return {IsOn(m_caps), IsOn(m_num), IsOn(m_scroll)}; }

    static std::unique_ptr<KeyboardLockSource> Open() {
        int major = XkbMajorVersion;
        int minor = XkbMinorVersion;
        int event = 0;
        int error = 0;
        int reason = 0;
        // Null when the display cannot be opened or its keyboard extension does not match the
        // version asked for; the caller then falls back to the no-lock source.
        Display* display = XkbOpenDisplay(nullptr, &event, &error, &major, &minor, &reason);
        if (!display) return nullptr;
        return std::make_unique<XkbLockSource>(display);
    }

private:
    bool IsOn(Atom name) {
        Bool on = False;
        // An unknown atom or a failed query counts as off, keeping Read's all-off rule for locks
        // that cannot be read.
        if (name == None || !XkbGetNamedIndicator(m_display, name, nullptr, &on, nullptr, nullptr)) return false;
        return on == True;
    }
    void Drain() {
        bool any = false;
        // Every pending event is consumed, or the socket would stay readable and the notifier
        // would fire again; one changed signal covers the whole batch.
        while (XPending(m_display) > 0) {
            XEvent event;
            XNextEvent(m_display, &event);
            any = true;
        }
        if (any) emit changed();
    }

    Display* m_display;
    Atom m_caps = None;
    Atom m_num = None;
    Atom m_scroll = None;
    QSocketNotifier* m_notifier = nullptr;
};

QLabel* MakePane(QStatusBar* bar, int id, const QString& text) {
    auto* pane = new QLabel(text, bar);
    // For example "c59137" for the Caps Lock pane.
    pane->setObjectName(QStringLiteral("c%1").arg(id));
    pane->setAlignment(Qt::AlignCenter);
    pane->setFrameShape(QFrame::Panel);
    pane->setFrameShadow(QFrame::Sunken);
    // Room for the text plus 12 pixels; the pane starts disabled, unlit, until Refresh enables it.
    pane->setMinimumWidth(pane->fontMetrics().horizontalAdvance(text) + 12);
    pane->setEnabled(false);
    bar->addPermanentWidget(pane);
    return pane;
}

}  // namespace

std::unique_ptr<KeyboardLockSource> MakeKeyboardLockSource() {
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        if (auto source = XkbLockSource::Open()) return source;
    }
    return std::make_unique<NoLockSource>();
}

LockIndicators::LockIndicators(QStatusBar* bar)
    : QObject(bar),
      m_caps(MakePane(bar, ID_INDICATOR_CAPS, LanguageText("IDS_INDICATOR_CAPS"))),
      m_num(MakePane(bar, ID_INDICATOR_NUM, LanguageText("IDS_INDICATOR_NUM"))),
      m_scroll(MakePane(bar, ID_INDICATOR_SCRL, LanguageText("IDS_INDICATOR_SCRL"))) {
    SetSource(MakeKeyboardLockSource());
}

LockIndicators::~LockIndicators() = default;

void LockIndicators::SetSource(std::unique_ptr<KeyboardLockSource> source) {
    m_source = std::move(source);
    // Replacing the source destroys the old one and with it its connection; a null source leaves
    // every pane unlit.
    if (m_source) connect(m_source.get(), &KeyboardLockSource::changed, this, &LockIndicators::Refresh);
    Refresh();
}

void LockIndicators::Refresh() {
    // The full state is read again rather than changed by difference, so each refresh shows the
    // locks as they are now.
    m_shown = m_source ? m_source->Read() : LockState{};
    m_caps->setEnabled(m_shown.caps);
    m_num->setEnabled(m_shown.num);
    m_scroll->setEnabled(m_shown.scroll);
}
