#include "HtmlBrowser.h"

#include <QActionGroup>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QKeyEvent>
#include <QResizeEvent>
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

#include "Clock.h"
#include "DisplaySync.h"
#include "PageTrust.h"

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
  // A form is sent by the subject when its submit comes while a trusted
  // click or key of the subject is being handled (the submit button's or
  // Enter's default action), not from a page script's timer.
  var acting = null;
  function act(e) {
    if (!e.isTrusted || acting) return;
    acting = e;
    setTimeout(function () { acting = null; }, 0);
  }
  ['click', 'keydown', 'keypress'].forEach(function (type) { window.addEventListener(type, act, true); });
  // How long ago the subject's act was made, by the page's clock, for the
  // runner to tell which act it was; -1: the page's script gave the command.
  function ageOf(e) {
    return e && e.isTrusted ? Math.max(performance.now() - e.timeStamp, 0) : -1;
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
    runner.command(address, '', ageOf(e));
  });
  window.addEventListener('submit', function (e) {
    if (!runner || e.defaultPrevented) return;
    var form = e.target, submitter = e.submitter || null;
    var address = actionOf(form, submitter);
    if (!isCommand(address)) return;
    e.preventDefault();
    var body = encode(form, submitter);
    if (methodOf(form, submitter) === 'post') runner.command(address, body, ageOf(acting));
    else runner.command(address + '?' + body, '', ageOf(acting));
  });
  window.addEventListener('formdata', function (e) {
    if (building) return;
    lastForm = { method: methodOf(e.target, null), body: new URLSearchParams(e.formData).toString() };
  });
  // The runner asks when the page, as it is now, reaches the screen: the
  // next animation frame draws it.
  var frameToTell = 0;
  window.zandrelStampFrame = function (serial) {
    requestAnimationFrame(function () {
      if (runner) runner.frame(serial);
      else frameToTell = serial;
    });
  };
  window.zandrelTakeForm = function () {
    var form = lastForm;
    lastForm = null;
    return form;
  };
  new QWebChannel(qt.webChannelTransport, function (channel) {
    runner = channel.objects.runner;
    window.zandrelCommandsReady = true;
    if (frameToTell) runner.frame(frameToTell);
  });
})();
)JS";

std::string ToBytes(const QString& text) { return text.toStdString(); }

// The name of the OpenGL renderer Qt would compose with; "" without one.
std::string OpenGlRenderer() {
    // Drawn offscreen there is no display to ask (and no GPU, see
    // PrepareProcess).
    if (QGuiApplication::platformName() == QLatin1String("offscreen")) return {};
    QOffscreenSurface surface;
    surface.create();
    QOpenGLContext context;
    if (!context.create() || !context.makeCurrent(&surface)) return {};
    const auto* name = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    std::string renderer = name ? name : "";
    context.doneCurrent();
    return renderer;
}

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
// address that is not local. Nor do they read the machine: a file is
// loaded only from the experiment's folders, judged on its resolved path.
// The runner's page asks for nothing but its own text, which comes whole as
// a data address.
class HtmlRequestGuard final : public QWebEngineUrlRequestInterceptor {
public:
    // files: the files pages may load; none for the runner's page.
    HtmlRequestGuard(QObject* parent, const PageFileRule* files)
        : QWebEngineUrlRequestInterceptor(parent), m_files(files) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeWebSocket || !Allowed(info.requestUrl()))
            info.block(true);
    }

private:
    bool Allowed(const QUrl& url) const {
        const QString scheme = url.scheme().toLower();
        if (!m_files) return scheme == QLatin1String("data");
        if (scheme == QLatin1String("file")) return url.isValid() && m_files->Allows(url.toEncoded().toStdString());
        return IsLocalScheme(url);
    }

    const PageFileRule* m_files;
};

// One page of the window, the experiment's or the runner's, with the trust
// its commands get. It hands what the browser asks of it to the window.
class HtmlPage final : public QWebEnginePage {
public:
    HtmlPage(HtmlBrowser* browser, QWebEngineProfile* profile, const PageFileRule& files, PageTrust::Owner owner)
        : QWebEnginePage(profile, browser), m_browser(browser), m_trust(files, owner) {}
    PageTrust& Trust() { return m_trust; }
    // A page has loaded in it, and not gone since.
    bool hasDocument = false;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        return m_browser->OnNavigationRequest(this, url, type, isMainFrame);
    }
    // No pop-up windows.
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    // The pages' console is not the runner's log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}

private:
    HtmlBrowser* m_browser;
    PageTrust m_trust;
};

// The one object a page's channel offers: one call, a command.
class HtmlCommandChannel final : public QObject {
    Q_OBJECT
public:
    HtmlCommandChannel(HtmlBrowser* browser, HtmlPage* page) : QObject(page), m_browser(browser), m_page(page) {}
    Q_INVOKABLE void command(const QString& address, const QString& body, double actAgeMs) {
        m_browser->OnChannelCommand(m_page, address, body, actAgeMs);
    }
    Q_INVOKABLE void frame(double serial) {
        if (serial > 0) m_browser->OnFrameNotice(m_page, static_cast<std::uint64_t>(serial));
    }

private:
    HtmlBrowser* m_browser;
    HtmlPage* m_page;
};

// The view of the runner's page, or of the second experiment's page: a child
// of the first experiment's view that covers it whole while it is in front
// (the pages never change views). Its keys and right clicks are the page
// window's, as the first view's are.
class HtmlChildView final : public QWebEngineView {
public:
    explicit HtmlChildView(HtmlBrowser* owner) : QWebEngineView(owner), m_owner(owner) {
        setContextMenuPolicy(Qt::DefaultContextMenu);
    }

protected:
    void childEvent(QChildEvent* event) override {
        if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType() &&
            !static_cast<QWidget*>(event->child())->isWindow())
            event->child()->installEventFilter(m_owner);
        QWebEngineView::childEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        m_owner->PopUpFontSizeMenu(event->globalPos());
        event->accept();
    }

private:
    HtmlBrowser* m_owner;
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

const SceneGraphChoice& HtmlBrowser::ChooseSceneGraph() {
    static SceneGraphChoice choice;
    static bool chosen = false;
    if (chosen) return choice;
    chosen = true;
    std::string lab;
    for (const char* name : {"QT_QUICK_BACKEND", "QMLSCENE_DEVICE"}) {
        const QByteArray value = qgetenv(name);
        if (lab.empty() && !value.isEmpty()) lab = std::string(name) + "=" + value.toStdString();
    }
    choice = SceneGraphChoice::Choose(lab, lab.empty() ? OpenGlRenderer() : std::string());
    // Read by Qt when it makes its first scene graph, and by the web engine
    // when it starts (with the first profile), which then draws its frames
    // on the processor too.
    if (choice.graph == SceneGraphChoice::Graph::Software) qputenv("QT_QUICK_BACKEND", "software");
    return choice;
}

HtmlBrowser::HtmlBrowser(QWidget* parent) : QWebEngineView(parent) {
    ChooseSceneGraph();
    m_profile = MakeProfile(false);
    m_runnerProfile = MakeProfile(true);

    m_firstPage = MakePage(m_profile, false);
    m_secondPage = MakePage(m_profile, false);
    m_page = m_firstPage;
    m_other = m_secondPage;
    // The page behind prepares; what happens to it is told apart from what
    // happens to the page in front.
    for (HtmlPage* page : {m_firstPage, m_secondPage}) {
        connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
            if (page == m_page)
                OnLoadFinished(ok);
            else
                OnPreparedLoadFinished(ok);
        });
        connect(page, &QWebEnginePage::loadingChanged, this, [this, page](const QWebEngineLoadingInfo& info) {
            if (page == m_page)
                OnLoadingChanged(info);
            else if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus &&
                     info.status() != QWebEngineLoadingInfo::LoadSucceededStatus)
                page->Trust().Abandoned();
        });
        connect(page, &QWebEnginePage::renderProcessTerminated, this,
                [this, page](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                    if (page == m_page) {
                        OnRenderProcessTerminated(status);
                    } else if (!m_destroying && status != QWebEnginePage::NormalTerminationStatus) {
                        page->hasDocument = false;
                        m_preparedLoaded = false;
                        page->Trust().RenderProcessGone();
                    }
                });
    }
    m_other->Trust().Behind();

    m_runnerPage = MakePage(m_runnerProfile, true);
    connect(m_runnerPage, &QWebEnginePage::loadFinished, this, &HtmlBrowser::OnRunnerLoadFinished);
    connect(m_runnerPage, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { OnRunnerProcessTerminated(status); });

    m_shown = m_page;
    setPage(m_page);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    installEventFilter(this);
    m_secondView = new HtmlChildView(this);
    m_secondView->setPage(m_secondPage);
    m_runnerView = new HtmlChildView(this);
    m_runnerView->setPage(m_runnerPage);
    m_runnerView->hide();
    PlaceViews();
    // The runner's page is made ready now, with its own process, so that a
    // cancel page never waits for one to start.
    LoadRunnerText(std::string(), nullptr);
}

QWebEngineProfile* HtmlBrowser::MakeProfile(bool runner) {
    // A profile without a storage name is off the record. The runner's page
    // has a profile of its own: the browser never puts pages of two profiles
    // in one process, so no page of the experiment's, however busy, holds up
    // the runner's.
    auto* profile = new QWebEngineProfile(this);
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile->setSpellCheckEnabled(false);
    profile->installUrlSchemeHandler(COMMAND_SCHEME, new HtmlCommandScheme(profile));
    profile->setUrlRequestInterceptor(new HtmlRequestGuard(profile, runner ? nullptr : &m_files));
    connect(profile, &QWebEngineProfile::downloadRequested, this,
            [](QWebEngineDownloadRequest* download) { download->cancel(); });

    QWebEngineSettings* settings = profile->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    // A page reads no other file by script (fetch, XHR, a picture drawn and
    // read back): what it may load, it only shows.
    // Off, a local page could load no local file at all, not even its own
    // pictures, style sheets, scripts, sounds and frames: which files it may
    // load and read is decided by the request guard and the navigation
    // check instead, on every request. The runner's page loads none.
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, !runner);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::FullScreenSupportEnabled, false);
    settings->setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings->setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    settings->setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings->setAttribute(QWebEngineSettings::AllowGeolocationOnInsecureOrigins, false);
    settings->setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings->setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    // The runner's texts carry no script; only the runner's own, in its world.
    if (runner) settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    return profile;
}

HtmlPage* HtmlBrowser::MakePage(QWebEngineProfile* profile, bool runner) {
    auto* page = new HtmlPage(this, profile, m_files, runner ? PageTrust::Owner::Runner : PageTrust::Owner::Experiment);
    connect(page, &QWebEnginePage::featurePermissionRequested, page,
            [page](const QUrl& origin, QWebEnginePage::Feature feature) {
                page->setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(page, &QWebEnginePage::fileSystemAccessRequested, page,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::registerProtocolHandlerRequested, page,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(page, &QWebEnginePage::fullScreenRequested, page,
            [](QWebEngineFullScreenRequest request) { request.reject(); });

    auto* channel = new QWebChannel(page);
    channel->registerObject(QStringLiteral("runner"), new HtmlCommandChannel(this, page));
    page->setWebChannel(channel, QWebEngineScript::ApplicationWorld);

    QFile channelScript(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    channelScript.open(QIODevice::ReadOnly);
    QWebEngineScript script;
    script.setName(QStringLiteral("zandrel-commands"));
    script.setSourceCode(QString::fromUtf8(channelScript.readAll()) + QString::fromUtf8(COMMAND_SCRIPT));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    script.setRunsOnSubFrames(false);
    page->scripts().insert(script);
    return page;
}

HtmlBrowser::~HtmlBrowser() {
    // The refusals of the page shown are told; the pages go before their
    // profiles, and the answers still owed are "failed".
    m_destroying = true;
    m_page->Trust().Close();
    m_other->Trust().Close();
    ReportRefusals();
    if (m_runnerDone) std::exchange(m_runnerDone, nullptr)(false);
    if (m_runnerNext && m_runnerNext->done) m_runnerNext->done(false);
    m_runnerNext.reset();
    delete m_runnerView;
    m_runnerView = nullptr;
    delete m_secondView;
    m_secondView = nullptr;
    delete m_runnerPage;
    m_runnerPage = nullptr;
    delete m_secondPage;
    delete m_firstPage;
    m_page = m_other = m_firstPage = m_secondPage = nullptr;
    m_shown = nullptr;
}

QWebEnginePage* HtmlBrowser::ExperimentPage() const { return m_page; }

QWebEnginePage* HtmlBrowser::RunnerPage() const { return m_runnerPage; }

QWebEnginePage* HtmlBrowser::ShownPage() const { return m_shown; }

QWebEnginePage* HtmlBrowser::PreparedPage() const { return m_other; }

QWidget* HtmlBrowser::PreparedView() const { return ViewOf(m_other); }

int HtmlBrowser::RefusedPreparedCommandsForTests() const { return m_other->Trust().GetRefusedCount(); }

int HtmlBrowser::RefusedCommandsForTests() const { return m_page->Trust().GetRefusedCount(); }

void HtmlBrowser::SetCommandFolders(const std::vector<std::string>& folders) { m_files.SetFolders(folders); }

bool HtmlBrowser::IsCommandPage(const QUrl& url) const {
    // An address Qt cannot read whole (a host it finds invalid reads as none)
    // is judged by no part of it.
    return url.isValid() && m_files.Allows(url.toEncoded().toStdString());
}

void HtmlBrowser::Navigate(const std::string& path) {
    // The owner's page is judged as every other: one from elsewhere (a link
    // in a folder to a file outside) is not loaded, and the owner is told.
    if (!m_files.AllowsPath(path)) {
        if (m_onFileRefused) m_onFileRefused(path);
        return;
    }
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
            if (self && !self->m_destroying && serial == self->m_requestSerial && !self->m_requestedUrl.isEmpty())
                self->m_page->load(self->m_requestedUrl);
        },
        Qt::QueuedConnection);
}

bool HtmlBrowser::NavigationRequestForTests(const QUrl& url, int type) {
    return OnNavigationRequest(m_page, url, type, true);
}

bool HtmlBrowser::OnNavigationRequest(HtmlPage* page, const QUrl& url, int type, bool mainFrame) {
    const QString scheme = url.scheme().toLower();
    const bool runners = page == m_runnerPage;
    if (scheme == QLatin1String(COMMAND_SCHEME)) {
        Pending pending;
        pending.command.address = ToBytes(QString::fromLatin1(url.toEncoded()));
        pending.command.escaped = true;
        if (type == QWebEnginePage::NavigationTypeFormSubmitted && !runners) {
            pending.ready = false;
            pending.serial = ++m_serial;
        }
        TakeCommand(page, std::move(pending));
        return false;
    }
    // The runner's page shows its own text and goes nowhere.
    if (runners) return mainFrame && scheme == QLatin1String("data");
    // Local pages only: the runner fetches nothing remote, and an address Qt
    // cannot read whole is nothing it loads. No page or frame shows a file
    // from outside the experiment's folders.
    if (!url.isValid() || !IsLocalScheme(url)) return false;
    const std::string address = url.toEncoded().toStdString();
    if (PageFileRule::IsFileAddress(address) && !m_files.Allows(address)) return false;
    if (mainFrame)
        page->Trust().MainFrameLoadStarted(address);
    else
        page->Trust().FrameLoad(address);
    return true;
}

void HtmlBrowser::TakeCommand(HtmlPage* page, Pending pending) {
    if (!page->Trust().TakeCommand()) return;
    const bool waits = !pending.ready;
    m_pending.push_back(std::move(pending));
    if (waits) TakeFormBody(m_pending.back().serial);
    Deliver();
}

void HtmlBrowser::ReportRefusals() {
    for (HtmlPage* page : {m_page, m_other})
        for (const PageTrust::Refusals& refusal : page->Trust().TakeRefusals())
            if (m_onRefused) m_onRefused(refusal.page, refusal.count);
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

void HtmlBrowser::OnChannelCommand(HtmlPage* page, const QString& address, const QString& body, double actAgeMs) {
    Pending pending;
    pending.command.address = ToBytes(address);
    pending.command.body = ToBytes(body);
    // An act is taken only by the page it was made on.
    if (actAgeMs >= 0 && page == m_shown)
        pending.command.actNs = m_acts.Take(platform::GetClock().NowNs() - static_cast<std::int64_t>(actAgeMs * 1e6));
    TakeCommand(page, std::move(pending));
}

void HtmlBrowser::StampNextFrame(FrameStamp done) {
    m_frameWatch.reset();
    // The runner's page runs no script, and a page not loaded draws nothing.
    if (m_destroying || m_shown != m_page || !m_page->hasDocument) return;
    m_frameWatch = FrameWatch{++m_frameSerial, m_page, std::move(done)};
    m_page->runJavaScript(QStringLiteral("typeof zandrelStampFrame === 'function' && zandrelStampFrame(%1)")
                              .arg(static_cast<qulonglong>(m_frameSerial)),
                          QWebEngineScript::ApplicationWorld);
}

void HtmlBrowser::OnFrameNotice(HtmlPage* page, std::uint64_t serial) {
    if (!m_frameWatch || m_frameWatch->page != page || m_frameWatch->serial != serial || m_shown != page) return;
    m_frameWatch->noticed = true;
    // The frame can reach the window before the page's word of it: the
    // first frame flushed since the request is then the one.
    if (m_frameWatch->flushedAt) FinishFrameWatch(*m_frameWatch->flushedAt);
}

void HtmlBrowser::WindowFlushed() {
    if (!m_frameWatch || !m_frameWatch->painted) return;
    m_frameWatch->painted = false;
    if (m_shown != m_frameWatch->page) {
        m_frameWatch.reset();
        return;
    }
    SyncWithDisplayServer();
    const std::int64_t now = platform::GetClock().NowNs();
    if (m_frameWatch->noticed)
        FinishFrameWatch(now);
    else if (!m_frameWatch->flushedAt)
        m_frameWatch->flushedAt = now;
}

void HtmlBrowser::FinishFrameWatch(std::int64_t ns) {
    FrameStamp done = std::move(m_frameWatch->done);
    m_frameWatch.reset();
    if (done) done(ns);
}

bool HtmlBrowser::event(QEvent* event) {
    const bool handled = QWebEngineView::event(event);
    // Shown on its own (tests), the view is the window that flushes.
    if (event->type() == QEvent::UpdateRequest && isWindow()) WindowFlushed();
    return handled;
}

void HtmlBrowser::DropPostsOfGonePage() {
    const auto waiting = [](const Pending& pending) { return !pending.ready; };
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), waiting), m_pending.end());
}

void HtmlBrowser::OnLoadFinished(bool ok) {
    if (m_destroying) return;
    if (!ok) {
        Deliver();
        return;
    }
    // A new document is shown: what the previous one still owed went with
    // it, and it is the page commands are judged by from now on. The page
    // the owner asked for comes out from under the runner's.
    m_page->hasDocument = true;
    DropPostsOfGonePage();
    const QUrl url = m_page->url();
    const bool ownerAsked =
        !m_requestedUrl.isEmpty() && url.isLocalFile() && url.toLocalFile() == m_requestedUrl.toLocalFile();
    m_page->Trust().Committed(url.isValid() ? url.toEncoded().toStdString() : std::string(), ownerAsked);
    ReportRefusals();
    if (ownerAsked) {
        m_requestedUrl.clear();
        Raise(m_page);
    }
    if (!url.isLocalFile()) {
        Deliver();
        return;
    }
    m_lastPath = QFile::encodeName(url.toLocalFile()).toStdString();
    Pending pending;
    pending.isLoad = true;
    pending.path = m_lastPath;
    m_pending.push_back(std::move(pending));
    Deliver();
}

void HtmlBrowser::OnLoadingChanged(const QWebEngineLoadingInfo& info) {
    if (m_destroying) return;
    // The engine tells one end for each time it was loading, with the address
    // of the last navigation it started meanwhile; a success is taken when
    // the load has finished.
    const QWebEngineLoadingInfo::LoadStatus status = info.status();
    if (status == QWebEngineLoadingInfo::LoadStartedStatus || status == QWebEngineLoadingInfo::LoadSucceededStatus)
        return;
    if (status == QWebEngineLoadingInfo::LoadFailedStatus && info.isErrorPage()) {
        // An error page has replaced the page shown.
        m_requestedUrl.clear();
        m_page->Trust().ErrorPage();
        DropPostsOfGonePage();
        ReportRefusals();
        Deliver();
        return;
    }
    // Stopped, or failed with the page shown left in place: nothing is
    // coming any more. A navigation the page started (and that was refused,
    // or blocked as remote) can cancel the load the owner asked for, which
    // would then never come.
    m_page->Trust().Abandoned();
    LoadRequestedAgain();
}

void HtmlBrowser::OnRenderProcessTerminated(int status) {
    if (m_destroying || status == QWebEnginePage::NormalTerminationStatus) return;
    // The page went with its process: the posts of the dead page will never
    // get their fields, and nothing of it is read or written any more. The
    // owner shows its cancel page on the runner's page.
    m_page->hasDocument = false;
    DropPostsOfGonePage();
    m_page->Trust().RenderProcessGone();
    ReportRefusals();
    Deliver();
    emit pageProcessCrashed();
}

void HtmlBrowser::Raise(HtmlPage* page) {
    if (m_shown == page || m_destroying) return;
    m_shown = page;
    // An act on the page that goes gives no command of the page that comes.
    m_acts.Clear();
    if (page == m_runnerPage) {
        m_runnerView->setGeometry(rect());
        m_runnerView->show();
        m_runnerView->raise();
        m_runnerView->setFocus();
    } else {
        m_runnerView->hide();
        PlaceViews();
        ViewOf(page)->setFocus();
    }
}

QWebEngineView* HtmlBrowser::ViewOf(const HtmlPage* page) const {
    return page == m_runnerPage ? m_runnerView : page == m_secondPage ? m_secondView : const_cast<HtmlBrowser*>(this);
}

void HtmlBrowser::PlaceViews() {
    if (!m_secondView) return;
    // This view cannot lie over its child: when it is the one in front, the
    // second view lies just below the area, where Qt draws nothing of it,
    // still shown to Qt and to the browser.
    if (m_page == m_secondPage) {
        m_secondView->setGeometry(rect());
        m_secondView->raise();
    } else {
        m_secondView->setGeometry(rect().translated(0, std::max(1, height())));
    }
    m_secondView->show();
    if (m_runnerView) m_runnerView->raise();
}

bool HtmlBrowser::IsOfShownView(const QObject* watched) const {
    if (!watched->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    const QWidget* view =
        widget == this || widget == m_secondView || widget == m_runnerView ? widget : widget->parentWidget();
    if (m_shown == m_runnerPage) return view == m_runnerView;
    return view == ViewOf(m_page);
}

void HtmlBrowser::resizeEvent(QResizeEvent* event) {
    QWebEngineView::resizeEvent(event);
    if (m_runnerView) m_runnerView->setGeometry(rect());
    PlaceViews();
}

bool HtmlBrowser::Prepare(const std::string& path) {
    if (m_destroying) return false;
    if (!m_files.AllowsPath(path)) {
        if (m_onFileRefused) m_onFileRefused(path);
        return false;
    }
    m_preparedUrl = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
    m_preparedLoaded = false;
    m_other->Trust().Behind();
    m_other->load(m_preparedUrl);
    return true;
}

void HtmlBrowser::OnPreparedLoadFinished(bool ok) {
    if (m_destroying || !ok) return;
    const QUrl url = m_other->url();
    const bool asked =
        !m_preparedUrl.isEmpty() && url.isLocalFile() && url.toLocalFile() == m_preparedUrl.toLocalFile();
    m_other->hasDocument = true;
    m_other->Trust().Committed(url.isValid() ? url.toEncoded().toStdString() : std::string(), asked);
    ReportRefusals();
    if (!asked) return;
    m_preparedUrl.clear();
    m_preparedLoaded = true;
    m_preparedPath = QFile::encodeName(url.toLocalFile()).toStdString();
    if (m_onPrepared) m_onPrepared(m_preparedPath);
}

bool HtmlBrowser::ShowPrepared() {
    if (m_destroying || !m_preparedLoaded) return false;
    m_preparedLoaded = false;
    std::swap(m_page, m_other);
    m_page->Trust().Raised();
    m_other->Trust().Behind();
    // What the page that went behind still owed goes with it: a page asked
    // for in it, its form posts, a frame stamp.
    m_requestedUrl.clear();
    ++m_requestSerial;
    DropPostsOfGonePage();
    m_frameWatch.reset();
    m_lastPath = m_preparedPath;
    Raise(m_page);
    return true;
}

void HtmlBrowser::GetPreparedBodyHtml(BodyRead done) {
    if (!m_preparedLoaded) {
        done(false, {});
        return;
    }
    ReadBody(m_other, std::move(done));
}

void HtmlBrowser::SetPreparedBodyHtml(const std::string& html, BodyWrite done) {
    if (!m_preparedLoaded) {
        done(false);
        return;
    }
    WriteBody(m_other, html, true, std::move(done));
}

HtmlPage* HtmlBrowser::BodyPage() const { return m_shown == m_runnerPage ? m_runnerPage : m_page; }

void HtmlBrowser::ShowRunnerPage(const std::string& html, BodyWrite done) {
    // From now on the experiment's page commands nothing until the owner's
    // next page, and no load the owner asked for brings it back.
    m_page->Trust().RunnerPageComing();
    m_requestedUrl.clear();
    ++m_requestSerial;
    m_runnerHtml = html;
    if (m_runnerLoading) {
        // One text at a time: the newest waits for the one loading.
        if (m_runnerNext && m_runnerNext->done) m_runnerNext->done(false);
        m_runnerNext = RunnerText{html, std::move(done)};
        return;
    }
    LoadRunnerText(html, std::move(done));
}

void HtmlBrowser::LoadRunnerText(const std::string& html, BodyWrite done) {
    m_runnerLoading = true;
    m_runnerDone = std::move(done);
    m_runnerPage->setHtml(QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body>") +
                          QString::fromStdString(html) + QStringLiteral("</body></html>"));
}

void HtmlBrowser::OnRunnerLoadFinished(bool ok) {
    if (m_destroying || !m_runnerLoading) return;
    m_runnerLoading = false;
    BodyWrite done = std::exchange(m_runnerDone, nullptr);
    if (m_runnerNext) {
        RunnerText next = std::move(*m_runnerNext);
        m_runnerNext.reset();
        if (done) done(false);
        LoadRunnerText(next.html, std::move(next.done));
        return;
    }
    // The text made ready at the start is shown to nobody.
    if (!done) return;
    if (ok) {
        m_runnerHasDocument = true;
        Raise(m_runnerPage);
    }
    done(ok);
}

void HtmlBrowser::OnRunnerProcessTerminated(int status) {
    if (m_destroying || status == QWebEnginePage::NormalTerminationStatus) return;
    // The runner's text comes again, in a process of its own again.
    m_runnerHasDocument = false;
    if (!m_runnerLoading && m_shown != m_runnerPage) return;
    BodyWrite done = m_runnerLoading ? std::exchange(m_runnerDone, nullptr) : BodyWrite([](bool) {});
    if (!done) done = [](bool) {};
    LoadRunnerText(m_runnerHtml, std::move(done));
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

bool HtmlBrowser::HasDocument(const HtmlPage* page) const {
    return page == m_runnerPage ? m_runnerHasDocument : page->hasDocument;
}

void HtmlBrowser::GetBodyHtml(BodyRead done) { ReadBody(BodyPage(), std::move(done)); }

void HtmlBrowser::ReadBody(HtmlPage* page, BodyRead done) {
    if (!HasDocument(page)) {
        done(false, {});
        return;
    }
    QPointer<HtmlBrowser> self(this);
    page->runJavaScript(QStringLiteral("(function () { var b = document.body; return b ? b.innerHTML : null; })()"),
                        QWebEngineScript::ApplicationWorld, [self, done](const QVariant& result) {
                            const bool ok = self && !self->m_destroying && result.typeId() == QMetaType::QString;
                            done(ok, ok ? ToBytes(result.toString()) : std::string());
                        });
}

void HtmlBrowser::SetBodyHtml(const std::string& html, bool replace, BodyWrite done) {
    WriteBody(BodyPage(), html, replace, std::move(done));
}

void HtmlBrowser::WriteBody(HtmlPage* page, const std::string& html, bool replace, BodyWrite done) {
    if (!HasDocument(page)) {
        done(false);
        return;
    }
    const QString script = QStringLiteral(
                               "(function (html, replace) { var b = document.body; if (!b) return false;"
                               " b.innerHTML = replace ? html : b.innerHTML + html; return true; })(%1, %2)")
                               .arg(ScriptLiteral(QString::fromStdString(html)),
                                    replace ? QStringLiteral("true") : QStringLiteral("false"));
    QPointer<HtmlBrowser> self(this);
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [self, done](const QVariant& result) {
        done(self && !self->m_destroying && result.typeId() == QMetaType::Bool && result.toBool());
    });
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
    // Both pages, so that the size stays when the view shows the other one.
    m_page->setZoomFactor(FONT_ZOOM[m_fontSize]);
    m_runnerPage->setZoomFactor(FONT_ZOOM[m_fontSize]);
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
    PopUpFontSizeMenu(event->globalPos());
    event->accept();
}

void HtmlBrowser::PopUpFontSizeMenu(const QPoint& globalPos) {
    QMenu* menu = CreateFontSizeMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    QPoint at = globalPos;
    at.rx() -= menu->sizeHint().width() / 2;
    menu->popup(at);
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
    // The widget that draws the experiment's page is painted: a frame of the
    // page, which the window's flush that follows puts on screen.
    if (event->type() == QEvent::Paint && m_frameWatch && watched != ViewOf(m_page) && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->parentWidget() == ViewOf(m_page))
        m_frameWatch->painted = true;
    // The page behind takes no key, and cannot take the keyboard (a page's
    // script can ask its view for it): the focus goes back to the page shown.
    const QEvent::Type type = event->type();
    const bool keyboard = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if ((keyboard || type == QEvent::FocusIn) && watched->isWidgetType() &&
        !static_cast<QWidget*>(watched)->isWindow() && !IsOfShownView(watched)) {
        if (type == QEvent::FocusIn) {
            QPointer<HtmlBrowser> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self && !self->m_destroying) self->ViewOf(self->m_shown)->setFocus();
                },
                Qt::QueuedConnection);
            return false;
        }
        return true;
    }
    // Keys of a pop-up (Escape that closes the menu) are not the page's.
    const bool popUp = watched != this && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow();
    // The subject's act on the page shown is dated as it reaches the widget
    // that draws the page, by the display server's stamp of it where it can
    // be: a command it gives takes this time as its own. The same event
    // passed on up to the view is not a second act.
    const bool drawing = watched != this && watched != m_secondView && watched != m_runnerView;
    if ((type == QEvent::MouseButtonRelease || type == QEvent::KeyPress) && !popUp && drawing && IsOfShownView(watched))
        m_acts.Seen(SubjectActs::ActTime(static_cast<QInputEvent*>(event)->timestamp(), platform::GetClock().NowNs()));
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
