#include "DisplaySync.h"

#include <QGuiApplication>
#include <cstring>

// Xlib's names (None, KeyPress, ...) clash with Qt's: only here.
#if __has_include(<QtGui/qguiapplication_platform.h>) && __has_include(<X11/Xlib.h>) && \
    __has_include(<X11/extensions/sync.h>)
#include <QtGui/qguiapplication_platform.h>
#if QT_CONFIG(xcb)
#include <X11/Xlib.h>
#include <X11/extensions/sync.h>
#define ZANDREL_DISPLAY_SYNC_X11 1
#endif
#endif

#if defined(ZANDREL_DISPLAY_SYNC_X11)
namespace {

Display* QtDisplay() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->display() : nullptr;
}

// The server's SERVERTIME counter on that display, looked up once (the GUI
// thread alone asks); 0 where it has none.
XSyncCounter ServerTimeCounter(Display* display) {
    static Display* known = nullptr;
    static XSyncCounter counter = 0;
    if (display == known) return counter;
    known = display;
    counter = 0;
    int eventBase = 0;
    int errorBase = 0;
    int major = 0;
    int minor = 0;
    if (!XSyncQueryExtension(display, &eventBase, &errorBase) || !XSyncInitialize(display, &major, &minor))
        return counter;
    int count = 0;
    XSyncSystemCounter* counters = XSyncListSystemCounters(display, &count);
    for (int i = 0; counters && i < count; ++i)
        if (counters[i].name && std::strcmp(counters[i].name, "SERVERTIME") == 0) counter = counters[i].counter;
    if (counters) XSyncFreeSystemCounterList(counters);
    return counter;
}

}  // namespace
#endif

void SyncWithDisplayServer() {
#if defined(ZANDREL_DISPLAY_SYNC_X11)
    if (Display* display = QtDisplay()) XSync(display, False);
#endif
}

std::optional<std::uint64_t> ServerTimeAfterFlush() {
#if defined(ZANDREL_DISPLAY_SYNC_X11)
    Display* display = QtDisplay();
    if (!display) return std::nullopt;
    if (const XSyncCounter counter = ServerTimeCounter(display)) {
        // A query answered in the same round trip as XSync's: the server
        // reads its clock as it comes to it, in the connection's order.
        XSyncValue value;
        if (XSyncQueryCounter(display, counter, &value))
            return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(XSyncValueHigh32(value))) << 32) |
                   static_cast<std::uint32_t>(XSyncValueLow32(value));
    }
    XSync(display, False);
#endif
    return std::nullopt;
}
