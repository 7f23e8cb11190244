#pragma once
// What the pages' own requests may reach. The "command" scheme is never
// loaded: a command is taken before its navigation, or refused. Nothing
// leaves the machine: WebSockets are refused whatever their address, and so
// is every request for an address that is not local. Nor does a page read
// the machine: a file is loaded only from the experiment's folders, judged
// on its resolved path. The runner's page asks for nothing but its own text,
// which comes whole as a data address.
#include <QUrl>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineUrlSchemeHandler>

#include "PageFileRule.h"

// The scheme of the pages' command links.
inline constexpr const char* COMMAND_SCHEME = "command";

// The addresses a page may load: the local files, what a page makes of its
// own (data, blob, about) and the commands, which are refused as loads.
bool IsLocalScheme(const QUrl& url);

class HtmlCommandScheme final : public QWebEngineUrlSchemeHandler {
public:
    using QWebEngineUrlSchemeHandler::QWebEngineUrlSchemeHandler;
    void requestStarted(QWebEngineUrlRequestJob* job) override;
};

class HtmlRequestGuard final : public QWebEngineUrlRequestInterceptor {
public:
    // files: the files pages may load (it must outlive the guard); none for
    // the runner's page.
    HtmlRequestGuard(QObject* parent, const PageFileRule* files)
        : QWebEngineUrlRequestInterceptor(parent), m_files(files) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;

private:
    bool Allowed(const QUrl& url) const;

    const PageFileRule* m_files;
};
