#include "HtmlBrowser.h"

#include <QActionGroup>
#include <QChildEvent>
#include <QContextMenuEvent>
#include <QFile>
#include <QKeyEvent>
#include <QMenu>
#include <QResizeEvent>
#include <QWebEngineDownloadRequest>
#include <QWebEngineLoadingInfo>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <algorithm>
#include <utility>

#include "Clock.h"
#include "DisplaySync.h"
#include "HtmlChildView.h"
#include "HtmlRequestGuard.h"
#include "PageTrust.h"

namespace {

// Zoom factor of each level; level 2 is the page's own size.
constexpr double FONT_ZOOM[HtmlBrowser::FONT_SIZE_COUNT] = {0.75, 0.9, 1.0, 1.25, 1.5};

std::string ToBytes(const QString& text) { return text.toStdString(); }

std::string AddressOf(const QUrl& url) { return url.isValid() ? url.toEncoded().toStdString() : std::string(); }

}  // namespace

HtmlBrowser::HtmlBrowser(QWidget* parent) : QWebEngineView(parent) {
    ChooseSceneGraph();
    m_profile = MakeProfile(false);
    m_runnerProfile = MakeProfile(true);

    m_runnerPage = new HtmlPage(this, m_runnerProfile, m_files, PageTrust::Owner::Runner);
    connect(m_runnerPage, &QWebEnginePage::loadFinished, this, &HtmlBrowser::OnRunnerLoadFinished);
    connect(m_runnerPage, &QWebEnginePage::renderProcessTerminated, this,
            [this](QWebEnginePage::RenderProcessTerminationStatus status, int) { OnRunnerProcessTerminated(status); });

    m_page = MakeExperimentPage();
    m_shown = m_page;
    setPage(m_page);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    installEventFilter(this);
    m_runnerView = new HtmlChildView(this);
    m_runnerView->setPage(m_runnerPage);
    m_runnerView->hide();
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

HtmlPage* HtmlBrowser::MakeExperimentPage() {
    auto* page = new HtmlPage(this, m_profile, m_files, PageTrust::Owner::Experiment);
    // What the browser does with a page that has gone from the window
    // counts no more.
    connect(page, &QWebEnginePage::loadFinished, this, [this, page](bool ok) {
        if (page == m_page) OnLoadFinished(ok);
    });
    connect(page, &QWebEnginePage::loadingChanged, this, [this, page](const QWebEngineLoadingInfo& info) {
        if (page == m_page) OnLoadingChanged(info);
    });
    connect(page, &QWebEnginePage::renderProcessTerminated, this,
            [this, page](QWebEnginePage::RenderProcessTerminationStatus status, int) {
                if (page == m_page) OnRenderProcessTerminated(status);
            });
    page->setZoomFactor(FONT_ZOOM[m_fontSize]);
    return page;
}

void HtmlBrowser::ReplaceExperimentPage() {
    HtmlPage* gone = m_page;
    m_page = MakeExperimentPage();
    setPage(m_page);
    // Its refusals are told; its posts waiting for their fields, and a
    // frame stamp of it, went with it.
    gone->Trust().Close();
    ReportRefusals(gone);
    DropPostsOfGonePage();
    ForgetFrameStamps();
    // Its document goes with it: no timer, sound or box of it comes any
    // more.
    delete gone;
    if (!m_requestedUrl.isEmpty()) m_page->load(m_requestedUrl);
}

HtmlBrowser::~HtmlBrowser() {
    // The refusals of the page shown are told; the pages go before their
    // profiles, and the answers still owed are "failed".
    m_destroying = true;
    m_page->Trust().Close();
    ReportRefusals(m_page);
    if (m_runnerDone) std::exchange(m_runnerDone, nullptr)(false);
    if (m_runnerNext && m_runnerNext->done) m_runnerNext->done(false);
    m_runnerNext.reset();
    delete m_runnerView;
    m_runnerView = nullptr;
    delete m_runnerPage;
    m_runnerPage = nullptr;
    delete m_page;
    m_page = nullptr;
    m_shown = nullptr;
}

QWebEnginePage* HtmlBrowser::ExperimentPage() const { return m_page; }

QWebEnginePage* HtmlBrowser::RunnerPage() const { return m_runnerPage; }

QWebEnginePage* HtmlBrowser::ShownPage() const { return m_shown; }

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

void HtmlBrowser::ReportRefusals(HtmlPage* page) {
    for (const PageTrust::Refusals& refusal : page->Trust().TakeRefusals())
        if (m_onRefused) m_onRefused(refusal.page, refusal.count);
}

void HtmlBrowser::OnPageDialog(HtmlPage* page, HtmlPage::Dialog dialog) {
    if (m_destroying || page->dialogTold) return;
    page->dialogTold = true;
    if (m_onDialog) m_onDialog(AddressOf(page->url()), HtmlPage::DialogName(dialog));
}

void HtmlBrowser::ForgetFrameStamps() {
    m_stamper.Cancel();
    m_stampDone = nullptr;
    m_changeStamp.reset();
    m_changeStamped = false;
}

void HtmlBrowser::StampNextFrame(FrameStamp done) {
    m_stampDone = nullptr;
    // The runner's page runs no script, and a page not loaded draws nothing.
    if (m_destroying || m_shown != m_page || !m_page->hasDocument) {
        ForgetFrameStamps();
        return;
    }
    // The page's last write asked for its frame in the same task as the
    // write: the stamp of that frame, once known, is the page as it is.
    if (m_changeStamp) {
        done(*m_changeStamp);
        return;
    }
    if (m_changeStamped && m_stamper.Waiting()) {
        m_stampDone = std::move(done);
        return;
    }
    // No write since the page loaded: its next frame.
    m_stamper.Ask(++m_frameSerial);
    m_stampDone = std::move(done);
    m_page->runJavaScript(QStringLiteral("typeof zandrelStampFrame === 'function' && zandrelStampFrame(%1)")
                              .arg(static_cast<qulonglong>(m_frameSerial)),
                          QWebEngineScript::ApplicationWorld);
}

void HtmlBrowser::OnFrameNotice(HtmlPage* page, std::uint64_t serial) {
    if (page == m_page && m_shown == page) m_stamper.Noticed(serial);
}

void HtmlBrowser::WindowFlushed() {
    if (!m_stamper.FlushStamps()) return;
    if (m_shown != m_page) {
        ForgetFrameStamps();
        return;
    }
    SyncWithDisplayServer();
    if (const std::optional<std::int64_t> stamp = m_stamper.Flushed(platform::GetClock().NowNs())) {
        if (m_changeStamped) m_changeStamp = stamp;
        FrameStamp done = std::exchange(m_stampDone, nullptr);
        if (done) done(*stamp);
    }
}

bool HtmlBrowser::event(QEvent* event) {
    const bool handled = QWebEngineView::event(event);
    // Shown on its own (tests), the view is the window that flushes.
    if (event->type() == QEvent::UpdateRequest && isWindow()) WindowFlushed();
    return handled;
}

void HtmlBrowser::OnLoadFinished(bool ok) {
    if (m_destroying) return;
    if (!ok) {
        Deliver();
        return;
    }
    // A new document is shown: what the previous one still owed went with
    // it (its posts, a frame stamp, the subject's acts on it), and it is the
    // page commands are judged by from now on. The page the owner asked for
    // comes out from under the runner's.
    m_page->hasDocument = true;
    m_page->dialogTold = false;
    DropPostsOfGonePage();
    ForgetFrameStamps();
    m_acts.Clear();
    const QUrl url = m_page->url();
    const bool ownerAsked =
        !m_requestedUrl.isEmpty() && url.isLocalFile() && url.toLocalFile() == m_requestedUrl.toLocalFile();
    m_page->Trust().Committed(AddressOf(url), ownerAsked);
    ReportRefusals(m_page);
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

void HtmlBrowser::DropPostsOfGonePage() {
    const auto waiting = [](const Pending& pending) { return !pending.ready; };
    m_pending.erase(std::remove_if(m_pending.begin(), m_pending.end(), waiting), m_pending.end());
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
        ReportRefusals(m_page);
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
    ReportRefusals(m_page);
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
        // The experiment's page has left the screen.
        ReplaceExperimentPage();
    } else {
        m_runnerView->hide();
        setFocus();
    }
}

bool HtmlBrowser::IsOfShownView(const QObject* watched) const {
    if (!watched->isWidgetType()) return false;
    const auto* widget = static_cast<const QWidget*>(watched);
    const QWidget* view = widget == this || widget == m_runnerView ? widget : widget->parentWidget();
    return view == (m_shown == m_runnerPage ? static_cast<const QWidget*>(m_runnerView) : this);
}

bool HtmlBrowser::DrawsExperimentPage(const QObject* watched) const {
    return watched != this && watched != m_runnerView && watched->isWidgetType() &&
           static_cast<const QWidget*>(watched)->parentWidget() == this;
}

void HtmlBrowser::resizeEvent(QResizeEvent* event) {
    QWebEngineView::resizeEvent(event);
    if (m_runnerView) m_runnerView->setGeometry(rect());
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
    // A write to the experiment's page asks, in the same task, for the
    // word of the animation frame that draws it: a stamp asked for later
    // is of that frame, whenever the request comes. A request made before
    // this write cannot be answered by it.
    std::uint64_t serial = 0;
    if (page == m_page) {
        m_stampDone = nullptr;
        m_stamper.Ask(serial = ++m_frameSerial);
        m_changeStamp.reset();
        m_changeStamped = true;
    }
    const QString script =
        QStringLiteral(
            "(function (html, replace, serial) { var b = document.body; if (!b) return false;"
            " b.innerHTML = replace ? html : b.innerHTML + html;"
            " if (serial && typeof zandrelStampFrame === 'function') zandrelStampFrame(serial); return true; })(%1, "
            "%2, %3)")
            .arg(ScriptLiteral(QString::fromStdString(html)),
                 replace ? QStringLiteral("true") : QStringLiteral("false"))
            .arg(static_cast<qulonglong>(serial));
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
    // engine when a page first comes: its keys are watched too. A pop-up of
    // the view (the text-size menu) is a window of its own, whose keys are
    // its own.
    if (event->type() == QEvent::ChildAdded && event->child()->isWidgetType() &&
        !static_cast<QWidget*>(event->child())->isWindow()) {
        event->child()->installEventFilter(this);
        // A new experiment's page made its widget over the runner's view:
        // the runner's page stays in front while it is the one shown.
        if (m_runnerView && event->child() != m_runnerView && m_shown == m_runnerPage) {
            m_runnerView->raise();
            QPointer<HtmlBrowser> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (self && !self->m_destroying && self->m_shown == self->m_runnerPage) self->m_runnerView->raise();
                },
                Qt::QueuedConnection);
        }
    }
    QWebEngineView::childEvent(event);
}

bool HtmlBrowser::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    // The widget that draws the experiment's page is painted: a frame of the
    // page, which the window's flush that follows puts on screen.
    if (type == QEvent::Paint && DrawsExperimentPage(watched)) m_stamper.Painted();
    // A page covered by the runner's takes no key, and cannot take the
    // keyboard (a page's script can ask its view for it): the focus goes
    // back to the page shown.
    const bool keyboard = type == QEvent::KeyPress || type == QEvent::KeyRelease || type == QEvent::ShortcutOverride;
    if ((keyboard || type == QEvent::FocusIn) && watched->isWidgetType() &&
        !static_cast<QWidget*>(watched)->isWindow() && !IsOfShownView(watched)) {
        if (type == QEvent::FocusIn) {
            QPointer<HtmlBrowser> self(this);
            QMetaObject::invokeMethod(
                this,
                [self] {
                    if (!self || self->m_destroying) return;
                    if (self->m_shown == self->m_runnerPage)
                        self->m_runnerView->setFocus();
                    else
                        self->setFocus();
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
    const bool drawing = watched != this && watched != m_runnerView;
    if ((type == QEvent::MouseButtonRelease || type == QEvent::KeyPress) && !popUp && drawing && IsOfShownView(watched))
        m_acts.Seen(SubjectActs::ActTime(static_cast<QInputEvent*>(event)->timestamp(), platform::GetClock().NowNs()));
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
    return QWebEngineView::eventFilter(watched, event);
}
