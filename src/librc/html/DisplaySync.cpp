#include "DisplaySync.h"

#include <QGuiApplication>

// Xlib's names (None, KeyPress, ...) clash with Qt's: only here.
#if __has_include(<QtGui/qguiapplication_platform.h>) && __has_include(<X11/Xlib.h>)
#include <QtGui/qguiapplication_platform.h>
#if QT_CONFIG(xcb)
#include <X11/Xlib.h>
#define ZANDREL_DISPLAY_SYNC_X11 1
#endif
#endif

void SyncWithDisplayServer() {
#if defined(ZANDREL_DISPLAY_SYNC_X11)
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    if (x11 && x11->display()) XSync(x11->display(), False);
#endif
}
