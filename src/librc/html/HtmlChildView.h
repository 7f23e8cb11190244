#pragma once
// The view of the runner's page: a child of the experiment's view that
// covers it whole while it is in front. Its keys and right clicks are the
// page window's, as the experiment's view's are.
#include <QWebEngineView>

class HtmlBrowser;

class HtmlChildView final : public QWebEngineView {
public:
    explicit HtmlChildView(HtmlBrowser* owner);

protected:
    void childEvent(QChildEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    HtmlBrowser* m_owner;
};
