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
#include <utility>

#include "PageTrust.h"

class HtmlBrowser;

class HtmlPage final : public QWebEnginePage {
public:
    // What a page's script asked for that the subject never sees.
    enum class Dialog { Alert, Confirm, Prompt, Print, FileChooser, BeforeUnload };
    static const char* DialogName(Dialog dialog);

    HtmlPage(HtmlBrowser* browser, QWebEngineProfile* profile, const PageFileRule& files, PageTrust::Owner owner);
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
    HtmlBrowser* m_browser;
    PageTrust m_trust;
    bool m_hasDocument = false;
    bool m_dialogTold = false;
};
