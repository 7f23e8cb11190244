#pragma once
// One page of the page window, the experiment's or the runner's, with the
// trust its commands get. It hands the window what the browser asks of it:
// each navigation, to be checked or taken as a command. It opens nothing of
// its own: no pop-up window, and no box of the page's scripts (alert,
// confirm, prompt, the question before leaving, a file chooser), which are
// answered at once, as if the subject had pressed OK without typing, and
// told to the window. A box the subject cannot close would hold the keys
// (Escape) and the window's close box; and the runner's own moves to the
// next page never ask the subject whether to leave.
//
// The runner's script, with its web channel, is in every page, in a world
// of its own.
#include <QWebEnginePage>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "PageTrust.h"

class QWidget;

class HtmlPage final : public QWebEnginePage {
public:
    // What a page's script asked for that the subject never sees.
    enum class Dialog { Alert, Confirm, Prompt, Print, FileChooser, BeforeUnload };
    static const char* DialogName(Dialog dialog);

    // The window the page belongs to, told what the page and its channel
    // hand over.
    class Owner {
    public:
        // A navigation the browser asks about: whether it goes ahead.
        virtual bool PageNavigation(HtmlPage* page, const QUrl& url, NavigationType type, bool mainFrame) = 0;
        // A command the runner's script in the page caught (actAgeMs: how
        // long before it left the page the subject's act was made, by the
        // page's clock; negative: a page script gave it).
        virtual void PageCommand(HtmlPage* page, const QString& address, const QString& body, double actAgeMs,
                                 const QString& actKind) = 0;
        virtual void PageDialog(HtmlPage* page, Dialog dialog) = 0;
        // The page says the marker of that serial cannot be read from its
        // pixels (it hides or alters what the runner puts at its corner).
        virtual void PageMarkerDefeated(HtmlPage* page, std::uint64_t marker) = 0;

    protected:
        ~Owner() = default;
    };

    // number: the window's number of the page (its loads' reports carry it).
    HtmlPage(Owner& owner, QWidget* parent, QWebEngineProfile* profile, const PageFileRule& files,
             PageTrust::Owner trust, std::uint64_t number);
    std::uint64_t Number() const { return m_number; }
    PageTrust& Trust() { return m_trust; }
    // A page has loaded in it, and not gone since.
    bool HasDocument() const { return m_hasDocument; }
    void DocumentLoaded() {
        m_hasDocument = true;
        m_dialogTold = false;
    }
    void DocumentGone() { m_hasDocument = false; }
    // The document's first box: only it is told.
    bool FirstDialog() { return !std::exchange(m_dialogTold, true); }

    // The documents of this page, loaded out of sight, are held still
    // (PageHold.js): their pictures undrawn, then their animations at their
    // start, until ComesInFront. Documents the page goes to once in front
    // are not held.
    void HoldStill();
    void ComesInFront();

    // Runs a script of the runner's world whose answer someone waits for:
    // `answer` gets its result, or `fail` runs instead when the page's
    // process ends first. The web engine drops the answer of a call under
    // way when the process ends, and gives those still owed only as the
    // page is deleted; ProcessEnded answers them then. Exactly one of the
    // two runs.
    void RunAnswered(const QString& script, std::function<void(const QVariant&)> answer, std::function<void()> fail);
    void ProcessEnded();
    // The renderer process the page last ran in (0 before its first):
    // pages of one process end with it.
    qint64 ProcessId() const { return m_processId; }
    // The end of the page's process was taken (once, with the other pages
    // of that process).
    bool TakeProcessEnd() { return !std::exchange(m_processEndTaken, true); }
    // The page went with an ended process (its end was taken).
    bool ProcessEndTaken() const { return m_processEndTaken; }
    void NoteProcess(qint64 pid);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }
    // The pages' console is not the runner's log.
    void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel, const QString&, int, const QString&) override {}
    void javaScriptAlert(const QUrl& origin, const QString& message) override;
    // Also the question before leaving a page that asks it (told as such):
    // the page goes.
    bool javaScriptConfirm(const QUrl& origin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& origin, const QString& message, const QString& defaultValue,
                          QString* result) override;
    QStringList chooseFiles(FileSelectionMode mode, const QStringList& oldFiles,
                            const QStringList& acceptedMimeTypes) override;

private:
    Owner& m_owner;
    std::uint64_t m_number;
    PageTrust m_trust;
    bool m_hasDocument = false;
    bool m_dialogTold = false;
    qint64 m_processId = 0;
    bool m_processEndTaken = false;
    std::vector<std::pair<std::shared_ptr<bool>, std::function<void()>>> m_owed;
};
