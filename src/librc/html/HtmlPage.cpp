/*
 * Builds each page of the page window and answers for it whatever the web engine asks of a page.
 * It refuses every permission, file-system access, protocol handler and full-screen request, and
 * reports print requests and script boxes to the owner as a Dialog while answering them at once.
 * It hands every navigation to the owner to decide. It injects the web channel and the command
 * script into the main frame of each document, in the application world, and adds a hold script on
 * request until ComesInFront removes it. It tracks the renderer process and keeps every script
 * whose answer is still owed, so that ProcessEnded can fail them.
 */
#include "HtmlPage.h"

#include <QCoreApplication>
#include <QFile>
#include <QWebChannel>
#include <QWebEngineFileSystemAccessRequest>
#include <QWebEngineFullScreenRequest>
#include <QWebEngineRegisterProtocolHandlerRequest>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWidget>

#include "HtmlBrowser.h"
#include "HtmlCommandChannel.h"

namespace {

// A resource that cannot be opened gives an empty text, so the injected script is missing that
// part instead of the page failing to be built.
QString ResourceText(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

const char* HtmlPage::DialogName(Dialog dialog) {
    switch (dialog) {
        case Dialog::Alert:
            return "alert";
        case Dialog::Confirm:
            return "confirm";
        case Dialog::Prompt:
            return "prompt";
        case Dialog::Print:
            return "print";
        case Dialog::FileChooser:
            return "file chooser";
        case Dialog::BeforeUnload:
            return "beforeunload";
    }
    // Reached only for a value outside the six named ones, each of which returns above.
    return "";
}

HtmlPage::HtmlPage(Owner& owner, QWidget* parent, QWebEngineProfile* profile, const PageFileRule& files,
                   PageTrust::Owner trust, std::uint64_t number)
    : QWebEnginePage(profile, parent), m_owner(owner), m_number(number), m_trust(files, trust) {
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, QWebEnginePage::Feature feature) {
                // Each feature a page asks for is denied, as if the user had refused it.
                setFeaturePermission(origin, feature, QWebEnginePage::PermissionDeniedByUser);
            });
    connect(this, &QWebEnginePage::fileSystemAccessRequested, this,
            [](QWebEngineFileSystemAccessRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::registerProtocolHandlerRequested, this,
            [](QWebEngineRegisterProtocolHandlerRequest request) { request.reject(); });
    connect(this, &QWebEnginePage::fullScreenRequested, this,
            [](QWebEngineFullScreenRequest request) { request.reject(); });
    // Printing is not the page's to start.
    connect(this, &QWebEnginePage::printRequested, this, [this] { m_owner.PageDialog(this, Dialog::Print); });
    // The browser tells a new process, not a page's joining one that runs
    // already: the page's process is read too as its loads start and end.
    connect(this, &QWebEnginePage::renderProcessPidChanged, this, [this](qint64 pid) { NoteProcess(pid); });
    connect(this, &QWebEnginePage::loadingChanged, this, [this] { NoteProcess(renderProcessPid()); });

    auto* channel = new QWebChannel(this);
    channel->registerObject(QStringLiteral("runner"), new HtmlCommandChannel(owner, this));
    // The channel lives in the application world, so the page's own scripts in the main world
    // cannot reach the "runner" object; the page owns the channel as its parent.
    setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    QWebEngineScript script;
    script.setName(QStringLiteral("zandrel-commands"));
    // Both texts run as one script, qwebchannel.js first.
    script.setSourceCode(ResourceText(QStringLiteral(":/qtwebchannel/qwebchannel.js")) +
                         ResourceText(QStringLiteral(":/zandrel/html/CommandScript.js")));
    // Runs as each document is created, before any script of the page's own.
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::ApplicationWorld);
    // Only the main frame gets the channel; subframes get none.
    script.setRunsOnSubFrames(false);
    scripts().insert(script);
}

void HtmlPage::NoteProcess(qint64 pid) {
    // A pid of 0 or less means there is no process yet. The same pid is reported again on each
    // loading change, and is skipped so that a process is raised only once and its end flag is not
    // reset.
    if (pid <= 0 || pid == m_processId) return;
    m_processId = pid;
    // A new process's end is not yet taken, so TakeProcessEnd succeeds once for it.
    m_processEndTaken = false;
    // Its threads are raised as soon as it is there: the threads it starts
    // later (its compositor's, its pools') take their maker's priority.
    HtmlBrowser::RaiseHelpersOf(pid);
}

void HtmlPage::HoldStill() {
    QWebEngineScript hold;
    hold.setName(QStringLiteral("zandrel-hold"));
    hold.setSourceCode(ResourceText(QStringLiteral(":/zandrel/html/PageHold.js")));
    hold.setInjectionPoint(QWebEngineScript::DocumentCreation);
    hold.setWorldId(QWebEngineScript::ApplicationWorld);
    hold.setRunsOnSubFrames(false);
    // Named so that ComesInFront can find it, it runs in every later main-frame document until it
    // is removed.
    scripts().insert(hold);
}

void HtmlPage::ComesInFront() {
    // Removing every script of that name frees documents loaded from now on. The current document
    // is released by the call below, which calls show only where the hold script defined
    // zandrelHold, and otherwise just evaluates to true.
    for (const QWebEngineScript& hold : scripts().find(QStringLiteral("zandrel-hold"))) scripts().remove(hold);
    runJavaScript(QStringLiteral("window.zandrelHold ? window.zandrelHold.show() : true"),
                  QWebEngineScript::ApplicationWorld);
}

void HtmlPage::RunAnswered(const QString& script, std::function<void(const QVariant&)> answer,
                           std::function<void()> fail) {
    // The callback and m_owed share one flag. Whichever of answer and fail first sets it to true
    // runs, and the other is skipped.
    auto answered = std::make_shared<bool>(false);
    // Entries already answered are dropped on each call, so m_owed holds only calls still waiting
    // plus the new one.
    std::erase_if(m_owed, [](const auto& owed) { return *owed.first; });
    m_owed.emplace_back(answered, std::move(fail));
    runJavaScript(script, QWebEngineScript::ApplicationWorld,
                  [answered, answer = std::move(answer)](const QVariant& result) {
                      if (!std::exchange(*answered, true)) answer(result);
                  });
}

void HtmlPage::ProcessEnded() {
    // A failure may call back into the page's owner, who may owe again.
    auto owed = std::exchange(m_owed, {});
    for (auto& [answered, fail] : owed)
        if (!std::exchange(*answered, true)) fail();
}

bool HtmlPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    // The owner decides each navigation; false cancels it.
    return m_owner.PageNavigation(this, url, type, isMainFrame);
}

void HtmlPage::javaScriptAlert(const QUrl&, const QString&) { m_owner.PageDialog(this, Dialog::Alert); }

bool HtmlPage::javaScriptConfirm(const QUrl&, const QString& message) {
    // The browser asks the question before leaving a page through this call,
    // with a text of its own in place of the page's.
    const bool leaving =
        message ==
        QCoreApplication::translate(
            "QWebEnginePage", "Are you sure you want to leave this page? Changes that you made may not be saved.");
    // A page's own confirm whose text equals that string is also reported as BeforeUnload.
    // Returning true answers OK, and for the leaving question it lets the page go.
    m_owner.PageDialog(this, leaving ? Dialog::BeforeUnload : Dialog::Confirm);
    return true;
}

bool HtmlPage::javaScriptPrompt(const QUrl&, const QString&, const QString& defaultValue, QString* result) {
    m_owner.PageDialog(this, Dialog::Prompt);
    // A null result is left alone; otherwise the prompt returns the page's own default text.
    if (result) *result = defaultValue;
    return true;
}

QStringList HtmlPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&) {
    m_owner.PageDialog(this, Dialog::FileChooser);
    // An empty list is an empty choice, as if the chooser were cancelled.
    return {};
}
