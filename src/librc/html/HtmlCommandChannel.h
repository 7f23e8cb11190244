#pragma once
// The one object a page's web channel offers the runner's script in that
// page (never the page's own scripts, which run in another world): a
// command the subject gave, and the page's word that the runner's frame
// marker cannot be read from its pixels.
#include <QObject>
#include <QString>

#include "HtmlPage.h"

class HtmlCommandChannel final : public QObject {
    Q_OBJECT
public:
    HtmlCommandChannel(HtmlPage::Owner& owner, HtmlPage* page);
    // actAgeMs: how long before the command left the page the subject's act
    // that gave it was made, by the page's clock; negative: a page script
    // gave it. actKind: "pointer" (a click) or "key", as the page saw the
    // act.
    Q_INVOKABLE void command(const QString& address, const QString& body, double actAgeMs, const QString& actKind);
    // The marker's serial, as the runner's script wrote it.
    Q_INVOKABLE void markerDefeated(const QString& serial);

private:
    HtmlPage::Owner& m_owner;
    HtmlPage* m_page;
};
