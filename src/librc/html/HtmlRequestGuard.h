#pragma once
// What the pages' own requests may reach. The "command" scheme is never
// loaded: a command is taken before its navigation, or refused. Nothing
// leaves the machine: WebSockets are refused whatever their address, and so
// is every request for an address that is not local. Nor does a page read
// the machine: a file is loaded only from the experiment's folders, judged
// on its resolved path, and the page window's own empty page, which a new page
// loads first, only as that page's document. The runner's page asks for
// nothing but its own text, which comes whole as a data address.
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include "PageFileRule.h"

// The scheme of the pages' command links.
inline constexpr const char* COMMAND_SCHEME = "command";

// The addresses a page may load: the local files, what a page makes of its
// own (data, blob, about) and the commands, which are refused as loads.
bool IsLocalScheme(const QUrl& url);
// A file of the folders, as Qt reads its address: one Qt cannot read whole
// (a host it finds invalid reads as none) is judged by no part of it.
bool IsFolderFile(const PageFileRule& files, const QUrl& url);

class HtmlCommandScheme final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

class HtmlRequestGuard final : public QWebEngineUrlRequestInterceptor {
public:
    // files: the files pages may load (it must outlive the guard); none for
    // the runner's page. emptyPage: the window's own empty page.
    HtmlRequestGuard(QObject* parent, const PageFileRule* files, QUrl emptyPage = {})
        : QWebEngineUrlRequestInterceptor(parent), m_files(files), m_emptyPage(std::move(emptyPage)) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    bool Allowed(const QUrl& url, bool mainFrame) const;

    const PageFileRule* m_files;
    const QUrl m_emptyPage;
};
