/*
 * Decides which requests the engine may carry out for a page, and fails every load of the command
 * scheme. Each intercepted request is blocked when it is a WebSocket or when Allowed refuses its
 * address.
 */
#include "HtmlRequestGuard.h"

#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>

bool IsLocalScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("file") || scheme == QLatin1String("about") || scheme == QLatin1String("data") ||
           scheme == QLatin1String("blob") || scheme == QLatin1String(COMMAND_SCHEME);
}

bool IsFolderFile(const PageFileRule& files, const QUrl& url) {
    return url.isValid() && files.Allows(url.toEncoded().toStdString());
}

void HtmlCommandScheme::requestStarted(QWebEngineUrlRequestJob* job) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

void HtmlRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeWebSocket ||
        !Allowed(info.requestUrl(), info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame))
        info.block(true);
}

bool HtmlRequestGuard::Allowed(const QUrl& url, bool mainFrame) const {
    const QString scheme = url.scheme().toLower();
    // Without a file rule, as for the runner's page, only data addresses pass.
    if (!m_files) return scheme == QLatin1String("data");
    // The query and fragment are ignored, so "empty page?x#y" matches; that page passes only as a
    // main frame, never as a subframe or resource.
    if (!m_emptyPage.isEmpty() && url.adjusted(QUrl::RemoveFragment | QUrl::RemoveQuery) == m_emptyPage)
        return mainFrame;
    if (scheme == QLatin1String("file")) return IsFolderFile(*m_files, url);
    return IsLocalScheme(url);
}
