#include "HtmlBrowser.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QTimer>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <algorithm>
#include <utility>

#include "Clock.h"
#include "HtmlRequestGuard.h"
#include "PageTrust.h"
#include "PageMarker.h"
#include "PageView.h"
#include "XServerTime.h"

namespace {

std::string ToBytes(const QString& text) { return text.toStdString(); }

std::string AddressOf(const QUrl& url) { return url.isValid() ? url.toEncoded().toStdString() : std::string(); }

}  // namespace

HtmlBrowser::HtmlBrowser(QWidget* parent) : QWidget(parent) {
    ChooseSceneGraph();
    m_profile = MakeProfile(false);
    m_runner = std::make_unique<RunnerPageView>(
        this, MakeProfile(true), m_files, [this] { return m_shownView && m_shownView->RunnersShown(); },
        [this] { RaiseRunner(); });
    m_shownView = std::make_unique<ShownView>(*this, m_views, *m_runner);

    // The experiment's two views, one over the other, and the runner's over
    // both, hidden until its page comes. Each view is shown: a covered
    // view keeps taking its page's frames.
    for (Slot& slot : m_views) {
        slot.view = new PageView(this);
        slot.page = MakeExperimentPage();
        slot.view->setPage(slot.page);
        slot.page->setAudioMuted(true);
    }
    m_runner->MakeView(this);
    m_shownView->ShowFront();
    setContextMenuPolicy(Qt::DefaultContextMenu);
    installEventFilter(this);

    m_unshownTimer = new QTimer(this);
    m_unshownTimer->setSingleShot(true);
    m_unshownTimer->setInterval(UNSHOWN_PAGE_MS);
    connect(m_unshownTimer, &QTimer::timeout, this, [this] {
        if (Back().holds == Slot::Holds::Loaded && m_current == Back().page) Show();
    });
    m_shownView->Focus();
    m_runner->MakeReady();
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

HtmlPage* HtmlBrowser::MakeExperimentPage() {
    auto* page = new HtmlPage(this, m_profile, m_files, PageTrust::Owner::Experiment);
    // What the browser does with a page that has gone from the window
    // counts no more.
    QPointer<HtmlPage> guarded(page);
    connect(page, &QWebEnginePage::loadFinished, this, [this, guarded](bool ok) {
        if (guarded) OnLoadFinished(guarded, ok);
    });
    connect(page, &QWebEnginePage::loadingChanged, this, [this, guarded](const QWebEngineLoadingInfo& info) {
        if (guarded) OnLoadingChanged(guarded, info);
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, guarded](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (guarded) OnRenderProcessTerminated(guarded, status);
            });
    page->setZoomFactor(m_zoom.Factor());
    return page;
}

void HtmlBrowser::ReplacePage(Slot& slot) {
    HtmlPage* gone = slot.page;
    slot.page = MakeExperimentPage();
    slot.page->setAudioMuted(true);
    slot.view->setPage(slot.page);
    slot.holds = Slot::Holds::Nothing;
    // Its refusals are told; its posts waiting for their fields, and its
    // commands not yet given, went with it.
    gone->Trust().Close();
    ReportRefusals(gone);
    DropPendingOf(gone);
    if (m_current == gone) m_current = nullptr;
    m_shownView->Forget(gone);
    // Its document goes with it: no timer, sound or box of it comes any
    // more.
    delete gone;
}

HtmlBrowser::~HtmlBrowser() {
    // The refusals of the pages are told; the pages go before their
    // profiles, and the answers still owed are "failed".
    m_destroying = true;
    m_runner->WindowClosing();
    for (Slot& slot : m_views) {
        slot.page->Trust().Close();
        ReportRefusals(slot.page);
    }
    m_runner->Destroy();
    for (Slot& slot : m_views) {
        delete slot.view;
        slot.view = nullptr;
        delete slot.page;
        slot.page = nullptr;
    }
    m_shownView->Forget(m_shownView->Page());
    m_current = nullptr;
}

QWebEnginePage* HtmlBrowser::ExperimentPage() const {
    if (m_current && m_current != m_runner->Page()) return m_current;
    return m_views.Front().page;
}

QWebEnginePage* HtmlBrowser::BackPageForTests() const { return m_views.Back().page; }

QWebEnginePage* HtmlBrowser::RunnerPage() const { return m_runner->Page(); }

QWebEnginePage* HtmlBrowser::ShownPage() const { return Shown(); }

int HtmlBrowser::RefusedCommandsForTests() const {
    return static_cast<HtmlPage*>(ExperimentPage())->Trust().GetRefusedCount();
}

void HtmlBrowser::SetCommandFolders(const std::vector<std::string>& folders) { m_files.SetFolders(folders); }

bool HtmlBrowser::IsCommandPage(const QUrl& url) const {
    // An address Qt cannot read whole (a host it finds invalid reads as none)
    // is judged by no part of it.
    return url.isValid() && m_files.Allows(url.toEncoded().toStdString());
}

// ---------------------------------------------------------------------------
// Loads

void HtmlBrowser::Navigate(const std::string& path) {
    // The owner's page is judged as every other: one from elsewhere (a link
    // in a folder to a file outside) is not loaded, and the owner is told.
    if (!m_files.AllowsPath(path)) {
        if (m_onFileRefused) m_onFileRefused(path);
        return;
    }
    LoadBack(QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path))), false);
}

void HtmlBrowser::Prepare(const std::string& path) {
    if (!m_files.AllowsPath(path)) return;
    const QUrl url = QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
    // The page the owner asked for, not yet in front, keeps the view under
    // the page shown: the next page is prepared there once it has come in
    // front (in the view it leaves).
    const Slot& back = Back();
    if (back.holds == Slot::Holds::Loading || back.holds == Slot::Holds::Loaded ||
        (back.holds == Slot::Holds::Clearing && back.waitsToLoad && !back.prepares)) {
        m_prepareNext = url;
        return;
    }
    m_prepareNext.clear();
    LoadBack(url, true);
}

void HtmlBrowser::PrepareWaiting() {
    if (m_prepareNext.isEmpty() || m_destroying) return;
    const QUrl url = std::exchange(m_prepareNext, QUrl());
    LoadBack(url, true);
}

void HtmlBrowser::LoadBack(const QUrl& url, bool prepares) {
    Slot& back = Back();
    // What the back view held goes: a proof of it, and its commands.
    m_prover.BackGoes(back.page);
    if (m_current == back.page) {
        m_current = nullptr;
        m_prover.PageChanged();
    }
    DropPendingOf(back.page);
    m_prover.DropPrepared(back.page);
    // The page the owner asks for is the one being prepared: its load goes
    // on (a second load of it would lose one of the two now and then).
    if (back.holds == Slot::Holds::Preparing && !prepares && back.url == url) {
        back.holds = Slot::Holds::Loading;
        back.prepares = false;
        return;
    }
    back.url = url;
    back.prepares = prepares;
    back.retries = 0;
    m_unshownTimer->stop();
    // Loading the next page while the empty one still loads loses one of
    // the two loads now and then: the next page waits for it.
    if (back.holds == Slot::Holds::Clearing) {
        back.waitsToLoad = true;
        return;
    }
    StartLoad(back);
}

void HtmlBrowser::Clear(Slot& slot) {
    HtmlPage* page = slot.page;
    // Out of sight it is heard no more, commands nothing and asks no box
    // of anyone; its document ends with the empty page's load.
    page->setAudioMuted(true);
    page->Trust().RunnerPageComing();
    DropPendingOf(page);
    page->DocumentGone();
    slot.holds = Slot::Holds::Clearing;
    slot.waitsToLoad = false;
    slot.url.clear();
    page->load(QUrl(QStringLiteral("about:blank")));
    // Should the empty page's load never end, the next page does not wait
    // for ever (a timer of an earlier empty page of this view does nothing:
    // a load started while one still runs loses its end now and then).
    const std::uint64_t serial = slot.loadSerial = ++m_loadSerial;
    QPointer<HtmlPage> guarded(page);
    QTimer::singleShot(CLEAR_WAIT_MS, this, [this, guarded, serial] {
        if (m_destroying || !guarded) return;
        if (Slot* slot = SlotOf(guarded); slot && slot->holds == Slot::Holds::Clearing && slot->loadSerial == serial)
            Cleared(*slot);
    });
}

void HtmlBrowser::Cleared(Slot& slot) {
    slot.holds = Slot::Holds::Nothing;
    if (slot.waitsToLoad) StartLoad(slot);
    Deliver();
}

void HtmlBrowser::StartLoad(Slot& slot) {
    slot.waitsToLoad = false;
    slot.holds = slot.prepares ? Slot::Holds::Preparing : Slot::Holds::Loading;
    slot.page->load(slot.url);
    // A load whose end never comes is asked for again.
    const std::uint64_t serial = slot.loadSerial = ++m_loadSerial;
    QPointer<HtmlPage> guarded(slot.page);
    QTimer::singleShot(LOAD_WAIT_MS, this, [this, guarded, serial] {
        if (m_destroying || !guarded) return;
        if (Slot* slot = SlotOf(guarded); slot && slot->loadSerial == serial) LoadAgain(*slot);
    });
}

void HtmlBrowser::LoadAgain(Slot& slot) {
    if (m_destroying || slot.url.isEmpty() ||
        (slot.holds != Slot::Holds::Loading && slot.holds != Slot::Holds::Preparing))
        return;
    if (slot.retries >= MAX_LOAD_RETRIES) {
        slot.holds = Slot::Holds::Nothing;
        slot.url.clear();
        return;
    }
    ++slot.retries;
    // Not from inside the engine's report: the load starts on the next turn,
    // unless another page was asked for meanwhile.
    QPointer<HtmlPage> page(slot.page);
    const QUrl url = slot.url;
    QMetaObject::invokeMethod(
        this,
        [this, page, url] {
            if (m_destroying || !page) return;
            Slot* slot = SlotOf(page);
            if (slot && slot->url == url &&
                (slot->holds == Slot::Holds::Loading || slot->holds == Slot::Holds::Preparing))
                StartLoad(*slot);
        },
        Qt::QueuedConnection);
}

bool HtmlBrowser::NavigationRequestForTests(const QUrl& url, int type) {
    return OnNavigationRequest(static_cast<HtmlPage*>(ExperimentPage()), url, type, true);
}

bool HtmlBrowser::OnNavigationRequest(HtmlPage* page, const QUrl& url, int type, bool mainFrame) {
    const QString scheme = url.scheme().toLower();
    const bool runners = page == m_runner->Page();
    if (scheme == QLatin1String(COMMAND_SCHEME)) {
        Pending pending;
        pending.address = ToBytes(QString::fromLatin1(url.toEncoded()));
        pending.escaped = true;
        if (type == QWebEnginePage::NavigationTypeFormSubmitted && !runners) {
            pending.ready = false;
            pending.serial = m_deliveries.NewSerial();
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

void HtmlBrowser::OnLoadFinished(HtmlPage* page, bool ok) {
    if (m_destroying) return;
    Slot* slot = SlotOf(page);
    if (!slot) return;
    if (slot->holds == Slot::Holds::Clearing) {
        // The page that left the screen has gone; what waited loads now.
        if (page->url().scheme() == QLatin1String("about")) Cleared(*slot);
        return;
    }
    if (!ok) {
        Deliver();
        return;
    }
    // A new document: what the previous one still owed went with it (its
    // posts, its commands not given, the subject's acts on it), and it is
    // the page commands are judged by from now on.
    page->DocumentLoaded();
    DropPendingOf(page);
    const QUrl url = page->url();
    const bool asked = (slot->holds == Slot::Holds::Loading || slot->holds == Slot::Holds::Preparing) &&
                       url.isLocalFile() && url.toLocalFile() == slot->url.toLocalFile();
    page->Trust().Committed(AddressOf(url), asked);
    ReportRefusals(page);
    const bool front = slot == &Front() && Shown() == page;
    if (front) {
        // The page in front went to another page of its own (a link): it
        // is shown as it comes, and is the page last loaded.
        m_acts.Clear();
        m_current = page;
        m_prover.PageChanged();
    }
    if (!url.isLocalFile()) {
        Deliver();
        return;
    }
    const std::string path = QFile::encodeName(url.toLocalFile()).toStdString();
    Pending pending;
    pending.path = path;
    if (asked && slot->holds == Slot::Holds::Preparing) {
        slot->holds = Slot::Holds::Prepared;
        pending.kind = PageDeliveries::Kind::Prepared;
        m_prover.ProvePrepared();
    } else {
        if (asked) {
            slot->holds = Slot::Holds::Loaded;
            m_current = page;
            m_prover.PageChanged();
            // Shown by itself if the owner does not show it.
            m_unshownTimer->start();
        } else if (!front) {
            // A page out of sight that went elsewhere by itself counts for
            // nothing.
            Deliver();
            return;
        }
        m_lastPath = path;
        pending.kind = PageDeliveries::Kind::Load;
    }
    m_deliveries.Push(std::move(pending));
    Deliver();
}

void HtmlBrowser::OnLoadingChanged(HtmlPage* page, const QWebEngineLoadingInfo& info) {
    if (m_destroying) return;
    Slot* slot = SlotOf(page);
    if (!slot) return;
    // The engine tells one end for each time it was loading, with the address
    // of the last navigation it started meanwhile; a success is taken when
    // the load has finished.
    const QWebEngineLoadingInfo::LoadStatus status = info.status();
    if (status == QWebEngineLoadingInfo::LoadStartedStatus || status == QWebEngineLoadingInfo::LoadSucceededStatus)
        return;
    if (status == QWebEngineLoadingInfo::LoadFailedStatus && info.isErrorPage()) {
        // An error page has replaced the page. The notice names the address
        // of the last load started, not of the one that failed: the end of
        // an earlier load (a page missing when it was asked for just before)
        // can come once the next load has started, and take that load with
        // it. So the page asked for is asked for again, a few times, before
        // it is given up (LoadAgain), instead of at once.
        const bool asked = slot->holds == Slot::Holds::Loading || slot->holds == Slot::Holds::Preparing;
        page->Trust().ErrorPage();
        DropPendingOf(page);
        ReportRefusals(page);
        Deliver();
        if (asked) LoadAgain(*slot);
        return;
    }
    // Stopped, or failed with the page left in place: nothing is coming any
    // more. A navigation the page started (and that was refused, or blocked
    // as remote) can cancel the load the owner asked for, which would then
    // never come.
    page->Trust().Abandoned();
    LoadAgain(*slot);
}

void HtmlBrowser::OnRenderProcessTerminated(HtmlPage* page, int status) {
    if (m_destroying || status == QWebEnginePage::NormalTerminationStatus) return;
    Slot* slot = SlotOf(page);
    if (!slot) return;
    // The page went with its process: the posts of the dead page will never
    // get their fields, and nothing of it is read or written any more.
    page->DocumentGone();
    DropPendingOf(page);
    page->Trust().RenderProcessGone();
    ReportRefusals(page);
    const bool mattered = page == Shown() || page == m_current;
    if (slot->holds != Slot::Holds::Front) slot->holds = Slot::Holds::Nothing;
    Deliver();
    // The owner shows its cancel page on the runner's page.
    if (mattered) emit pageProcessCrashed();
}

// ---------------------------------------------------------------------------
// Commands

void HtmlBrowser::TakeCommand(HtmlPage* page, Pending pending) {
    if (!page->Trust().TakeCommand()) return;
    // Only the page shown commands at once; the page last loaded, not yet
    // in front, commands once it comes; any other page of the experiment's
    // is out of sight and commands nothing.
    if (page != Shown()) {
        const Slot* slot = SlotOf(page);
        const bool waitsToShow = slot && (slot->holds == Slot::Holds::Loaded || slot->holds == Slot::Holds::Prepared);
        if (!waitsToShow) return;
        pending.held = true;
    }
    pending.page = KeyOf(page);
    const bool waits = !pending.ready;
    const std::uint64_t serial = pending.serial;
    m_deliveries.Push(std::move(pending));
    if (waits) TakeFormBody(page, serial);
    Deliver();
}

void HtmlBrowser::ReportRefusals(HtmlPage* page) {
    for (const PageTrust::Refusals& refusal : page->Trust().TakeRefusals())
        if (m_onRefused) m_onRefused(refusal.page, refusal.count);
}

void HtmlBrowser::OnPageDialog(HtmlPage* page, HtmlPage::Dialog dialog) {
    if (m_destroying || !page->FirstDialog()) return;
    if (m_onDialog) m_onDialog(AddressOf(page->url()), HtmlPage::DialogName(dialog));
}

void HtmlBrowser::TakeFormBody(HtmlPage* page, std::uint64_t serial) {
    QPointer<HtmlBrowser> self(this);
    auto answer = [self, serial](const QVariant& result) {
        if (!self) return;
        // A post dropped with its page meanwhile finds no place any more.
        const QVariantMap form = result.toMap();
        const bool post = form.value(QStringLiteral("method")).toString() == QLatin1String("post");
        self->m_deliveries.Fill(
            serial,
            post ? std::optional<std::string>(ToBytes(form.value(QStringLiteral("body")).toString())) : std::nullopt);
        self->Deliver();
    };
    if (m_formBodyReader) {
        m_formBodyReader(std::move(answer));
        return;
    }
    page->runJavaScript(QStringLiteral("typeof zandrelTakeForm === 'function' ? zandrelTakeForm() : null"),
                        QWebEngineScript::ApplicationWorld, std::move(answer));
}

void HtmlBrowser::OnChannelCommand(HtmlPage* page, const QString& address, const QString& body, double actAgeMs) {
    Pending pending;
    pending.address = ToBytes(address);
    pending.body = ToBytes(body);
    // An act is taken only by the page it was made on.
    if (actAgeMs >= 0 && page == Shown())
        pending.actNs = m_acts.Take(platform::GetClock().NowNs() - static_cast<std::int64_t>(actAgeMs * 1e6));
    TakeCommand(page, std::move(pending));
}

void HtmlBrowser::DropPendingOf(const HtmlPage* page) { m_deliveries.DropOf(KeyOf(page)); }

void HtmlBrowser::Deliver() {
    if (m_destroying) return;
    m_deliveries.DeliverAll(
        [this](const Pending& pending) {
            switch (pending.kind) {
                case PageDeliveries::Kind::Load:
                    if (m_onLoaded) m_onLoaded(pending.path);
                    break;
                case PageDeliveries::Kind::Prepared:
                    if (m_onPrepared) m_onPrepared(pending.path);
                    break;
                case PageDeliveries::Kind::Command:
                    if (m_onCommand)
                        m_onCommand(HtmlCommand{pending.address, pending.body, pending.escaped, pending.actNs});
                    break;
            }
        },
        [this] { return m_destroying; });
}

// ---------------------------------------------------------------------------
// The views

void HtmlBrowser::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    for (Slot& slot : m_views) slot.view->setGeometry(rect());
    m_runner->View()->setGeometry(rect());
}

void HtmlBrowser::RaiseBack() {
    Slot& front = Front();
    HtmlPage* page = m_shownView->RaiseBack();
    // The page in front left the screen; an act on it gives no command of
    // the page that comes.
    if (front.holds != Slot::Holds::Nothing && front.holds != Slot::Holds::Clearing) Clear(front);
    m_acts.Clear();
    m_shownView->Focus();
    // The page's commands given while it was out of sight come now.
    m_deliveries.Release(KeyOf(page));
    Deliver();
    PrepareWaiting();
}

void HtmlBrowser::RaiseRunner() {
    if (Shown() == m_runner->Page() || m_destroying) return;
    m_shownView->ShowRunner();
    m_current = m_runner->Page();
    m_prover.PageChanged();
    m_acts.Clear();
    m_unshownTimer->stop();
    m_prover.ForgetPrepared();
    m_shownView->RaiseRunnerView();
    // The experiment's pages have left the screen: each goes with its
    // document, and a load the owner asked for meanwhile comes again in an
    // empty page.
    for (Slot& slot : m_views) {
        const bool asked = slot.holds == Slot::Holds::Loading || slot.holds == Slot::Holds::Preparing ||
                           (slot.holds == Slot::Holds::Clearing && slot.waitsToLoad);
        const QUrl url = slot.url;
        const bool prepares = slot.prepares;
        ReplacePage(slot);
        if (asked) {
            slot.url = url;
            slot.prepares = prepares;
            slot.retries = 0;
            StartLoad(slot);
        }
    }
    m_shownView->Focus();
    PrepareWaiting();
}

void HtmlBrowser::ShowRunnerPage(const std::string& html, BodyWrite done) {
    // From now on the experiment's pages command nothing until the owner's
    // next page, and no load the owner asked for before brings one back.
    for (Slot& slot : m_views) {
        slot.page->Trust().RunnerPageComing();
        if (slot.holds == Slot::Holds::Loading || slot.holds == Slot::Holds::Preparing) {
            slot.holds = Slot::Holds::Nothing;
            slot.url.clear();
        }
        if (slot.holds == Slot::Holds::Clearing) slot.waitsToLoad = false;
    }
    m_unshownTimer->stop();
    m_runner->ShowText(html, std::move(done));
}

// ---------------------------------------------------------------------------
// Bodies

bool HtmlBrowser::HasDocument(const HtmlPage* page) const {
    if (!page) return false;
    return page == m_runner->Page() ? m_runner->HasDocument() : page->HasDocument();
}

void HtmlBrowser::GetBodyHtml(BodyRead done) { ReadBody(BodyPage(), std::move(done)); }

void HtmlBrowser::GetPreparedBodyHtml(BodyRead done) {
    ReadBody(Back().holds == Slot::Holds::Prepared ? Back().page : nullptr, std::move(done));
}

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

void HtmlBrowser::ReplacePreparedBodyHtml(const std::string& html, BodyWrite done) {
    HtmlPage* page = Back().holds == Slot::Holds::Prepared ? Back().page : nullptr;
    WriteBody(page, html, true, std::move(done));
    // What was proven of it was of the page before this write.
    if (HasDocument(page)) m_prover.ProvePrepared();
}

void HtmlBrowser::WriteBody(HtmlPage* page, const std::string& html, bool replace, BodyWrite done) {
    if (!HasDocument(page)) {
        done(false);
        return;
    }
    // A write to the page in front carries a new marker, in the same task:
    // the first frame that shows the marker shows the write. A write to a
    // page out of sight changes what its proof, if one is under way, must
    // show: it begins again after the write.
    const Slot* slot = SlotOf(page);
    const bool front = slot && page == Shown();
    std::uint64_t marker = 0;
    if (page == m_current && slot) {
        m_prover.PageChanged();
        if (front) marker = m_prover.FrontWritten();
    }
    const QString script = QStringLiteral(
                               "(function (html, replace) { var b = document.body; if (!b) return false;"
                               " b.innerHTML = replace ? html : b.innerHTML + html; return true; })(%1, %2)")
                               .arg(ScriptLiteral(QString::fromStdString(html)),
                                    replace ? QStringLiteral("true") : QStringLiteral("false"));
    QPointer<HtmlBrowser> self(this);
    page->runJavaScript(marker ? QStringLiteral("(function () { var r = %1; %2; return r; })()")
                                     .arg(script, PageMarker::MarkScript(marker))
                               : script,
                        QWebEngineScript::ApplicationWorld, [self, done](const QVariant& result) {
                            done(self && !self->m_destroying && result.typeId() == QMetaType::Bool && result.toBool());
                        });
    if (!front && page == m_current && slot && slot->holds == Slot::Holds::Loaded) m_prover.BackWritten();
}

// ---------------------------------------------------------------------------
// Showing a page, and its stamp

void HtmlBrowser::Show() {
    if (m_destroying) return;
    m_unshownTimer->stop();
    Slot& back = Back();
    if (m_current != back.page || back.holds != Slot::Holds::Loaded) return;
    m_prover.Show();
}

bool HtmlBrowser::ShowPrepared() {
    Slot& back = Back();
    if (m_destroying || back.holds != Slot::Holds::Prepared || !back.page->HasDocument()) return false;
    back.holds = Slot::Holds::Loaded;
    m_current = back.page;
    m_prover.PageChanged();
    const QUrl url = back.page->url();
    if (url.isLocalFile()) m_lastPath = QFile::encodeName(url.toLocalFile()).toStdString();
    m_prover.ShowPrepared();
    return true;
}

void HtmlBrowser::StampNextFrame(FrameStamp done) {
    m_prover.ForgetStamp();
    if (m_destroying) return;
    Show();
    m_prover.Stamp(std::move(done));
}

void HtmlBrowser::WindowFlushed() {
    if (m_destroying) return;
    m_prover.WindowFlushed();
}

bool HtmlBrowser::event(QEvent* event) {
    const bool handled = QWidget::event(event);
    // Shown on its own (tests), the browser is the window that flushes.
    if (event->type() == QEvent::UpdateRequest && isWindow()) WindowFlushed();
    return handled;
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

void HtmlBrowser::ChangeFontSize(int delta) {
    m_zoom.Change(delta);
    ApplyZoom();
}

void HtmlBrowser::SetFontSize(int size) {
    m_zoom.Set(size);
    ApplyZoom();
}

void HtmlBrowser::ApplyZoom() {
    // Every page, so that the size stays when another comes in front.
    for (Slot& slot : m_views) slot.page->setZoomFactor(m_zoom.Factor());
    m_runner->Page()->setZoomFactor(m_zoom.Factor());
}

QMenu* HtmlBrowser::CreateFontSizeMenu(QWidget* parent) {
    return m_menu.Create(parent, this, m_zoom, [this](int level) { SetFontSize(level); });
}

void HtmlBrowser::PopUpFontSizeMenu(const QPoint& globalPos) {
    m_menu.PopUp(this, globalPos, m_zoom, [this](int level) { SetFontSize(level); });
}

bool HtmlBrowser::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::Paint) m_prover.Painted(watched);
    // A page covered by the runner's takes no key, and cannot take the
    // keyboard (a page's script can ask its view for it): the focus goes
    // back to the page shown.
    const bool keyboard = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if ((keyboard || type == QEvent::FocusIn) && watched->isWidgetType() &&
        !static_cast<QWidget*>(watched)->isWindow() && !m_shownView->Owns(watched)) {
        if (type == QEvent::FocusIn) {
            QPointer<HtmlBrowser> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self && !self->m_destroying) self->m_shownView->Focus();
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
    const bool drawing =
        watched != this && watched->isWidgetType() && static_cast<const QWidget*>(watched)->parentWidget() != this;
    if ((type == QEvent::MouseButtonRelease || type == QEvent::KeyPress) && !popUp && drawing &&
        m_shownView->Owns(watched)) {
        const platform::ActInstant act =
            platform::XServerTime::ActTime(static_cast<QInputEvent*>(event)->timestamp(), platform::GetClock().NowNs());
        ++(act.fromStamp ? m_actDating.byServer : m_actDating.atArrival);
        m_acts.Seen(act.ns);
    }
    if (type == QEvent::KeyPress && !popUp) {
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
    return QWidget::eventFilter(watched, event);
}
