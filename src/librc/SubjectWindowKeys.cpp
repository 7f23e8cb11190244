#include "SubjectWindowKeys.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include "SubjectWindow.h"

// xcb's names stay here: the requests go out on Qt's own connection, whose
// errors (a window gone meanwhile) Qt reports as warnings instead of ending
// the program as Xlib's default handler would.
#if __has_include(<QtGui/qguiapplication_platform.h>) && __has_include(<xcb/xcb.h>)
#include <QtGui/qguiapplication_platform.h>
#if QT_CONFIG(xcb)
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#define ZANDREL_SUBJECT_WINDOW_X11 1
#endif
#endif

namespace subjectwindow {

#if defined(ZANDREL_SUBJECT_WINDOW_X11)
namespace {

xcb_connection_t* Connection() {
    auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance());
    auto* x11 = app ? app->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// A window manager that follows the freedesktop hints is running.
bool WindowManagerRuns(xcb_connection_t* c, xcb_window_t root) {
    const xcb_atom_t check = Atom(c, "_NET_SUPPORTING_WM_CHECK");
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    const bool runs = reply && xcb_get_property_value_length(reply) >= 4 &&
                      *static_cast<xcb_window_t*>(xcb_get_property_value(reply)) != XCB_WINDOW_NONE;
    std::free(reply);
    return runs;
}

// The focus events of one window of the program's own.
class FocusTaken final : public QObject, public QAbstractNativeEventFilter {
public:
    explicit FocusTaken(QWidget* window) : QObject(window), m_window(window->winId()) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
    ~FocusTaken() override {
        if (QCoreApplication* app = QCoreApplication::instance()) app->removeNativeEventFilter(this);
    }

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override {
        if (type != "xcb_generic_event_t") return false;
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if ((event->response_type & 0x7f) != XCB_FOCUS_IN) return false;
        const auto* focus = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        // Only the keys coming to the window itself: not the pointer's mere
        // passing, nor the end of a grab (a menu's) that gives them back.
        if (focus->event != m_window || focus->mode != XCB_NOTIFY_MODE_NORMAL ||
            focus->detail == XCB_NOTIFY_DETAIL_POINTER || focus->detail == XCB_NOTIFY_DETAIL_POINTER_ROOT ||
            focus->detail == XCB_NOTIFY_DETAIL_NONE)
            return false;
        // Qt handles the event first; the keys move once it has.
        QMetaObject::invokeMethod(
            this,
            [] {
                if (platform::GetSubjectWindow().id && !QApplication::activeModalWidget() &&
                    !QApplication::activePopupWidget())
                    GiveKeysToSubject();
            },
            Qt::QueuedConnection);
        return false;
    }

private:
    const WId m_window;
};

}  // namespace
#endif

void KeepKeysWithSubject(QWidget* window) {
#if defined(ZANDREL_SUBJECT_WINDOW_X11)
    if (window && Connection()) new FocusTaken(window);
#else
    (void)window;
#endif
}

void StackBoxAbove(QWidget* box) {
#if defined(ZANDREL_SUBJECT_WINDOW_X11)
    const platform::SubjectWindow subject = platform::GetSubjectWindow();
    if (!box || !subject.id || !Connection()) return;
    if (subject.above) box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    box->winId();  // its QWindow, on which the transient parent is set
    QWindow* handle = box->windowHandle();
    if (!handle) return;
    QWindow* parent = nullptr;
    for (QWindow* window : QGuiApplication::allWindows())
        if (window != handle && window->handle() && window->winId() == subject.id) parent = window;
    if (!parent) {
        // Another toolkit's window: known to Qt for as long as the box lives.
        parent = QWindow::fromWinId(subject.id);
        if (!parent) return;
        QObject::connect(box, &QObject::destroyed, parent, &QObject::deleteLater);
    }
    handle->setTransientParent(parent);
#else
    (void)box;
#endif
}

bool GiveKeysToSubject() {
#if defined(ZANDREL_SUBJECT_WINDOW_X11)
    const platform::SubjectWindow subject = platform::GetSubjectWindow();
    xcb_connection_t* c = Connection();
    if (!subject.id || !c) return false;
    const auto window = static_cast<xcb_window_t>(subject.id);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
    if (WindowManagerRuns(c, root)) {
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = window;
        event.type = Atom(c, "_NET_ACTIVE_WINDOW");
        event.data.data32[0] = 2;  // as a pager asks: the subject's own window, not a stealer
        event.data.data32[1] = XCB_CURRENT_TIME;
        xcb_send_event(c, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
    } else {
        const uint32_t above = XCB_STACK_MODE_ABOVE;
        xcb_configure_window(c, window, XCB_CONFIG_WINDOW_STACK_MODE, &above);
        xcb_set_input_focus(c, XCB_INPUT_FOCUS_PARENT, window, XCB_CURRENT_TIME);
    }
    xcb_flush(c);
    return true;
#else
    return false;
#endif
}

}  // namespace subjectwindow
