#include "HtmlRequestGuard.h"

#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestJob>

bool IsLocalScheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("file") || scheme == QLatin1String("about") || scheme == QLatin1String("data") ||
           scheme == QLatin1String("blob") || scheme == QLatin1String(COMMAND_SCHEME);
}

void HtmlCommandScheme::requestStarted(QWebEngineUrlRequestJob* job) {
    job->fail(QWebEngineUrlRequestJob::RequestDenied);
}

void HtmlRequestGuard::interceptRequest(QWebEngineUrlRequestInfo& info) {
    if (info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeWebSocket || !Allowed(info.requestUrl()))
        info.block(true);
}

bool HtmlRequestGuard::Allowed(const QUrl& url) const {
    const QString scheme = url.scheme().toLower();
    if (!m_files) return scheme == QLatin1String("data");
    if (scheme == QLatin1String("file")) return url.isValid() && m_files->Allows(url.toEncoded().toStdString());
    return IsLocalScheme(url);
}
