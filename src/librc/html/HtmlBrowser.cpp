#include "HtmlBrowser.h"

#include <QActionGroup>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QWebChannel>
#include <QWebEngineDownloadRequest>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>
#include <QWebEngineUrlSchemeHandler>
#include <algorithm>
#include <utility>
#include <unistd.h>

namespace {

constexpr const char* COMMAND_SCHEME = "command";
// Zoom factor of each level; level 2 is the page's own size.
constexpr double FONT_ZOOM[HtmlBrowser::FONT_SIZE_COUNT] = {0.75, 0.9, 1.0, 1.25, 1.5};

// Runs in a world of its own in every page: page scripts see neither it nor
// the channel. A click on a "command::" link or the submit of a form to a
// "command::" action is cancelled and its address (with the form's fields,
// encoded as the browser posts them) goes to the runner. Until the channel is
// up nothing is cancelled: the navigation comes and is refused instead. The
// fields of a form sent without a submit event (a page script's
// form.submit()) are kept from its formdata event until the runner, which
// refused that navigation, takes them.
constexpr const char* COMMAND_SCRIPT = R"JS(
(function () {
  'use strict';
  var runner = null;
  var building = false;
  var lastForm = null;
  function isCommand(address) {
    return typeof address === 'string' && address.substring(0, 9).toUpperCase() === 'COMMAND::';
  }
  function methodOf(form, submitter) {
    var m = submitter && submitter.hasAttribute('formmethod') ? submitter.getAttribute('formmethod')
                                                              : form.getAttribute('method');
    return (m || '').toLowerCase() === 'post' ? 'post' : 'get';
  }
  function actionOf(form, submitter) {
    return submitter && submitter.hasAttribute('formaction') ? submitter.getAttribute('formaction')
                                                             : form.getAttribute('action');
  }
  function encode(form, submitter) {
    building = true;
    try {
      var data = new FormData(form);
      if (submitter && submitter.name && submitter.type !== 'image') data.append(submitter.name, submitter.value);
      return new URLSearchParams(data).toString();
    } finally {
      building = false;
    }
  }
  window.addEventListener('click', function (e) {
    if (!runner || e.defaultPrevented) return;
    var n = e.target;
    while (n && !(n.nodeType === 1 && (n.localName === 'a' || n.localName === 'area') && n.hasAttribute('href')))
      n = n.parentNode;
    if (!n) return;
    var address = n.getAttribute('href');
    if (!isCommand(address)) return;
    e.preventDefault();
    runner.command(address, '');
  });
  window.addEventListener('submit', function (e) {
    if (!runner || e.defaultPrevented) return;
    var form = e.target, submitter = e.submitter || null;
    var address = actionOf(form, submitter);
    if (!isCommand(address)) return;
    e.preventDefault();
    var body = encode(form, submitter);
    if (methodOf(form, submitter) === 'post') runner.command(address, body);
    else runner.command(address + '?' + body, '');
  });
  window.addEventListener('formdata', function (e) {
    if (building) return;
    lastForm = { method: methodOf(e.target, null), body: new URLSearchParams(e.formData).toString() };
  });
  window.zandrelTakeForm = function () {
    var form = lastForm;
    lastForm = null;
    return form;
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    runner = channel.objects.runner;
    window.zandrelCommandsReady = true;
  });
})();
)JS";

std::string ToBytes(const QString& text) { return text.toStdString(); }

// The addresses a page may load: the local files, what a page makes of its
// own (data, blob, about) and the commands, which are refused as loads.
bool IsLocalScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("file") || scheme == QLatin1String("about") || scheme == QLatin1String("data") ||
           scheme == QLatin1String("blob") || scheme == QLatin1String(COMMAND_SCHEME);
}

}  // namespace

// Every request to the command scheme is refused: a command is never loaded.
class HtmlCommandScheme final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override { job->fail(QWebEngineUrlRequestJob::RequestDenied); }
};

// The pages' own requests leave the machine by no way at all: WebSockets
// are refused whatever their address, and so is every request for an
// address that is not local.
class HtmlRequestGuard final : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeWebSocket || !IsLocalScheme(info.requestUrl()))
            info.block(true);
    }
};

// The one object the channel offers: one call, a command.
class HtmlCommandChannel final : public QObject {
    Q_OBJECT
public:
    explicit HtmlCommandChannel(HtmlBrowser* browser) : QObject(browser), m_browser(browser) {}
    Q_INVOKABLE void command(const QString& address, const QString& body) {
        m_browser->OnChannelCommand(address, body);
    }

private:
    HtmlBrowser* m_browser;
};

class HtmlPage final : public QWebEnginePage {
public:
    HtmlPage(HtmlBrowser* browser, QWebEngineProfile* profile) : QWebEnginePage(profile, browser), m_browser(browser) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return m_browser->OnNavigationRequest(url, type, isMainFrame);
    }
    // No pop-up windows.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    // The pages' console is not the runner's log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    HtmlBrowser* m_browser;
};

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

HtmlBrowser::HtmlBrowser(QWidget* parent) : QWebEngineView(parent) {
    // A profile without a storage name is off the record.
    m_profile = new QWebEngineProfile(this);
    m_profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    m_profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    m_profile->setSpellCheckEnabled(false);
    m_profile->installUrlSchemeHandler(COMMAND_SCHEME, new HtmlCommandScheme(m_profile));
    m_profile->setUrlRequestInterceptor(new HtmlRequestGuard(m_profile));
    connect(m_profile, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });

    QWebEngineSettings* settings = m_profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);

    m_page = new HtmlPage(this, m_profile);
    connect(m_page, &QWebEnginePage::featurePermissionRequested, m_page,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                m_page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(m_page, &QWebEnginePage::fileSystemAccessRequested, m_page,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(m_page, &QWebEnginePage::registerProtocolHandlerRequested, m_page,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(m_page, &QWebEnginePage::fullScreenRequested, m_page,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    connect(m_page, &QWebEnginePage::loadFinished, this, &HtmlBrowser::OnLoadFinished);
    connect(m_page, &QWebEnginePage::loadingChanged, this, &HtmlBrowser::OnLoadingChanged);
    connect(m_page, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { OnRenderProcessTerminated(status); });

    m_channel = new QWebChannel(m_page);
    m_bridge = new HtmlCommandChannel(this);
    m_channel->registerObject(QStringLiteral("runner"), m_bridge);
    m_page->setWebChannel(m_channel, QWebEngineScript::ApplicationWorld);

    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelScript.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setName(QStringLiteral("zandrel-commands"));
    script.setSourceCode(QString::fromUtf8(channelScript.readAll()) + QString::fromUtf8(COMMAND_SCRIPT));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    m_page->scripts().insert(script);

    setPage(m_page);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    installEventFilter(this);
}

HtmlBrowser::~HtmlBrowser() {
    // The page goes before its profile; callbacks it still owes answer
    // "failed" and deliver nothing.
    m_destroying = true;
    delete m_page;
    m_page = nullptr;
}

void HtmlBrowser::SetCommandFolders(const std::vector<std::string>& folders) { m_files.SetFolders(folders); }

bool HtmlBrowser::IsCommandPage(const QUrl& url) const {
    // An address Qt cannot read whole (a host it finds invalid reads as none)
    // is judged by no part of it.
    return url.isValid() && m_files.Allows(url.toEncoded().toStdString());
}

void HtmlBrowser::Navigate(const std::string& path) {
    // The owner's page takes the place of a runner's page still on its way.
    m_blankComing = false;
    if (m_runnerPageDone) std::exchange(m_runnerPageDone, nullptr)(false);
    m_requestedUrl = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
    m_requestRetries = 0;
    ++m_requestSerial;
    m_page->load(m_requestedUrl);
}

void HtmlBrowser::LoadRequestedAgain() {
    if (m_requestedUrl.isEmpty() || m_destroying) return;
    if (m_requestRetries >= MAX_LOAD_RETRIES) {
        m_requestedUrl.clear();
        return;
    }
    ++m_requestRetries;
    // Not from inside the engine's report: the load starts on the next turn,
    // unless the owner has asked for another page meanwhile.
    QPointer<HtmlBrowser> self(this);
    const std::uint64_t serial = m_requestSerial;
    QMetaObject::invokeMethod(
        this,
        [self, serial] {
            if (self && !self->m_destroying && serial == self->m_requestSerial && !self->m_requestedUrl.isEmpty() &&
                !self->m_blankComing)
                self->m_page->load(self->m_requestedUrl);
        },
        Qt::QueuedConnection);
}

bool HtmlBrowser::OnNavigationRequest(const QUrl& url, int type, bool mainFrame) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String(COMMAND_SCHEME)) {
        if (MayCommand()) {
            Pending pending;
            pending.command.address = ToBytes(QString::fromLatin1(url.toEncoded()));
            pending.command.escaped = true;
            if (type == QWebEnginePage::NavigationTypeFormSubmitted) {
                pending.ready = false;
                pending.serial = ++m_serial;
            }
            m_pending.push_back(std::move(pending));
            if (!m_pending.back().ready) TakeFormBody(m_pending.back().serial);
            Deliver();
        } else {
            Refused(ToBytes(QString::fromLatin1(url.toEncoded())));
        }
        return false;
    }
    // Local pages only: the runner fetches nothing remote.
    if (!IsLocalScheme(url)) return false;
    // The page that the runner's own replaces starts nothing more: neither a
    // page of its own in its place nor a frame that would taint the
    // runner's.
    if (m_blankComing) return mainFrame && scheme == QLatin1String("data");
    if (mainFrame) {
        m_incomingUrl = url;
        m_incomingForeign = false;
        m_documentComing = true;
    } else if (url.isLocalFile() && !IsCommandPage(url)) {
        // Which page the frame belongs to, the one shown or the one coming,
        // is not told: both lose their commands.
        m_shownForeign = true;
        m_incomingForeign = true;
    }
    return true;
}

bool HtmlBrowser::MayCommand() const {
    if (!m_ownPage && !IsCommandPage(m_shownUrl)) return false;
    if (m_shownForeign) return false;
    return m_incomingUrl.isEmpty() || (IsCommandPage(m_incomingUrl) && !m_incomingForeign);
}

void HtmlBrowser::Refused(const std::string& address) {
    if (m_onRefused && !m_destroying) m_onRefused(address);
}

void HtmlBrowser::TakeFormBody(std::uint64_t serial) {
    QPointer<HtmlBrowser> self(this);
    auto answer = [self, serial](const QVariant& result) {
        if (!self) return;
        // A post dropped with its page meanwhile finds no place any more.
        for (Pending& pending : self->m_pending) {
            if (pending.serial != serial) continue;
            const QVariantMap form = result.toMap();
            if (form.value(QStringLiteral("method")).toString() == QLatin1String("post"))
                pending.command.body = ToBytes(form.value(QStringLiteral("body")).toString());
            pending.ready = true;
        }
        self->Deliver();
    };
    if (m_formBodyReader) {
        m_formBodyReader(std::move(answer));
        return;
    }
    m_page->runJavaScript(QStringLiteral("typeof zandrelTakeForm === 'function' ? zandrelTakeForm() : null"),
                          QWebEngineScript::ApplicationWorld, std::move(answer));
}

void HtmlBrowser::OnChannelCommand(const QString& address, const QString& body) {
    if (!MayCommand()) {
        Refused(ToBytes(address));
        return;
    }
    Pending pending;
    pending.command.address = ToBytes(address);
    pending.command.body = ToBytes(body);
    m_pending.push_back(std::move(pending));
    Deliver();
}

void HtmlBrowser::DropPostsOfGonePage() {
    const auto waiting = [](const Pending& pending) { return !pending.ready; };
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), waiting), m_pending.end());
}

void HtmlBrowser::OnLoadFinished(bool ok) {
    if (ok) {
        // A new document is shown: what the previous one still owed went
        // with it, and it is the page commands are judged by from now on.
        m_hasDocument = true;
        m_incomingUrl.clear();
        DropPostsOfGonePage();
        m_shownUrl = m_page->url();
        m_ownPage = m_blankComing && !m_shownUrl.isLocalFile();
        m_blankComing = false;
        // A new document starts clean; the same one (its address changed
        // within it) keeps what its frames showed. The runner's own page
        // has no frame.
        if (m_ownPage)
            m_shownForeign = false;
        else
            m_shownForeign = m_documentComing ? m_incomingForeign : (m_shownForeign || m_incomingForeign);
        m_incomingForeign = false;
        m_documentComing = false;
    }
    if (m_runnerPageDone && !m_blankComing) std::exchange(m_runnerPageDone, nullptr)(ok && m_ownPage);
    if (m_crashed) {
        m_crashed = false;
        Deliver();
        emit pageProcessCrashed();
        return;
    }
    if (!ok || !m_shownUrl.isLocalFile()) {
        Deliver();
        return;
    }
    m_lastPath = QFile::encodeName(m_shownUrl.toLocalFile()).toStdString();
    Pending pending;
    pending.isLoad = true;
    pending.path = m_lastPath;
    m_pending.push_back(std::move(pending));
    Deliver();
}

void HtmlBrowser::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    // The engine tells one end for each time it was loading, with the address
    // of the last navigation it started meanwhile.
    const QWebEngineLoadingInfo::LoadStatus status = info.status();
    if (status == QWebEngineLoadingInfo::LoadStartedStatus) return;
    if (status == QWebEngineLoadingInfo::LoadSucceededStatus) {
        m_requestedUrl.clear();
        return;
    }
    // Nothing is coming any more.
    m_incomingUrl.clear();
    m_incomingForeign = false;
    m_documentComing = false;
    if (m_blankComing && m_runnerPageDone && info.url().scheme() == QLatin1String("data")) {
        // The runner's page did not come: the page shown stays, and says so.
        m_blankComing = false;
        std::exchange(m_runnerPageDone, nullptr)(false);
    }
    if (status == QWebEngineLoadingInfo::LoadFailedStatus && info.isErrorPage()) {
        // An error page has replaced the page shown.
        m_requestedUrl.clear();
        m_shownUrl.clear();
        m_ownPage = false;
        DropPostsOfGonePage();
        Deliver();
        return;
    }
    // Stopped, or failed with the page shown left in place: a navigation the
    // page started (and that was refused, or blocked as remote) can cancel
    // the load the owner asked for, which would then never come.
    LoadRequestedAgain();
}

void HtmlBrowser::OnRenderProcessTerminated(int status) {
    if (status == QWebEnginePage::NormalTerminationStatus) return;
    // The posts of the dead page will never get their fields. A blank page
    // takes its place, so that the runner can still show its own page; the
    // crash is told once it is there.
    DropPostsOfGonePage();
    m_crashed = true;
    m_blankComing = true;
    m_incomingUrl.clear();
    m_incomingForeign = false;
    m_documentComing = true;
    m_page->setHtml(QStringLiteral("<html><body></body></html>"));
    Deliver();
}

void HtmlBrowser::Deliver() {
    if (m_delivering || m_destroying) return;
    m_delivering = true;
    while (!m_pending.empty() && m_pending.front().ready) {
        Pending pending = std::move(m_pending.front());
        m_pending.pop_front();
        if (pending.isLoad) {
            if (m_onLoaded) m_onLoaded(pending.path);
        } else if (m_onCommand) {
            m_onCommand(pending.command);
        }
    }
    m_delivering = false;
}

void HtmlBrowser::GetBodyHtml(BodyRead done) {
    if (!m_hasDocument) {
        done(false, {});
        return;
    }
    QPointer<HtmlBrowser> self(this);
    m_page->runJavaScript(QStringLiteral("(function () { var b = document.body; return b ? b.innerHTML : null; })()"),
                          QWebEngineScript::ApplicationWorld, [self, done](const QVariant& result) {
                              const bool ok = self && !self->m_destroying && result.typeId() == QMetaType::QString;
                              done(ok, ok ? ToBytes(result.toString()) : std::string());
                          });
}

void HtmlBrowser::SetBodyHtml(const std::string& html, bool replace, BodyWrite done) {
    if (!m_hasDocument) {
        done(false);
        return;
    }
    const QString script = QStringLiteral(
                               "(function (html, replace) { var b = document.body; if (!b) return false;"
                               " b.innerHTML = replace ? html : b.innerHTML + html; return true; })(%1, %2)")
                               .arg(ScriptLiteral(QString::fromStdString(html)),
                                    replace ? QStringLiteral("true") : QStringLiteral("false"));
    QPointer<HtmlBrowser> self(this);
    m_page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, done](const QVariant& result) {
        done(self && !self->m_destroying && result.typeId() == QMetaType::Bool && result.toBool());
    });
}

void HtmlBrowser::ShowRunnerPage(const std::string& html, BodyWrite done) {
    if (m_hasDocument && !m_blankComing && MayCommand()) {
        SetBodyHtml(html, true, std::move(done));
        return;
    }
    // Over a page that may not command, the text replaces the page whole:
    // nothing of that page (its scripts, its frames) is left to reach it.
    if (m_runnerPageDone) std::exchange(m_runnerPageDone, nullptr)(false);
    m_runnerPageDone = std::move(done);
    m_requestedUrl.clear();
    ++m_requestSerial;
    m_blankComing = true;
    m_incomingUrl.clear();
    m_incomingForeign = false;
    m_documentComing = true;
    m_page->setHtml(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") +
                    QString::fromStdString(html) + QStringLiteral("</body></html>"));
}

QString HtmlBrowser::ScriptLiteral(const QString& text) {
    QString out;
    out.reserve(text.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == '"' || u == '\\') {
            out += QLatin1Char('\\');
            out += c;
        } else if (u < 0x20 || u >= 0x7f || u == '<' || u == '>' || u == '/') {
            // Line ends, separators and everything beyond ASCII as numbers.
            out += QStringLiteral("\\u%1").arg(static_cast<unsigned>(u), 4, 16, QLatin1Char('0'));
        } else {
            out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

void HtmlBrowser::ChangeFontSize(int delta) { SetFontSize(std::clamp(m_fontSize + delta, 0, FONT_SIZE_COUNT - 1)); }

void HtmlBrowser::SetFontSize(int size) {
    m_fontSize = std::clamp(size, 0, FONT_SIZE_COUNT - 1);
    m_fontSizeChanged = true;
    setZoomFactor(FONT_ZOOM[m_fontSize]);
}

QMenu* HtmlBrowser::CreateFontSizeMenu(QWidget* parent) {
    auto* menu = new QMenu(parent);
    auto* group = new QActionGroup(menu);
    for (int level = 0; level < FONT_SIZE_COUNT; ++level) {
        QAction* action = menu->addAction(QStringLiteral("%1 : %2").arg(m_menuLabel).arg(level + 1));
        action->setObjectName(QStringLiteral("c%1").arg(ID_FONT_SIZE + level));
        action->setCheckable(true);
        action->setChecked(m_fontSizeChanged && level == m_fontSize);
        group->addAction(action);
        QPointer<HtmlBrowser> self(this);
        connect(action, &QAction::triggered, this, [self, level] {
            if (self) self->SetFontSize(level);
        });
    }
    // Until the subject chooses, no entry is checked.
    group->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    return menu;
}

void HtmlBrowser::contextMenuEvent(QContextMenuEvent* event) {
    QMenu* menu = CreateFontSizeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Centred on the pointer.
    QPoint at = event->globalPos();
    at.rx() -= menu->sizeHint().width() / 2;
    menu->popup(at);
    event->accept();
}

void HtmlBrowser::childEvent(QChildEvent* event) {
    // The widget that draws the page and takes its keys is made by the
    // engine when the first page comes: its keys are watched too. A pop-up
    // of the view (the text-size menu) is a window of its own, whose keys
    // are its own.
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType() &&
        !static_cast<QWidget*>(event->child())->isWindow())
        event->child()->installEventFilter(this);
    QWebEngineView::childEvent(event);
}

bool HtmlBrowser::eventFilter(QObject* watched, QEvent* event) {
    // Keys of a pop-up (Escape that closes the menu) are not the page's.
    const bool popUp = watched != this && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow();
    if (event->type() == QEvent::KeyPress && !popUp) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->isAutoRepeat()) emit keyPressed(key->key());
        const Qt::KeyboardModifiers modifiers = key->modifiers();
        if ((modifiers & Qt::ControlModifier) && (modifiers & Qt::KeypadModifier)) {
            if (key->key() == Qt::Key_Plus) {
                ChangeFontSize(+1);
                return true;
            }
            if (key->key() == Qt::Key_Minus) {
                ChangeFontSize(-1);
                return true;
            }
        }
    }
    return QWebEngineView::eventFilter(watched, event);
}

#include "HtmlBrowser.moc"
