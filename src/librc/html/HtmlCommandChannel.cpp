#include "HtmlCommandChannel.h"

#include "HtmlBrowser.h"
#include "HtmlPage.h"

HtmlCommandChannel::HtmlCommandChannel(HtmlBrowser* browser, HtmlPage* page)
    : QObject(page), m_browser(browser), m_page(page) {}

void HtmlCommandChannel::command(const QString& address, const QString& body, double actAgeMs) {
    m_browser->OnChannelCommand(m_page, address, body, actAgeMs);
}
