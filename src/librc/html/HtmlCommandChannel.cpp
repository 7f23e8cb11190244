/*
 * Passes the page script's calls on to the owner, each tagged with the page they came from.
 */
#include "HtmlCommandChannel.h"

HtmlCommandChannel::HtmlCommandChannel(HtmlPage::Owner& owner, HtmlPage* page)
    : QObject(page), m_owner(owner), m_page(page) {}

void HtmlCommandChannel::command(const QString& address, const QString& body, double actAgeMs, const QString& actKind) {
    m_owner.PageCommand(m_page, address, body, actAgeMs, actKind);
}

void HtmlCommandChannel::markerDefeated(const QString& serial) {
    bool ok = false;
    const qulonglong marker = serial.toULongLong(&ok);
    // A serial that does not parse as a number, or is 0, is dropped without telling the owner.
    if (ok && marker != 0) m_owner.PageMarkerDefeated(m_page, marker);
}
