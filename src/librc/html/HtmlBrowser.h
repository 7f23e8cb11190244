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
// owner asks for (Navigate) or prepares (Prepare). What each view holds, and
// what the window does at each request and each report of the browser, is
// decided by PageLoads; this window only carries it out with Qt. A covered
// view keeps taking its page's frames, so the page comes in front only once
// a frame of it, as the owner's writes left it, is proven by the view's own
// pixels (FrameProof): never half drawn, never a frame of an older page, and
// never because a time ran out. The runner's page, in the third view, holds
// the runner's own texts (the start of a phase, the end, the cancel page): a
// document of another profile, so of another process, that no page script
// can reach or change and that a page whose script never returns cannot
// hold up. Its links always command. It covers the experiment's views until
// the owner's next page comes in front. Whether a command of an
// experiment's page counts is decided by its own PageTrust, to which this
// window forwards what the browser does: only the page in front commands; a
// page loaded under it gives its commands once it comes in front, and none
// if it goes first. Every command carries the owner's number of the page it
// came from, so that the owner takes none from a page it has left.
//
// A page that leaves the screen goes at once, with its document, timers,
// sound and boxes: its view takes a new page, which first loads the
// window's own empty page (so that its process is started before the next
// page is asked for, and a page that goes back in its history finds nothing
// to go to). A load the owner asked for is waited for as long as it takes;
// a load that ends without its page (an error page, an empty document, its
// process ending) is told to the owner, which shows that the page cannot be
// shown.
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
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "FontSizeMenu.h"
#include "FrameProver.h"
#include "HelperPriority.h"
#include "HtmlPage.h"
#include "PageDeliveries.h"
#include "PageFileRule.h"
#include "PageLoads.h"
#include "PageViewPair.h"
#include "RunnerPageView.h"
#include "SceneGraphChoice.h"
#include "ShownView.h"
#include "StampRequest.h"
#include "SubjectActs.h"
#include "ZoomLevel.h"

class PageView;
class QMenu;
class QWebEngineProfile;
class QWebEngineLoadingInfo;
class QWindow;

// A command given by a page. address is the link's or the form's address as
// the page wrote it (escaped false), or as the browser escaped it on its way
// to a navigation (escaped true); body is a post form's fields, encoded as the
// browser posts them ("age=23&answer=yes"), empty for a link. actNs is when
// the subject's act that gave it (the mouse button's release, the key that
// sent the form) reached the page shown, on the platform clock: a reaction
// ends there, not after the act's way through the browser; 0 when the page
// gave the command of its own or the act is not known. showing is the
// owner's number of the page it came from (given with Navigate, ShowPrepared
// or ShowRunnerPage).
struct HtmlCommand {
    std::string address;
    std::string body;
    bool escaped = false;
    std::int64_t actNs = 0;
    std::uint64_t showing = 0;
};

class HtmlBrowser : public QWidget, private FrameProver::Window, private HtmlPage::Owner {
    Q_OBJECT
public:
    // Zoom levels 0 to 4; 2 is the normal size.
    static constexpr int FONT_SIZE_NORMAL = ZoomLevel::NORMAL;
    // The font-size menu's commands are ID_FONT_SIZE + level.
    static constexpr int ID_FONT_SIZE = FontSizeMenu::ID_FONT_SIZE;

    // What PrepareProcess did.
    struct ProcessSetup {
        bool sandboxOff = false;         // running as root: the browser's sandbox cannot start
        bool softwareRendering = false;  // offscreen: no GPU
    };
    // Must run before the application object exists: registers the "command"
    // scheme and sets the engine's switches. Later calls do nothing more.
    static ProcessSetup PrepareProcess();
    // The web engine's threads in this process and its page processes are
    // given this priority from the first page on (the runner's window
    // thread is raised above them on its own); unset, they keep what they
    // are started with. Set before the first page window.
    static void RaiseHelpers(const platform::HelperPriority& priority);
    // Gives the threads of the process pid (this one, or a page's) the
    // helpers' priority, if one was set.
    static void RaiseHelpersOf(qint64 pid);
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

    // Called with every command, in the order the subject gave them, with
    // the local path of every page the owner asked for that finished
    // loading, of every page that cannot be shown (its load ended without
    // it, or it went before it came in front), and of every page prepared.
    // A page's load and failure come with the owner's number of the page
    // (showing), so that a report of a page the owner has left is told from
    // one of the page it waits for, whatever their paths.
    // Set them before the first page.
    using LoadReport = std::function<void(const std::string& path, std::uint64_t showing)>;
    void SetCommandHandler(std::function<void(const HtmlCommand&)> handler) { m_onCommand = std::move(handler); }
    void SetLoadHandler(LoadReport handler) { m_onLoaded = std::move(handler); }
    void SetLoadFailedHandler(LoadReport handler) { m_onLoadFailed = std::move(handler); }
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
    // Called once for a page the owner numbered whose frame proof has not
    // ended after FrameProver::PROOF_WATCH_MS: the page's path and what the
    // proof waits for. It changes nothing: the proof goes on.
    using LongProofReport = std::function<void(const std::string& page, FrameProver::Awaited awaited)>;
    void SetLongProofHandler(LongProofReport handler) { m_onLongProof = std::move(handler); }

    // Loads a local page (a path in the file system's encoding) of the
    // folders, under the page shown, numbered showing; from its load on, the
    // body calls act on it.
    void Navigate(const std::string& path, std::uint64_t showing);
    // The page last loaded, as the calls so far left it, comes in front
    // once a frame of it is proven.
    void Show();
    // The local path of the last page that loaded; "" before the first.
    std::string GetLastUrl() const { return m_loads.LastPath(); }

    // The next page, loaded under the page shown where it stays out of
    // sight until ShowPrepared; the prepared handler follows its load. A
    // later Navigate or Prepare replaces it. While the owner's page waits
    // under the page shown, the prepare waits for it to come in front.
    void Prepare(const std::string& path);
    // The prepared page, numbered showing, becomes the page last loaded and
    // comes in front as Show brings one; false (nothing done) when none has
    // loaded.
    bool ShowPrepared(std::uint64_t showing);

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
    // runner's page, numbered showing, which then covers the experiment's
    // unless the owner has asked for a page of its own meanwhile;
    // done(true) once the text has loaded.
    void ShowRunnerPage(const std::string& html, std::uint64_t showing, BodyWrite done);
    // The runner's text that must come fastest (the cancel page, after
    // Escape): kept loaded and drawn under the experiment's pages while the
    // runner's page is out of sight, so that ShowRunnerPage with it only
    // brings it in front.
    void PrepareRunnerPage(const std::string& html);

    // Show(), and when the page last loaded, as it is now, reaches the
    // screen: done(ns, proven) once, with the instant (platform clock) at
    // which the display server had the window's first flush of a frame
    // proven by its pixels to show it (proven false: a page that said its
    // marker cannot be shown, taken at its first paint); done(none) when no
    // frame of it can come (no page, the runner's page, the page went or was
    // written again first). A later call replaces an earlier one, which is
    // then never answered.
    using FrameStamp = StampRequest::Done;
    void StampNextFrame(FrameStamp done);
    // The window has composed its widgets and handed the frame to the
    // display server (HtmlFrameWnd tells it; the browser tells it itself
    // when it is the window).
    void WindowFlushed();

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
    void SetMenuLabel(const QString& label) { m_menu.SetLabel(label); }
    // The font-size menu at the pointer, centred on it.
    void PopUpFontSizeMenu(const QPoint& globalPos);

    // Escape pressed in that window (the page window, once shown) is told
    // whichever of its widgets has the keyboard, or none.
    void WatchWindowKeys(QWindow* window);

    // Escapes a text into a script string literal, so that nothing in it is
    // ever read as script.
    static QString ScriptLiteral(const QString& text);

signals:
    // Every key that goes down in the page (not its repeats), as a Qt key.
    // actNs: when the subject pressed it, on the platform clock (from the
    // display server's stamp where it can be, platform::XServerTime).
    void keyPressed(int key, qint64 actNs);
    // The process of the page shown ended abnormally: its page is gone.
    void pageProcessCrashed();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    using Slot = PageViewPair::Slot;
    using Pending = PageDeliveries::Item;
    QWebEngineProfile* MakeProfile(bool runner);
    // The view's page as the loads numbered it, with its empty page loading.
    void MakePage(int view);
    // Carries the loads' steps out (those put off first), then hands the
    // owner what is due.
    void Carry(const PageLoads::Steps& steps);
    // The steps of a view coming in front: carried out after the window's
    // next flush, which carries the raised page's first frame (a new page
    // in the view that left takes the GUI thread for several milliseconds),
    // or before the owner's next request, whichever comes first. The page
    // that left is muted, covered and counts no more meanwhile.
    void CarryAfterFrame(const PageLoads::Steps& steps);
    PageLoads::Steps m_afterFrame;
    // The page that goes: its refusals told, its commands and proofs gone.
    void PageGoes(HtmlPage* page);
    // The view whose page it is; -1 for the runner's or a page gone.
    int ViewOf(const HtmlPage* page) const { return m_views.IndexOf(page); }
    void OnLoadingChanged(HtmlPage* page, const QWebEngineLoadingInfo& info);
    void OnRenderProcessTerminated(HtmlPage* page, int status);
    void TakeCommand(HtmlPage* page, Pending pending);
    void TakeFormBody(HtmlPage* page, std::uint64_t serial);
    // The runner's page, once a text of the owner's has loaded in it.
    void RaiseRunner();
    bool HasDocument(const HtmlPage* page) const;
    void ReadBody(HtmlPage* page, BodyRead done);
    void WriteBody(HtmlPage* page, const std::string& html, bool replace, BodyWrite done);
    // The prepared page, if one is loaded.
    HtmlPage* PreparedPage();
    // The refusals of the documents that went are told.
    void ReportRefusals(HtmlPage* page);
    // The page's document went: its form posts still waiting for their
    // fields, and its commands not yet given, go with it.
    void DropPendingOf(const HtmlPage* page) { m_deliveries.DropOf(page->Number()); }
    void Deliver();
    // Every page takes the level last chosen.
    void ApplyZoom();

    // What the frame prover asks of the window.
    HtmlPage* Shown() const override { return m_shownView->Page(); }
    HtmlPage* Current() const override;
    bool IsRunners(const HtmlPage* page) const override { return page == m_runner->Page(); }
    bool Closing() const override { return m_destroying; }
    // The covered view comes in front; the page in front leaves the screen.
    void RaiseBack() override;
    bool ShowPending() const override { return m_loads.ShowPending(); }

    // What the pages tell the window.
    bool PageNavigation(HtmlPage* page, const QUrl& url, QWebEnginePage::NavigationType type, bool mainFrame) override;
    void PageCommand(HtmlPage* page, const QString& address, const QString& body, double actAgeMs,
                     const QString& actKind) override;
    void PageDialog(HtmlPage* page, HtmlPage::Dialog dialog) override;
    void PageMarkerDefeated(HtmlPage* page, std::uint64_t marker) override;

    PageFileRule m_files;  // the folders whose pages may load and command
    // The window's own empty page, which a new page loads first; empty when
    // it could not be written (a new page then loads the owner's at once).
    QUrl m_emptyPage;
    // Pages that left the window, deleted once the browser's call that
    // made them go has returned (a page is never deleted inside one of its
    // own calls), and before their profile at the latest.
    std::vector<QPointer<HtmlPage>> m_leaving;
    QWebEngineProfile* m_profile = nullptr;
    PageLoads m_loads;
    PageViewPair m_views{m_loads};
    // The proofs of the pages' frames, and the owner's wait for a stamp.
    FrameProver m_prover{*this, m_views};
    std::unique_ptr<RunnerPageView> m_runner;
    // The owner's number of the runner's text.
    std::uint64_t m_runnerShowing = 0;
    // Which view is in front, and the keyboard that follows it.
    std::unique_ptr<ShownView> m_shownView;
    std::function<void(const HtmlCommand&)> m_onCommand;
    LoadReport m_onLoaded;
    LoadReport m_onLoadFailed;
    std::function<void(const std::string&)> m_onPrepared;
    std::function<void(const std::string&, int)> m_onRefused;
    std::function<void(const std::string&)> m_onFileRefused;
    std::function<void(const std::string&, const char*)> m_onDialog;
    LongProofReport m_onLongProof;
    // The owner's number of the page whose long proof was told last: once
    // a page.
    std::uint64_t m_longProofTold = 0;
    // Commands, loads and prepared pages on their way to the owner.
    PageDeliveries m_deliveries;
    ZoomLevel m_zoom;
    FontSizeMenu m_menu;
    // The subject's acts on the document shown that no command has taken yet.
    SubjectActs m_acts;
    ActDating m_actDating;
    bool m_destroying = false;
    // The window whose Escape is told before any widget's, and the last
    // such key (the same event then reaches a widget).
    QPointer<QWindow> m_keyWindow;
    const QEvent* m_windowEscape = nullptr;
    quint64 m_windowEscapeAt = 0;
};
