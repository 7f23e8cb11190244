#pragma once
// The web view of the page window. It shows the experimenter's local pages and
// turns their "command::" links and forms into commands instead of navigating:
// a script injected into a world of its own catches the click or the submit,
// cancels it and hands the address (and a post form's body) over a web channel
// that the pages' own scripts cannot see. A navigation to a "command::" address
// that still comes (a script changing the location, a click before the channel
// is up, a form sent by a script) is refused and taken from its escaped
// address. Commands are taken only from pages loaded from the folders the
// owner names, and only while no frame of the page has shown a document from
// elsewhere: local documents can script each other, and the engine does not
// say which frame a navigation comes from. The runner's own pages (its texts
// shown over a page that may not command, the blank page after a crash)
// always command.
//
// The profile is off the record: nothing a subject typed survives the window
// or is offered to the next subject. No pop-up, download, permission or
// developer tool is granted, and nothing leaves the machine: no remote
// address is loaded, no WebSocket opens and WebRTC has no network at all.
//
// Everything here runs on the GUI thread; body reads and writes answer
// through callbacks, since the page runs in another process.
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <QWebEngineView>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "PageFileRule.h"

class QMenu;
class QWebEngineProfile;
class QWebChannel;
class QWebEngineLoadingInfo;

// A command given by a page. address is the link's or the form's address as
// the page wrote it (escaped false), or as the browser escaped it on its way
// to a navigation (escaped true); body is a post form's fields, encoded as the
// browser posts them ("age=23&answer=yes"), empty for a link.
struct HtmlCommand {
    std::string address;
    std::string body;
    bool escaped = false;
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

    explicit HtmlBrowser(QWidget* parent = nullptr);
    ~HtmlBrowser() override;

    // The folders whose pages may give commands (the script's and the
    // stimuli folder). None: no page may.
    void SetCommandFolders(const std::vector<std::string>& folders);
    // A local file of those folders, on this machine, judged on the path it
    // resolves to.
    bool IsCommandPage(const QUrl& url) const;

    // Called with every command, in the order the subject gave them, and with
    // the local path of every page that finished loading. Set them before the
    // first page.
    void SetCommandHandler(std::function<void(const HtmlCommand&)> handler) { m_onCommand = std::move(handler); }
    void SetLoadHandler(std::function<void(const std::string& path)> handler) { m_onLoaded = std::move(handler); }
    // Called with the address of every command refused because of the page
    // it came from (as the page wrote it, or escaped).
    void SetRefusalHandler(std::function<void(const std::string& address)> handler) {
        m_onRefused = std::move(handler);
    }

    // Loads a local page (a path in the file system's encoding).
    void Navigate(const std::string& path);
    // The local path of the last page that loaded; "" before the first.
    std::string GetLastUrl() const { return m_lastPath; }

    // The loaded document's body. done(false, ...) when there is no body (no
    // page loaded yet) or the page went away. Texts cross as UTF-8.
    using BodyRead = std::function<void(bool ok, const std::string& html)>;
    using BodyWrite = std::function<void(bool ok)>;
    void GetBodyHtml(BodyRead done);
    // The body's content becomes html (replace) or gets html appended.
    void SetBodyHtml(const std::string& html, bool replace, BodyWrite done);
    void PutBodyHtml(const std::string& html, BodyWrite done) { SetBodyHtml(html, true, std::move(done)); }
    // The runner's own text (the cancel page, ...) as the body: written into
    // the page shown when that page may command, else on a page of the
    // runner's own that replaces it, so that the text's links always work.
    void ShowRunnerPage(const std::string& html, BodyWrite done);

    // Zoom: the level last applied (the normal size until the subject changes
    // it) and whether the subject has changed it.
    int GetFontSize() const { return m_fontSize; }
    bool FontSizeChanged() const { return m_fontSizeChanged; }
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
    bool NavigationRequestForTests(const QUrl& url, int type) { return OnNavigationRequest(url, type, true); }
    // Tests: reads the fields a page script's form sent in place of the page
    // (answer(null): none kept), so that a test can hold the answer back.
    using FormBodyReader = std::function<void(std::function<void(const QVariant& form)> answer)>;
    void SetFormBodyReaderForTests(FormBodyReader reader) { m_formBodyReader = std::move(reader); }

signals:
    // Every key that goes down in the page (not its repeats), as a Qt key.
    void keyPressed(int key);
    // The page's process ended abnormally; a blank page has replaced it.
    void pageProcessCrashed();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void childEvent(QChildEvent* event) override;

private:
    friend class HtmlPage;
    friend class HtmlCommandChannel;
    bool OnNavigationRequest(const QUrl& url, int type, bool mainFrame);
    void OnChannelCommand(const QString& address, const QString& body);
    void OnLoadFinished(bool ok);
    void OnLoadingChanged(const QWebEngineLoadingInfo& info);
    void OnRenderProcessTerminated(int status);
    void TakeFormBody(std::uint64_t serial);
    // The page the owner asked for did not come: asked for again, a few times.
    void LoadRequestedAgain();
    static constexpr int MAX_LOAD_RETRIES = 3;
    // Whether the page that sent a command may command: judged by the page
    // shown (the last one that finished loading), never by the address of a
    // load still under way, and while a load is under way only when the page
    // coming may command too.
    bool MayCommand() const;
    void Refused(const std::string& address);
    // The page shown has been replaced: form posts still waiting for their
    // fields are dropped, as the fields went with their page.
    void DropPostsOfGonePage();

    // Commands and loads leave in the order they came; a refused form post
    // holds its place until its body has been read from the page.
    struct Pending {
        bool isLoad = false;
        std::string path;  // of a load
        HtmlCommand command;
        bool ready = true;
        std::uint64_t serial = 0;  // of a form post waiting for its body
    };
    void Deliver();

    QWebEngineProfile* m_profile = nullptr;
    QWebEnginePage* m_page = nullptr;
    QWebChannel* m_channel = nullptr;
    QObject* m_bridge = nullptr;
    PageFileRule m_files;  // the folders whose pages may command
    std::function<void(const HtmlCommand&)> m_onCommand;
    std::function<void(const std::string&)> m_onLoaded;
    std::function<void(const std::string&)> m_onRefused;
    std::deque<Pending> m_pending;
    std::string m_lastPath;
    QUrl m_shownUrl;             // of the last page that finished loading
    QUrl m_incomingUrl;          // of a main-frame load under way, if any
    bool m_ownPage = false;      // the runner's blank page after a crash is shown
    bool m_blankComing = false;  // and is on its way
    BodyWrite m_runnerPageDone;  // of the runner's page on its way
    // A frame has shown a local document from outside the folders: in the
    // page shown, in the one coming (whose load has started).
    bool m_shownForeign = false;
    bool m_incomingForeign = false;
    bool m_documentComing = false;  // a main-frame load started since the last finished
    FormBodyReader m_formBodyReader;
    QUrl m_requestedUrl;  // asked for by Navigate and not yet shown
    int m_requestRetries = 0;
    std::uint64_t m_requestSerial = 0;
    int m_fontSize = FONT_SIZE_NORMAL;
    bool m_fontSizeChanged = false;
    QString m_menuLabel = QStringLiteral("Taille de police");
    std::uint64_t m_serial = 0;
    bool m_hasDocument = false;  // a page (or the blank one after a crash) has loaded
    bool m_crashed = false;
    bool m_delivering = false;
    bool m_destroying = false;
};
