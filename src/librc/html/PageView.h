#pragma once
// One of the page window's web views: the two that take the experiment's
// pages in turn (the one in front, and the one under it where the next page
// loads and is proven) and the one of the runner's own page. Each covers the
// window whole; the window's owner watches the keys and paints of the widget
// that draws its page, and its right click opens the owner's font-size menu.
#include <QWebEngineView>

class HtmlBrowser;

class PageView final : public QWebEngineView {
public:
    explicit PageView(HtmlBrowser* owner);

protected:
    void childEvent(QChildEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    HtmlBrowser* m_owner;
};
