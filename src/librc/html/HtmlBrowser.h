#pragma once
// The web view of the page window. It shows the experimenter's local pages and
// turns their "command::" links and forms into commands instead of navigating:
// the runner's script (CommandScript.js), injected into a world of its own,
// catches the click or the submit, cancels it and hands the address (and a
// post form's body) over a web channel that the pages' own scripts cannot
// see. A navigation to a "command::" address that still comes (a script
// changing the location, a click before the channel is up, a form sent by a
// script) is refused and taken from its escaped address.
//
// The window has three views, each over the whole window (PageView). Two
// take the experiment's pages in turn: the one in front shows the page
// shown; under it, shown but covered, the other one loads the next page the
// owner asks for (Navigate) or prepares (Prepare). A covered view keeps
// taking its page's frames, so the page comes in front only once a frame of
// it, as the owner's writes left it, is proven by the view's own pixels
// (FrameProof): never half drawn, and never a frame of an older page. The
// runner's page, in the third view, holds the runner's own texts (the start
// of a phase, the end, the cancel page): a document of another profile, so
// of another process, that no page script can reach or change and that a
// page whose script never returns cannot hold up. Its links always command.
// It covers the experiment's views until the owner's next page comes in
// front. Whether a command of an experiment's page counts is decided by its
// own PageTrust, to which this window forwards what the browser does: only
// the page in front commands; a page loaded under it gives its commands once
// it comes in front, and none if it goes first.
//
// A page that leaves the screen is stopped at once: its sound is muted and
// its view loads an empty page (which ends its document, timers and boxes)
// before the next page loads there; under the runner's page both pages go
// with their documents and empty ones take their places.
//
// No box of a page's script reaches the subject (HtmlPage): each is told,
// once per document, to the owner.
//
// Nor does a page read the machine: it loads, and its scripts read, only
// files of the owner's folders, judged by PageFileRule on the path they
// resolve to, in the request guard and the navigation check alike.
//
// The profiles are off the record: nothing a subject typed survives the
// window or is offered to the next subject. No pop-up, download, permission
// or developer tool is granted, and nothing leaves the machine: no remote
// address is loaded, no WebSocket opens and WebRTC has no network at all.
//
// Everything here runs on the GUI thread; body reads and writes answer
// through callbacks, since the pages run in other processes.
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWidget>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FontSizeMenu.h"
#include "FrameProver.h"
#include "HtmlPage.h"
#include "PageDeliveries.h"
#include "PageFileRule.h"
#include "PageViewPair.h"
#include "RunnerPageView.h"
#include "SceneGraphChoice.h"
#include "ShownView.h"
#include "StampRequest.h"
#include "SubjectActs.h"
#include "ZoomLevel.h"

class PageView;
class QTimer;
class QMenu;
class QWebEngineProfile;
class QWebEngineLoadingInfo;

// A command given by a page. address is the link's or the form's address as
// the page wrote it (escaped false), or as the browser escaped it on its way
// to a navigation (escaped true); body is a post form's fields, encoded as the
// browser posts them ("age=23&answer=yes"), empty for a link. actNs is when
// the subject's act that gave it (the mouse button's release, the key that
// sent the form) reached the page shown, on the platform clock: a reaction
// ends there, not after the act's way through the browser; 0 when the page
// gave the command of its own or the act is not known.
struct HtmlCommand {
    std::string address;
    std::string body;
    bool escaped = false;
    std::int64_t actNs = 0;
};

class HtmlBrowser : public QWidget, private FrameProver::Window {
    Q_OBJECT
public:
    // Zoom levels 0 to 4; 2 is the normal size.
    static constexpr int FONT_SIZE_NORMAL = ZoomLevel::NORMAL;
    // The font-size menu's commands are ID_FONT_SIZE + level.
    static constexpr int ID_FONT_SIZE = FontSizeMenu::ID_FONT_SIZE;
    // A page the owner asked for that has loaded under the page shown and
    // that the owner has not asked to show by then comes in front by itself
    // (once proven): an owner that waits on something else (a box) never
    // leaves the subject before an old page.
    static constexpr int UNSHOWN_PAGE_MS = 1000;

    // What PrepareProcess did.
    struct ProcessSetup {
        bool sandboxOff = false;         // running as root: the browser's sandbox cannot start
        bool softwareRendering = false;  // offscreen: no GPU
    };
    // Must run before the application object exists: registers the "command"
    // scheme and sets the engine's switches. Later calls do nothing more.
    static ProcessSetup PrepareProcess();
    // The scene graph the page windows compose with, chosen when the first
    // one is made (the application exists, no web view yet): the software
    // one, on which a frame is proven by its pixels.
    static const SceneGraphChoice& ChooseSceneGraph();

    explicit HtmlBrowser(QWidget* parent = nullptr);
    ~HtmlBrowser() override;

    // The folders whose pages may load and give commands (the script's and
    // the stimuli folder): no page, frame, picture, style sheet, script or
    // sound of a page comes from anywhere else. None: no page at all.
    void SetCommandFolders(const std::vector<std::string>& folders);
    // A local file of those folders, on this machine, judged on the path it
    // resolves to.
    bool IsCommandPage(const QUrl& url) const;

    // Called with every command, in the order the subject gave them, with
    // the local path of every page that finished loading, and with that of
    // every page prepared. Set them before the first page.
    void SetCommandHandler(std::function<void(const HtmlCommand&)> handler) { m_onCommand = std::move(handler); }
    void SetLoadHandler(std::function<void(const std::string& path)> handler) { m_onLoaded = std::move(handler); }
    void SetPreparedHandler(std::function<void(const std::string& path)> handler) { m_onPrepared = std::move(handler); }
    // Called once for each document whose commands were refused (because
    // of the page they came from), when it goes or the window closes: its
    // address and how many were refused.
    void SetRefusalHandler(std::function<void(const std::string& page, int count)> handler) {
        m_onRefused = std::move(handler);
    }
    // Called with the path of a page the owner asked for that is no file of
    // the folders: it is not loaded.
    void SetFileRefusalHandler(std::function<void(const std::string& path)> handler) {
        m_onFileRefused = std::move(handler);
    }
    // Called at the first box a document's script asked for (which the
    // subject never sees): the document's address and what it asked for
    // ("alert", "confirm", "prompt", "print", "file chooser", or
    // "beforeunload", the question before leaving a page).
    void SetDialogHandler(std::function<void(const std::string& page, const char* dialog)> handler) {
        m_onDialog = std::move(handler);
    }

    // Loads a local page (a path in the file system's encoding) of the
    // folders, under the page shown; from its load on, the body calls act
    // on it.
    void Navigate(const std::string& path);
    // The page last loaded, as the calls so far left it, comes in front
    // once a frame of it is proven (or the proof's bound has passed).
    void Show();
    // The local path of the last page that loaded; "" before the first.
    std::string GetLastUrl() const { return m_lastPath; }

    // The next page, loaded under the page shown where it stays out of
    // sight until ShowPrepared; the prepared handler follows its load. A
    // later Navigate or Prepare replaces it.
    void Prepare(const std::string& path);
    // The prepared page becomes the page last loaded and comes in front as
    // Show brings one; false (nothing done) when none has loaded.
    bool ShowPrepared();

    // The body of the page last loaded (the runner's, once it was shown
    // since). done(false, ...) when there is no body (no page loaded yet) or
    // the page went away. Texts cross as UTF-8.
    using BodyRead = std::function<void(bool ok, const std::string& html)>;
    using BodyWrite = std::function<void(bool ok)>;
    void GetBodyHtml(BodyRead done);
    // The body's content becomes html (replace) or gets html appended.
    void SetBodyHtml(const std::string& html, bool replace, BodyWrite done);
    // The prepared page's body, read and replaced.
    void GetPreparedBodyHtml(BodyRead done);
    void ReplacePreparedBodyHtml(const std::string& html, BodyWrite done);
    // The runner's own text (the cancel page, ...) as the body of the
    // runner's page, which then covers the experiment's; done(true) once it
    // is shown.
    void ShowRunnerPage(const std::string& html, BodyWrite done);

    // Show(), and when the page last loaded, as it is now, reaches the
    // screen: done(ns) once, with the instant (platform clock) at which the
    // display server had the window's first flush of a frame proven to show
    // it; done(none) when no such frame could be proven (no page, the
    // runner's page, the proof's bound passed, the page went or was
    // written again first). A later call replaces an earlier one, which is
    // then never answered.
    using FrameStamp = StampRequest::Done;
    void StampNextFrame(FrameStamp done);
    // The window has composed its widgets and handed the frame to the
    // display server (HtmlFrameWnd tells it; the browser tells it itself
    // when it is the window).
    void WindowFlushed();

    // Tests: the page last loaded (or the one in front), the runner's, the
    // one shown, and whether the runner's covers the experiment's.
    QWebEnginePage* ExperimentPage() const;
    QWebEnginePage* RunnerPage() const;
    QWebEnginePage* ShownPage() const;
    bool RunnerPageShown() const { return m_shownView->RunnersShown(); }
    // Tests: the page of the view under the one in front.
    QWebEnginePage* BackPageForTests() const;
    // Tests: the commands refused so far from the page last loaded, and the
    // subject's acts kept for a command of the page shown.
    int RefusedCommandsForTests() const;
    std::size_t KeptActsForTests() const { return m_acts.Size(); }
    // The subject's acts on the pages shown so far, by where their time
    // came from: the X server's stamp of them, or their arrival here.
    struct ActDating {
        std::size_t byServer = 0;
        std::size_t atArrival = 0;
    };
    ActDating GetActDating() const { return m_actDating; }

    // Zoom: the level last applied (the normal size until the subject
    // changes it).
    int GetFontSize() const { return m_zoom.Level(); }
    void ChangeFontSize(int delta);
    void SetFontSize(int size);
    // The right-click menu: one entry per level ("Taille de police : 1" ...),
    // the current one checked once the subject has chosen a size. The label
    // is the owner's, in the language of its texts.
    QMenu* CreateFontSizeMenu(QWidget* parent);
    void SetMenuLabel(const QString& label) { m_menu.SetLabel(label); }
    // The font-size menu at the pointer, centred on it.
    void PopUpFontSizeMenu(const QPoint& globalPos);

    // Escapes a text into a script string literal, so that nothing in it is
    // ever read as script.
    static QString ScriptLiteral(const QString& text);

    // Tests: a navigation request as the browser hands one over (a request
    // the page sent a while ago may come late, after the next load started).
    // The page last loaded.
    bool NavigationRequestForTests(const QUrl& url, int type);
    // Tests: reads the fields a page script's form sent in place of the page
    // (answer(null): none kept), so that a test can hold the answer back.
    using FormBodyReader = std::function<void(std::function<void(const QVariant& form)> answer)>;
    void SetFormBodyReaderForTests(FormBodyReader reader) { m_formBodyReader = std::move(reader); }

    // What a page and its channel tell the window.
    bool OnNavigationRequest(HtmlPage* page, const QUrl& url, int type, bool mainFrame);
    void OnChannelCommand(HtmlPage* page, const QString& address, const QString& body, double actAgeMs);
    void OnPageDialog(HtmlPage* page, HtmlPage::Dialog dialog);

signals:
    // Every key that goes down in the page (not its repeats), as a Qt key.
    void keyPressed(int key);
    // The process of the page shown (or last loaded) ended abnormally: its
    // page is gone.
    void pageProcessCrashed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using Slot = PageViewPair::Slot;
    using Pending = PageDeliveries::Item;
    static std::uintptr_t KeyOf(const HtmlPage* page) { return reinterpret_cast<std::uintptr_t>(page); }
    QWebEngineProfile* MakeProfile(bool runner);
    HtmlPage* MakeExperimentPage();
    // The slot of a page; none for the runner's.
    Slot* SlotOf(const HtmlPage* page) { return m_views.Of(page); }
    Slot& Front() { return m_views.Front(); }
    Slot& Back() { return m_views.Back(); }
    // The slot's page and document go; an empty page takes its place.
    void ReplacePage(Slot& slot);
    // Loads into the back view, once its empty page has loaded.
    void LoadBack(const QUrl& url, bool prepares);
    // A Prepare that waited for the view under the page shown.
    void PrepareWaiting();
    QUrl m_prepareNext;
    void StartLoad(Slot& slot);
    // The page that left the screen goes: an empty page loads in its view.
    void Clear(Slot& slot);
    void Cleared(Slot& slot);
    static constexpr int CLEAR_WAIT_MS = 500;
    // A load that has not ended by then is asked for again.
    static constexpr int LOAD_WAIT_MS = 3000;
    std::uint64_t m_loadSerial = 0;
    void OnLoadFinished(HtmlPage* page, bool ok);
    void OnLoadingChanged(HtmlPage* page, const QWebEngineLoadingInfo& info);
    void OnRenderProcessTerminated(HtmlPage* page, int status);
    void LoadAgain(Slot& slot);
    static constexpr int MAX_LOAD_RETRIES = 3;
    void TakeCommand(HtmlPage* page, Pending pending);
    void TakeFormBody(HtmlPage* page, std::uint64_t serial);
    // The runner's page, once a text of the owner's has loaded in it.
    void RaiseRunner();
    // The back view comes in front; the page in front leaves the screen.
    void RaiseBack() override;
    bool HasDocument(const HtmlPage* page) const;
    void ReadBody(HtmlPage* page, BodyRead done);
    void WriteBody(HtmlPage* page, const std::string& html, bool replace, BodyWrite done);
    // The page the owner reads and writes: the one last loaded.
    HtmlPage* BodyPage() const { return m_current; }
    // The refusals of the documents that went are told.
    void ReportRefusals(HtmlPage* page);
    // The page's document went: its form posts still waiting for their
    // fields, and its commands not yet given, go with it.
    void DropPendingOf(const HtmlPage* page);
    void Deliver();
    // Every page takes the level last chosen.
    void ApplyZoom();

    // What the frame prover asks of the window.
    HtmlPage* Shown() const override { return m_shownView->Page(); }
    HtmlPage* Current() const override { return m_current; }
    bool IsRunners(const HtmlPage* page) const override { return page == m_runner->Page(); }
    bool Closing() const override { return m_destroying; }

    PageFileRule m_files;  // the folders whose pages may load and command
    QWebEngineProfile* m_profile = nullptr;
    PageViewPair m_views;
    // The proofs of the pages' frames, and the owner's wait for a stamp.
    FrameProver m_prover{*this, m_views};
    std::unique_ptr<RunnerPageView> m_runner;
    // Which view is in front, and the keyboard that follows it.
    std::unique_ptr<ShownView> m_shownView;
    HtmlPage* m_current = nullptr;  // last loaded: the body calls act on it
    std::function<void(const HtmlCommand&)> m_onCommand;
    std::function<void(const std::string&)> m_onLoaded;
    std::function<void(const std::string&)> m_onPrepared;
    std::function<void(const std::string&, int)> m_onRefused;
    std::function<void(const std::string&)> m_onFileRefused;
    std::function<void(const std::string&, const char*)> m_onDialog;
    // Commands, loads and prepared pages on their way to the owner.
    PageDeliveries m_deliveries;
    std::string m_lastPath;
    FormBodyReader m_formBodyReader;
    ZoomLevel m_zoom;
    FontSizeMenu m_menu;
    // The subject's acts on the document shown that no command has taken yet.
    SubjectActs m_acts;
    ActDating m_actDating;
    QTimer* m_unshownTimer = nullptr;  // a loaded page nobody showed
    bool m_destroying = false;
};
