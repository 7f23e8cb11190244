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
// The window shows one of two pages. The experiment's page, in this view,
// holds the pages the owner asks for; whether a command of it counts is
// decided by its own PageTrust, to which this window only forwards what the
// browser does (only pages of the folders the owner names command, and only
// while no frame has shown a local document from elsewhere). The runner's
// page, in a view of its own over this one, holds the runner's own texts
// (the start of a phase, the end, the cancel page): a document of another
// profile, so of another process, that no page script can reach or change
// and that a page whose script never returns cannot hold up. Its links
// always command. It covers the experiment's page until the owner's next
// page has loaded.
//
// A page that leaves the screen is stopped at once: when the runner's page
// comes over the experiment's, that page goes with its document, its
// timers, its sounds and its boxes, and a new, empty one takes its place,
// which holds no frame that could show again. Going from one experiment's
// page to the next, the browser keeps the page shown until the next one
// draws. No page is prepared out of sight: the browser does not tell when
// a view holds a frame of its own page, so a view brought in front could
// show an older page's frame.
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
#include <QWebEngineView>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "FrameStamper.h"
#include "HtmlPage.h"
#include "PageFileRule.h"
#include "SceneGraphChoice.h"
#include "SubjectActs.h"

class HtmlChildView;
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

class HtmlBrowser : public QWebEngineView {
    Q_OBJECT
public:
    // Zoom levels 0 to 4; 2 is the normal size.
    static constexpr int FONT_SIZE_COUNT = 5;
    static constexpr int FONT_SIZE_NORMAL = 2;
    // The font-size menu's commands are ID_FONT_SIZE + level.
    static constexpr int ID_FONT_SIZE = 1000;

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
    // one where OpenGL is a software rasteriser and the lab chose nothing.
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

    // Called with every command, in the order the subject gave them, and with
    // the local path of every page that finished loading. Set them before the
    // first page.
    void SetCommandHandler(std::function<void(const HtmlCommand&)> handler) { m_onCommand = std::move(handler); }
    void SetLoadHandler(std::function<void(const std::string& path)> handler) { m_onLoaded = std::move(handler); }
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
    // ("alert", "confirm", "prompt", "print", "file chooser").
    void SetDialogHandler(std::function<void(const std::string& page, const char* dialog)> handler) {
        m_onDialog = std::move(handler);
    }

    // Loads a local page (a path in the file system's encoding) of the
    // folders.
    void Navigate(const std::string& path);
    // The local path of the last page that loaded; "" before the first.
    std::string GetLastUrl() const { return m_lastPath; }

    // The body of the page shown (the experiment's, or the runner's while it
    // covers it). done(false, ...) when there is no body (no page loaded yet)
    // or the page went away. Texts cross as UTF-8.
    using BodyRead = std::function<void(bool ok, const std::string& html)>;
    using BodyWrite = std::function<void(bool ok)>;
    void GetBodyHtml(BodyRead done);
    // The body's content becomes html (replace) or gets html appended.
    void SetBodyHtml(const std::string& html, bool replace, BodyWrite done);
    // The runner's own text (the cancel page, ...) as the body of the
    // runner's page, which then covers the experiment's; done(true) once it
    // is shown.
    void ShowRunnerPage(const std::string& html, BodyWrite done);

    // When the page shown, as it is now, reaches the screen: done(ns) once,
    // with the instant (platform clock) at which the display server had the
    // window's first flush of a frame that draws the page as it is
    // (FrameStamper): the frame of the page's last write since it loaded
    // (asked for with the write itself, so also when it was shown before
    // this call), or without a write the page's next frame. Not called when
    // the window cannot prove such a frame (no page, the runner's page shown,
    // the page went or was written again, its frame came before its word); a
    // later call replaces an earlier one.
    using FrameStamp = std::function<void(std::int64_t ns)>;
    void StampNextFrame(FrameStamp done);
    // The window has composed its widgets and handed the frame to the
    // display server (HtmlFrameWnd tells it; the view tells it itself when
    // it is the window).
    void WindowFlushed();

    // Tests: the experiment's page, the runner's, the one shown, and whether
    // the runner's covers the experiment's.
    QWebEnginePage* ExperimentPage() const;
    QWebEnginePage* RunnerPage() const;
    QWebEnginePage* ShownPage() const;
    bool RunnerPageShown() const { return m_shown == m_runnerPage && m_runnerPage; }
    // Tests: the commands refused so far from the experiment's page shown,
    // and the subject's acts kept for a command of it.
    int RefusedCommandsForTests() const;
    std::size_t KeptActsForTests() const { return m_acts.Size(); }

    // Zoom: the level last applied (the normal size until the subject
    // changes it).
    int GetFontSize() const { return m_fontSize; }
    void ChangeFontSize(int delta);
    void SetFontSize(int size);
    // The right-click menu: one entry per level ("Taille de police : 1" ...),
    // the current one checked once the subject has chosen a size. The label
    // is the owner's, in the language of its texts.
    QMenu* CreateFontSizeMenu(QWidget* parent);
    void SetMenuLabel(const QString& label) { m_menuLabel = label; }

    // Escapes a text into a script string literal, so that nothing in it is
    // ever read as script.
    static QString ScriptLiteral(const QString& text);

    // Tests: a navigation request as the browser hands one over (a request
    // the page sent a while ago may come late, after the next load started).
    // The experiment's page.
    bool NavigationRequestForTests(const QUrl& url, int type);
    // Tests: reads the fields a page script's form sent in place of the page
    // (answer(null): none kept), so that a test can hold the answer back.
    using FormBodyReader = std::function<void(std::function<void(const QVariant& form)> answer)>;
    void SetFormBodyReaderForTests(FormBodyReader reader) { m_formBodyReader = std::move(reader); }

signals:
    // Every key that goes down in the page (not its repeats), as a Qt key.
    void keyPressed(int key);
    // The process of the experiment's page ended abnormally: its page is gone.
    void pageProcessCrashed();

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class HtmlPage;
    friend class HtmlCommandChannel;
    friend class HtmlChildView;
    // The font-size menu at the pointer, centred on it.
    void PopUpFontSizeMenu(const QPoint& globalPos);
    // Commands and loads leave in the order they came; a refused form post
    // holds its place until its body has been read from the page.
    struct Pending {
        bool isLoad = false;
        std::string path;  // of a load
        HtmlCommand command;
        bool ready = true;
        std::uint64_t serial = 0;  // of a form post waiting for its body
    };
    QWebEngineProfile* MakeProfile(bool runner);
    // A new, empty experiment's page in this view.
    HtmlPage* MakeExperimentPage();
    // The experiment's page left the screen: it goes, and an empty one
    // takes its place.
    void ReplaceExperimentPage();
    bool OnNavigationRequest(HtmlPage* page, const QUrl& url, int type, bool mainFrame);
    void OnChannelCommand(HtmlPage* page, const QString& address, const QString& body, double actAgeMs);
    // The page's animation frame after a StampNextFrame has begun.
    void OnFrameNotice(HtmlPage* page, std::uint64_t serial);
    void OnPageDialog(HtmlPage* page, HtmlPage::Dialog dialog);
    void TakeCommand(HtmlPage* page, Pending pending);
    // What the browser does with the experiment's page.
    void OnLoadFinished(bool ok);
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnRenderProcessTerminated(int status);
    // And with the runner's.
    void LoadRunnerText(const std::string& html, BodyWrite done);
    void OnRunnerLoadFinished(bool ok);
    void OnRunnerProcessTerminated(int status);
    // The window shows the page: the runner's view over the experiment's,
    // or the experiment's alone.
    void Raise(HtmlPage* page);
    // The widget (a view, or the widget that draws a view's page) belongs
    // to the view shown.
    bool IsOfShownView(const QObject* watched) const;
    // The widget that draws the experiment's page.
    bool DrawsExperimentPage(const QObject* watched) const;
    bool HasDocument(const HtmlPage* page) const;
    void ReadBody(HtmlPage* page, BodyRead done);
    void WriteBody(HtmlPage* page, const std::string& html, bool replace, BodyWrite done);
    // The page whose body the owner reads and writes: the one shown.
    HtmlPage* BodyPage() const;
    void TakeFormBody(std::uint64_t serial);
    // The page the owner asked for did not come: asked for again, a few times.
    void LoadRequestedAgain();
    static constexpr int MAX_LOAD_RETRIES = 3;
    // The refusals of the documents that went are told.
    void ReportRefusals(HtmlPage* page);
    // The page shown has been replaced: form posts still waiting for their
    // fields are dropped, as the fields went with their page.
    void DropPostsOfGonePage();
    void Deliver();

    PageFileRule m_files;  // the folders whose pages may load and command
    QWebEngineProfile* m_profile = nullptr;
    QWebEngineProfile* m_runnerProfile = nullptr;
    HtmlPage* m_page = nullptr;             // the experiment's
    HtmlPage* m_runnerPage = nullptr;       // the runner's
    HtmlPage* m_shown = nullptr;            // in the window
    HtmlChildView* m_runnerView = nullptr;  // of the runner's page, over this one while shown
    std::function<void(const HtmlCommand&)> m_onCommand;
    std::function<void(const std::string&)> m_onLoaded;
    std::function<void(const std::string&, int)> m_onRefused;
    std::function<void(const std::string&)> m_onFileRefused;
    std::function<void(const std::string&, const char*)> m_onDialog;
    std::deque<Pending> m_pending;
    std::string m_lastPath;
    FormBodyReader m_formBodyReader;
    QUrl m_requestedUrl;  // asked for by Navigate and not yet shown
    int m_requestRetries = 0;
    std::uint64_t m_requestSerial = 0;
    // The runner's page: the text loading (with its answer), the one that
    // waits for it, and the one last asked for (shown again after a crash).
    struct RunnerText {
        std::string html;
        BodyWrite done;
    };
    bool m_runnerLoading = false;
    BodyWrite m_runnerDone;
    std::optional<RunnerText> m_runnerNext;
    std::string m_runnerHtml;
    bool m_runnerHasDocument = false;
    int m_fontSize = FONT_SIZE_NORMAL;
    bool m_fontSizeChanged = false;
    QString m_menuLabel = QStringLiteral("Taille de police");
    std::uint64_t m_serial = 0;
    // The subject's acts on the document shown that no command has taken yet.
    SubjectActs m_acts;
    // The frame stamp of the experiment's page: of its last write since it
    // loaded (changeStamped; changeStamp once known), or of its next frame
    // when a stamp was asked for without a write.
    void ForgetFrameStamps();
    FrameStamper m_stamper;
    FrameStamp m_stampDone;
    bool m_changeStamped = false;
    std::optional<std::int64_t> m_changeStamp;
    std::uint64_t m_frameSerial = 0;
    bool m_delivering = false;
    bool m_destroying = false;
};
