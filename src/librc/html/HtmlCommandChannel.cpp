#include "HtmlCommandChannel.h"

#include <cstdint>

#include "HtmlBrowser.h"
#include "HtmlPage.h"

HtmlCommandChannel::HtmlCommandChannel(HtmlBrowser* browser, HtmlPage* page)
    : QObject(page), m_browser(browser), m_page(page) {}

void HtmlCommandChannel::command(const QString& address, const QString& body, double actAgeMs) {
    m_browser->OnChannelCommand(m_page, address, body, actAgeMs);
}

void HtmlCommandChannel::frame(double serial) {
    if (serial > 0) m_browser->OnFrameNotice(m_page, static_cast<std::uint64_t>(serial));
}
