#include "HtmlBrowser.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QWebEngineUrlScheme>
#include <optional>
#include <string>
#include <unistd.h>

#include "HtmlRequestGuard.h"

namespace {

std::optional<platform::HelperPriority> g_helpers;

}  // namespace

// What the web engine needs of the process before the first page window:
// its switches, the command scheme, and the scene graph the windows compose
// with.

HtmlBrowser::ProcessSetup HtmlBrowser::PrepareProcess() {
    static ProcessSetup setup;
    static bool prepared = false;
    if (prepared) return setup;
    prepared = true;

    QWebEngineUrlScheme scheme(COMMAND_SCHEME);
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Path);
    scheme.setFlags(QWebEngineUrlScheme::LocalScheme);
    QWebEngineUrlScheme::registerScheme(scheme);
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);

    // No developer tools, whatever the environment asks.
    qunsetenv("QTWEBENGINE_REMOTE_DEBUGGING");
    QList<QByteArray> flags;
    QByteArray disabledFeatures = "WebRtcHideLocalIpsWithMdns";
    for (const QByteArray& flag : qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").split(' ')) {
        if (flag.isEmpty() || flag.startsWith("--remote-debugging") || flag.startsWith("--auto-open-devtools") ||
            flag.startsWith("--force-webrtc-ip-handling-policy") || flag.startsWith("--host-resolver-rules"))
            continue;
        if (flag.startsWith("--disable-features="))
            disabledFeatures += ',' + flag.mid(static_cast<qsizetype>(sizeof("--disable-features=") - 1));
        else
            flags.append(flag);
    }
    // Nothing a page does reaches the network. WebRTC sends UDP only
    // through a proxy (there is none), so no STUN and no local address is
    // offered, and no mDNS name is announced in its place; every host name
    // and address the network stack would connect to (a TURN server over
    // TCP, whatever the interceptor missed) resolves to nothing.
    flags.append("--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
    flags.append("--disable-features=" + disabledFeatures);
    flags.append("--host-resolver-rules=\"MAP * ~NOTFOUND\"");
    // The experiment's pages share one renderer process (they are all local
    // files of one profile): a page that leaves the screen takes a new page,
    // and a process of its own each time would be started on the way from
    // the subject's act to the next page, which on a busy machine takes
    // longer than the answer. The runner's page, of another profile, keeps a
    // process of its own. A crash of the shared process takes every page on
    // it, each told as a page whose process ended.
    if (!flags.contains("--process-per-site")) flags.append("--process-per-site");
    // The page processes' priority is the runner's to set (RaiseHelpers):
    // the engine would put the page process back to nice 0 each time its
    // pages' visibility changes, or to 5 while none is shown.
    if (!flags.contains("--disable-renderer-priority-management"))
        flags.append("--disable-renderer-priority-management");
    // Drawn offscreen there is no GPU to ask for.
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen") {
        flags.append("--disable-gpu");
        setup.softwareRendering = true;
    }
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags.join(' '));
    // The browser's sandbox cannot start as root; anyone else keeps it.
    if (::geteuid() == 0) {
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
        setup.sandboxOff = true;
    }
    return setup;
}

void HtmlBrowser::RaiseHelpers(const platform::HelperPriority& priority) { g_helpers = priority; }

void HtmlBrowser::RaiseHelpersOf(qint64 pid) {
    if (g_helpers && pid > 0) (void)g_helpers->RaiseThreadsOf(static_cast<pid_t>(pid));
}

const SceneGraphChoice& HtmlBrowser::ChooseSceneGraph() {
    static SceneGraphChoice choice;
    static bool chosen = false;
    if (chosen) return choice;
    chosen = true;
    std::string lab;
    for (const char* name : {"QMLSCENE_DEVICE", "QT_QUICK_BACKEND"}) {
        const QByteArray value = qgetenv(name);
        if (lab.empty() && !value.isEmpty()) lab = std::string(name) + "=" + value.toStdString();
    }
    choice = SceneGraphChoice::Choose(lab);
    // Read by Qt when it makes its first scene graph (QMLSCENE_DEVICE
    // before QT_QUICK_BACKEND), and by the web engine when it starts (with
    // the first profile), which then draws its frames on the processor too.
    qunsetenv("QMLSCENE_DEVICE");
    qputenv("QT_QUICK_BACKEND", "software");
    return choice;
}
