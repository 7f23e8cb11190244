#include "HtmlBrowser.h"

#include <QCoreApplication>
#include <QFile>
#include <QKeyEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QWindow>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <algorithm>
#include <filesystem>
#include <utility>

#include "Clock.h"
#include "Folders.h"
#include "HtmlRequestGuard.h"
#include "PageMarker.h"
#include "PageTrust.h"
#include "PageView.h"
#include "XServerTime.h"

namespace {

std::string ToBytes(const QString& text) { return text.toStdString(); }

std::string AddressOf(const QUrl& url) { return url.isValid() ? url.toEncoded().toStdString() : std::string(); }

QUrl LocalUrl(const std::string& path) {
    return QUrl::fromLocalFile(QFile::decodeName(QByteArray::fromStdString(path)));
}

// The page a new page loads first, in the runner's private temp folder: a
// file, so that the owner's page then loads in the process that page
// started (a page of another scheme would take another), and a page of its
// own the window can refuse to go back to. None when the folder cannot be
// had.
QUrl WriteEmptyPage() {
    std::error_code error;
    // As the browser will name it, whatever "..", "." or link the
    // environment's temp folder holds: the window knows the page by it.
    const std::filesystem::path folder = std::filesystem::canonical(platform::TempFolder(), error);
    if (platform::TempFolder().empty() || error) return {};
    const std::string path = (folder / "empty-page.htm").string();
    QFile file(QFile::decodeName(QByteArray::fromStdString(path)));
    const QByteArray text = "<!DOCTYPE html><html><head><meta charset=\"utf-8\"></head><body></body></html>\n";
    if (!file.exists() || file.size() != text.size()) {
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size()) return {};
        file.close();
        file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    return LocalUrl(path);
}

}  // namespace

HtmlBrowser::HtmlBrowser(QWidget* parent) : QWidget(parent) {
    ChooseSceneGraph();
    m_emptyPage = WriteEmptyPage();
    m_profile = MakeProfile(false);
    HtmlPage::Owner& owner = *this;
    m_runner = std::make_unique<RunnerPageView>(
        owner, this, MakeProfile(true), m_files, [this] { return m_shownView && m_shownView->RunnersShown(); },
        [this] { RaiseRunner(); });
    m_shownView = std::make_unique<ShownView>(*this, m_views, *m_runner);
    m_prover.SetLongProofHandler([this](FrameProver::Awaited awaited) {
        const int view = m_loads.CurrentView();
        const std::uint64_t showing = view < 0 ? 0 : m_loads.GetView(view).showing;
        if (m_destroying || !m_onLongProof || showing == 0 || showing == m_longProofTold) return;
        m_longProofTold = showing;
        m_onLongProof(m_loads.LastPath(), awaited);
    });

    // The experiment's two views, one over the other, and the runner's under
    // both until its page comes over them. Each view is shown: a covered
    // view keeps taking its page's frames.
    for (Slot& slot : m_views) slot.view = new PageView(this);
    m_runner->MakeView(this);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    installEventFilter(this);
    Carry(m_loads.Start());
    m_shownView->ShowFront();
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
    profile->setUrlRequestInterceptor(
        new HtmlRequestGuard(profile, runner ? nullptr : &m_files, runner ? QUrl() : m_emptyPage));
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

void HtmlBrowser::MakePage(int view) {
    // What the engine started since the last page (its pools grow as pages
    // come) takes the helpers' priority too. The engine's own word on each
    // page's process, not the id noted when it came: a process that has
    // ended must not lend its id to whatever program is given it next.
    RaiseHelpersOf(QCoreApplication::applicationPid());
    for (const Slot& each : m_views)
        if (each.page) RaiseHelpersOf(each.page->renderProcessPid());
    if (m_runner && m_runner->Page()) RaiseHelpersOf(m_runner->Page()->renderProcessPid());
    Slot& slot = m_views.At(view);
    HtmlPage* gone = slot.page;
    auto* page =
        new HtmlPage(*this, this, m_profile, m_files, PageTrust::Owner::Experiment, m_loads.GetView(view).page);
    // What the browser does with a page that has gone from the window
    // counts no more.
    QPointer<HtmlPage> guarded(page);
    connect(page, &QWebEnginePage::loadingChanged, this, [this, guarded](const QWebEngineLoadingInfo& info) {
        if (guarded) OnLoadingChanged(guarded, info);
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, guarded](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (guarded) OnRenderProcessTerminated(guarded, status);
            });
    page->setZoomFactor(m_zoom.Factor());
    page->setAudioMuted(view != m_loads.FrontIndex() || m_loads.RunnersShown());
    // What it loads out of sight moves not before it is in front.
    page->HoldStill();
    // What was proven of the page that goes, or is being, goes with it.
    if (gone && view == m_loads.BackIndex()) {
        m_prover.BackGoes(gone);
        m_prover.DropPrepared(gone);
    }
    slot.page = page;
    slot.view->setPage(page);
    if (gone) PageGoes(gone);
    auto warm = [this, guarded] {
        if (!guarded || m_destroying) return;
        // No empty page: the owner's page loads at once, its process with it.
        if (m_emptyPage.isEmpty())
            Carry(m_loads.Warmed(guarded->Number(), true));
        else
            guarded->load(m_emptyPage);
    };
    // The pages of the experiment share one process: a new page is given
    // the one its pages run in, and while a page that ran in an ended one is
    // still there, the engine gives that ended process, and the load in it
    // never ends (no success, no failure: the run would wait on its next
    // page for ever). The new page starts once its predecessor is deleted.
    if (gone && gone->ProcessEndTaken()) {
        connect(gone, &QObject::destroyed, this,
                [this, warm] { QMetaObject::invokeMethod(this, warm, Qt::QueuedConnection); });
        return;
    }
    if (m_emptyPage.isEmpty())
        QMetaObject::invokeMethod(this, warm, Qt::QueuedConnection);
    else
        warm();
}

void HtmlBrowser::PageGoes(HtmlPage* page) {
    // Its refusals are told; its posts waiting for their fields, and its
    // commands not yet given, went with it.
    page->DocumentGone();
    page->Trust().Close();
    ReportRefusals(page);
    DropPendingOf(page);
    m_shownView->Forget(page);
    // Its document goes with it: no timer, sound or box of it comes any
    // more. The browser may be inside a call of the page (its process
    // ended, a navigation it asked for): it is deleted once that returns,
    // and nothing it does meanwhile reaches the window (it is in no view).
    page->setAudioMuted(true);
    m_leaving.erase(std::remove(m_leaving.begin(), m_leaving.end(), nullptr), m_leaving.end());
    m_leaving.emplace_back(page);
    page->deleteLater();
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
    for (const QPointer<HtmlPage>& page : m_leaving) delete page.data();
    for (Slot& slot : m_views) {
        delete slot.view;
        slot.view = nullptr;
        delete slot.page;
        slot.page = nullptr;
    }
    m_shownView->Forget(m_shownView->Page());
}

HtmlPage* HtmlBrowser::Current() const {
    if (m_loads.RunnerCurrent()) return m_runner->Page();
    const int view = m_loads.CurrentView();
    return view < 0 ? nullptr : m_views.At(view).page;
}

void HtmlBrowser::SetCommandFolders(const std::vector<std::string>& folders) { m_files.SetFolders(folders); }

// ---------------------------------------------------------------------------
// Loads

void HtmlBrowser::CarryAfterFrame(const PageLoads::Steps& steps) {
    m_afterFrame.insert(m_afterFrame.end(), steps.begin(), steps.end());
}

void HtmlBrowser::Carry(const PageLoads::Steps& given) {
    if (m_destroying) return;
    PageLoads::Steps steps = std::exchange(m_afterFrame, {});
    steps.insert(steps.end(), given.begin(), given.end());
    for (const PageLoads::Step& step : steps) {
        Pending pending;
        pending.path = step.path;
        pending.showing = step.showing;
        switch (step.kind) {
            case PageLoads::Step::Kind::NewPage:
                MakePage(step.view);
                break;
            case PageLoads::Step::Kind::Load:
                m_views.At(step.view).page->load(LocalUrl(step.path));
                break;
            case PageLoads::Step::Kind::Loaded:
                pending.kind = PageDeliveries::Kind::Load;
                m_deliveries.Push(std::move(pending));
                break;
            case PageLoads::Step::Kind::Prepared:
                pending.kind = PageDeliveries::Kind::Prepared;
                m_deliveries.Push(std::move(pending));
                m_prover.ProvePrepared();
                break;
            case PageLoads::Step::Kind::Failed:
                pending.kind = PageDeliveries::Kind::Failed;
                m_deliveries.Push(std::move(pending));
                break;
            case PageLoads::Step::Kind::Current:
                m_prover.PageChanged();
                break;
            case PageLoads::Step::Kind::Prove:
                m_prover.Show();
                break;
            case PageLoads::Step::Kind::Redrawn:
                // The covered page is another document now: what was proven
                // of it, or is being, begins again.
                if (m_loads.GetView(step.view).holds == PageLoads::Holds::Prepared)
                    m_prover.ProvePrepared();
                else
                    m_prover.BackWritten();
                break;
            case PageLoads::Step::Kind::FrontGone:
                // The owner shows its cancel page on the runner's page.
                emit pageProcessCrashed();
                break;
        }
    }
    Deliver();
}

void HtmlBrowser::Navigate(const std::string& path, std::uint64_t showing) {
    // The owner's page is judged as every other: one from elsewhere (a link
    // in a folder to a file outside) is not loaded, and the owner is told.
    if (m_destroying) return;
    if (!m_files.AllowsPath(path)) {
        if (m_onFileRefused) m_onFileRefused(path);
        Pending failed;
        failed.kind = PageDeliveries::Kind::Failed;
        failed.path = path;
        failed.showing = showing;
        m_deliveries.Push(std::move(failed));
        Deliver();
        return;
    }
    Carry(m_loads.Navigate(path, showing));
}

void HtmlBrowser::Prepare(const std::string& path) {
    if (m_destroying || !m_files.AllowsPath(path)) return;
    Carry(m_loads.Prepare(path));
}

bool HtmlBrowser::ShowPrepared(std::uint64_t showing) {
    if (m_destroying || !PreparedPage() || !PreparedPage()->HasDocument()) return false;
    PageLoads::Steps steps;
    if (!m_loads.ShowPrepared(showing, &steps)) return false;
    Carry(steps);
    m_prover.ShowPrepared();
    return true;
}

void HtmlBrowser::Show() {
    if (m_destroying) return;
    Carry(m_loads.Show());
}

HtmlPage* HtmlBrowser::PreparedPage() {
    return m_views.BackHolds() == PageLoads::Holds::Prepared ? m_views.Back().page : nullptr;
}

void HtmlBrowser::OnLoadingChanged(HtmlPage* page, const QWebEngineLoadingInfo& info) {
    if (m_destroying || ViewOf(page) < 0) return;
    const QWebEngineLoadingInfo::LoadStatus status = info.status();
    if (status == QWebEngineLoadingInfo::LoadStartedStatus) return;
    if (m_loads.GetView(ViewOf(page)).holds == PageLoads::Holds::Warming) {
        Carry(m_loads.Warmed(page->Number(),
                             status == QWebEngineLoadingInfo::LoadSucceededStatus && page->url() == m_emptyPage));
        return;
    }
    // The engine tells one end for each time it was loading. What is there
    // now is the page's document (whole, or as far as it loaded when its
    // own script stopped it or a navigation it started was refused), an
    // error page in its place, or anything else; or the end is of a
    // navigation that never came, and the document shown stays.
    const bool errorPage = status == QWebEngineLoadingInfo::LoadFailedStatus && info.isErrorPage();
    const std::string path = PageLoads::DocumentPath(AddressOf(page->url()), errorPage, m_files);
    if (!m_loads.EndsWithDocument(page->Number(), path)) {
        page->Trust().Abandoned();
        ReportRefusals(page);
        Deliver();
        return;
    }
    const int view = ViewOf(page);
    if (path.empty()) {
        page->Trust().ErrorPage();
        page->DocumentGone();
    } else {
        // A new document: what the previous one still owed went with it
        // (its posts, its commands not given, the subject's acts on it),
        // and it is the page commands are judged by from now on.
        page->DocumentLoaded();
        // The owner's own page, asked for or prepared: once it has loaded,
        // no runner's page that came before covers it any more.
        page->Trust().Committed(AddressOf(page->url()), m_loads.GetView(view).holds == PageLoads::Holds::Loading);
        if (page == Shown()) m_acts.Clear();
    }
    DropPendingOf(page);
    ReportRefusals(page);
    Carry(m_loads.LoadEnded(page->Number(), path));
}

void HtmlBrowser::OnRenderProcessTerminated(HtmlPage* page, int status) {
    if (m_destroying) return;
    // Whatever the end, the calls the page owed will not be answered.
    page->ProcessEnded();
    if (status == QWebEnginePage::NormalTerminationStatus || ViewOf(page) < 0 || !page->TakeProcessEnd()) return;
    // The experiment's pages share their process: every page of the views
    // that ran in it went with it, whatever order the browser tells them
    // in, and the loads hear of them together.
    std::vector<HtmlPage*> gone{page};
    for (Slot& slot : m_views)
        if (slot.page != page && page->ProcessId() > 0 && slot.page->ProcessId() == page->ProcessId() &&
            slot.page->TakeProcessEnd())
            gone.push_back(slot.page);
    std::vector<std::uint64_t> numbers;
    for (HtmlPage* each : gone) {
        if (each != page) each->ProcessEnded();
        // The page went with its process: the posts of the dead page will
        // never get their fields, and nothing of it is read or written any
        // more.
        each->DocumentGone();
        DropPendingOf(each);
        each->Trust().RenderProcessGone();
        ReportRefusals(each);
        numbers.push_back(each->Number());
    }
    Carry(m_loads.ProcessGone(numbers));
}

bool HtmlBrowser::PageNavigation(HtmlPage* page, const QUrl& url, QWebEnginePage::NavigationType type, bool mainFrame) {
    if (m_destroying) return false;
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
    // The runner's page shows its own text and goes nowhere; a page that
    // left the window goes nowhere either.
    if (runners) return mainFrame && scheme == QLatin1String("data");
    if (ViewOf(page) < 0) return false;
    // The window's empty page is the new page's own first load, and nothing
    // a page may go to (back in its history, or by a link).
    if (!m_emptyPage.isEmpty() && url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == m_emptyPage) {
        const int view = ViewOf(page);
        return mainFrame && view >= 0 && m_loads.GetView(view).holds == PageLoads::Holds::Warming;
    }
    // Local pages only: the runner fetches nothing remote, and an address Qt
    // cannot read whole is nothing it loads. No page or frame shows a file
    // from outside the experiment's folders.
    if (!url.isValid() || !IsLocalScheme(url)) return false;
    const std::string address = url.toEncoded().toStdString();
    if (PageFileRule::IsFileAddress(address) && !IsFolderFile(m_files, url)) return false;
    if (mainFrame) {
        page->Trust().MainFrameLoadStarted(address);
        // The page goes to another document of its own (a load of the
        // owner's is no move of the page's).
        Carry(m_loads.Moving(page->Number()));
    } else {
        page->Trust().FrameLoad(address);
    }
    return true;
}

// ---------------------------------------------------------------------------
// Commands

void HtmlBrowser::TakeCommand(HtmlPage* page, Pending pending) {
    if (m_destroying || !page->Trust().TakeCommand()) return;
    // Only the page shown commands at once; the owner's page loaded under
    // it, not yet in front, commands once it comes; any other page of the
    // experiment's is out of sight and commands nothing.
    const bool runners = page == m_runner->Page();
    if (page != Shown()) {
        if (runners || !m_loads.WaitsToShow(page->Number())) return;
        pending.held = true;
    }
    pending.page = page->Number();
    pending.showing = runners ? m_runnerShowing : m_loads.ShowingOf(page->Number());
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

void HtmlBrowser::PageDialog(HtmlPage* page, HtmlPage::Dialog dialog) {
    if (m_destroying || (ViewOf(page) < 0 && page != m_runner->Page()) || !page->FirstDialog()) return;
    if (m_onDialog) m_onDialog(AddressOf(page->url()), HtmlPage::DialogName(dialog));
}

void HtmlBrowser::PageMarkerDefeated(HtmlPage* page, std::uint64_t marker) {
    if (!m_destroying) m_prover.MarkerRefused(page, marker);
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
    page->runJavaScript(QStringLiteral("typeof zandrelTakeForm === 'function' ? zandrelTakeForm() : null"),
                        QWebEngineScript::ApplicationWorld, std::move(answer));
}

void HtmlBrowser::PageCommand(HtmlPage* page, const QString& address, const QString& body, double actAgeMs,
                              const QString& actKind) {
    Pending pending;
    pending.address = ToBytes(address);
    pending.body = ToBytes(body);
    // An act is taken only by the page it was made on.
    if (actAgeMs >= 0 && page == Shown())
        pending.actNs = m_acts.Take(platform::GetClock().NowNs() - static_cast<std::int64_t>(actAgeMs * 1e6),
                                    SubjectActs::KindNamed(actKind.toLatin1().constData()));
    TakeCommand(page, std::move(pending));
}

void HtmlBrowser::Deliver() {
    if (m_destroying) return;
    m_deliveries.DeliverAll(
        [this](const Pending& pending) {
            switch (pending.kind) {
                case PageDeliveries::Kind::Load:
                    if (m_onLoaded) m_onLoaded(pending.path, pending.showing);
                    break;
                case PageDeliveries::Kind::Failed:
                    if (m_onLoadFailed) m_onLoadFailed(pending.path, pending.showing);
                    break;
                case PageDeliveries::Kind::Prepared:
                    if (m_onPrepared) m_onPrepared(pending.path);
                    break;
                case PageDeliveries::Kind::Command:
                    if (m_onCommand)
                        m_onCommand(HtmlCommand{pending.address, pending.body, pending.escaped, pending.actNs,
                                                pending.showing});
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
    if (m_destroying) return;
    HtmlPage* page = m_views.Back().page;
    const PageLoads::Steps steps = m_loads.Raise();
    if (m_views.Front().page != page) {
        // Not raised: the page is on its way to another document (proven
        // again once there), or counts no more.
        m_prover.RaiseRefused();
        return;
    }
    // The page in front left the screen; an act on it gives no command of
    // the page that comes, and its view takes a new page (Carry).
    m_shownView->ShowFront();
    m_runner->LeftScreen();
    page->ComesInFront();
    m_acts.Clear();
    m_shownView->Focus();
    // The page's commands given while it was out of sight come now.
    m_deliveries.Release(page->Number(), m_loads.ShowingOf(page->Number()));
    Deliver();
    CarryAfterFrame(steps);
}

void HtmlBrowser::RaiseRunner() {
    if (m_destroying) return;
    bool raise = false;
    const PageLoads::Steps steps = m_loads.RunnerRaised(&raise);
    if (!raise) return;
    m_shownView->ShowRunner();
    m_acts.Clear();
    m_prover.ForgetPrepared();
    m_shownView->RaiseRunnerView();
    for (Slot& slot : m_views) slot.page->setAudioMuted(true);
    m_shownView->Focus();
    // The experiment's pages that left the screen go with their documents,
    // once the runner's page is on screen.
    CarryAfterFrame(steps);
}

void HtmlBrowser::ShowRunnerPage(const std::string& html, std::uint64_t showing, BodyWrite done) {
    if (m_destroying) return done(false);
    // From now on the experiment's pages command nothing until the owner's
    // next page, and no load the owner asked for before brings one back.
    for (Slot& slot : m_views) slot.page->Trust().RunnerPageComing();
    m_runnerShowing = showing;
    Carry(m_loads.RunnerAsked());
    m_runner->ShowText(html, std::move(done));
}

void HtmlBrowser::PrepareRunnerPage(const std::string& html) {
    if (!m_destroying) m_runner->SetReadyText(html);
}

// ---------------------------------------------------------------------------
// Bodies

bool HtmlBrowser::HasDocument(const HtmlPage* page) const {
    if (!page) return false;
    return page == m_runner->Page() ? m_runner->HasDocument() : page->HasDocument();
}

void HtmlBrowser::GetBodyHtml(BodyRead done) { ReadBody(Current(), std::move(done)); }

void HtmlBrowser::GetPreparedBodyHtml(BodyRead done) { ReadBody(PreparedPage(), std::move(done)); }

void HtmlBrowser::ReadBody(HtmlPage* page, BodyRead done) {
    if (m_destroying || !HasDocument(page)) {
        done(false, {});
        return;
    }
    QPointer<HtmlBrowser> self(this);
    page->RunAnswered(
        QStringLiteral("(function () { var b = document.body; return b ? b.innerHTML : null; })()"),
        [self, done](const QVariant& result) {
            const bool ok = self && !self->m_destroying && result.typeId() == QMetaType::QString;
            done(ok, ok ? ToBytes(result.toString()) : std::string());
        },
        [done] { done(false, {}); });
}

void HtmlBrowser::SetBodyHtml(const std::string& html, bool replace, BodyWrite done) {
    WriteBody(Current(), html, replace, std::move(done));
}

void HtmlBrowser::ReplacePreparedBodyHtml(const std::string& html, BodyWrite done) {
    HtmlPage* page = PreparedPage();
    WriteBody(page, html, true, std::move(done));
    // What was proven of it was of the page before this write.
    if (HasDocument(page)) m_prover.ProvePrepared();
}

void HtmlBrowser::WriteBody(HtmlPage* page, const std::string& html, bool replace, BodyWrite done) {
    if (m_destroying || !HasDocument(page)) {
        done(false);
        return;
    }
    // A write to the page in front carries a new marker, in the same task:
    // the first frame that shows the marker shows the write. A write to a
    // page out of sight changes what its proof, if one is under way, must
    // show: it begins again after the write.
    const bool experiments = ViewOf(page) >= 0;
    const bool front = experiments && page == Shown();
    if (page == m_runner->Page()) m_runner->BodyWritten();
    std::uint64_t marker = 0;
    if (page == Current() && experiments) {
        m_prover.PageChanged();
        if (front) marker = m_prover.FrontWritten();
    }
    // The write's result: 0 not written (no body), 1 written, 2 written with
    // its marker.
    const QString script = QStringLiteral(
                               "(function (html, replace) { var b = document.body; if (!b) return 0;"
                               " b.innerHTML = replace ? html : b.innerHTML + html; return 1; })(%1, %2)")
                               .arg(ScriptLiteral(QString::fromStdString(html)),
                                    replace ? QStringLiteral("true") : QStringLiteral("false"));
    QPointer<HtmlBrowser> self(this);
    QPointer<HtmlPage> written(page);
    page->RunAnswered(
        marker ? QStringLiteral("(function () { var r = %1; return r && (%2) ? 2 : r; })()")
                     .arg(script, PageMarker::MarkScript(marker))
               : script,
        [self, written, done, marker](const QVariant& result) {
            bool number = false;
            const int outcome = result.toInt(&number);
            const bool ok = self && !self->m_destroying && number && outcome > 0;
            // No marker went in. Nothing written (no body): the page is on
            // screen as it was, and is taken as it is now. Written without
            // it (no document for it, a script that failed): at its first
            // paint.
            if (self && !self->m_destroying && marker && written) {
                if (number && outcome == 0)
                    self->m_prover.NothingWritten(written, marker);
                else if (!(number && outcome == 2))
                    self->m_prover.MarkerRefused(written, marker);
            }
            done(ok);
        },
        [done] { done(false); });
    if (!front && page == Current() && experiments && m_views.BackHolds() == PageLoads::Holds::Loaded)
        m_prover.BackWritten();
}

// ---------------------------------------------------------------------------
// Showing a page, and its stamp

void HtmlBrowser::StampNextFrame(FrameStamp done) {
    m_prover.ForgetStamp();
    if (m_destroying) return;
    Show();
    m_prover.Stamp(std::move(done));
}

void HtmlBrowser::WindowFlushed() {
    if (m_destroying) return;
    m_prover.WindowFlushed();
    if (!m_afterFrame.empty()) Carry({});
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

void HtmlBrowser::PopUpFontSizeMenu(const QPoint& globalPos) {
    m_menu.PopUp(this, globalPos, m_zoom, [this](int level) { SetFontSize(level); });
}

void HtmlBrowser::WatchWindowKeys(QWindow* window) {
    if (window && window != m_keyWindow) {
        window->installEventFilter(this);
        m_keyWindow = window;
    }
}

bool HtmlBrowser::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // Escape in the window is the subject's way out, wherever the keyboard
    // is: on the page shown, on a covered view the browser focused as its
    // page loads (whose keys are eaten below), or on no widget at all. It
    // is told as it reaches the window, before any widget; the same key on
    // its way to a widget is not told again.
    if (watched == m_keyWindow && type == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Escape && !key->isAutoRepeat()) {
            m_windowEscape = key;
            m_windowEscapeAt = key->timestamp();
            emit keyPressed(Qt::Key_Escape,
                            platform::XServerTime::ActTime(key->timestamp(), platform::GetClock().NowNs()).ns);
        }
        return false;
    }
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
        m_acts.Seen(act.ns, type == QEvent::KeyPress ? SubjectActs::Kind::Key : SubjectActs::Kind::Pointer);
    }
    if (type == QEvent::KeyPress && !popUp) {
        auto* key = static_cast<QKeyEvent*>(event);
        const bool toldByWindow =
            key->key() == Qt::Key_Escape && key == m_windowEscape && key->timestamp() == m_windowEscapeAt;
        if (!key->isAutoRepeat() && !toldByWindow)
            emit keyPressed(key->key(),
                            platform::XServerTime::ActTime(key->timestamp(), platform::GetClock().NowNs()).ns);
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
