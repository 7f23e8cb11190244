#pragma once
// The one object a page's web channel offers the runner's script in that
// page (never the page's own scripts, which run in another world): a
// command the subject gave.
#include <QObject>
#include <QString>

class HtmlBrowser;
class HtmlPage;

class HtmlCommandChannel final : public QObject {
    Q_OBJECT
public:
    HtmlCommandChannel(HtmlBrowser* browser, HtmlPage* page);
    // actAgeMs: how long before the command left the page the subject's act
    // that gave it was made, by the page's clock; negative: a page script
    // gave it.
    Q_INVOKABLE void command(const QString& address, const QString& body, double actAgeMs);

private:
    HtmlBrowser* m_browser;
    HtmlPage* m_page;
};
