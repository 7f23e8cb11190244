// The page window through the real web view, offscreen: commands from links
// and forms clicked with the mouse on the view's focus proxy or sent by page
// scripts, loads, body reads and writes, zoom, keys, and what the window
// refuses to do.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QNetworkDatagram>
#include <QPointer>
#include <QTcpServer>
#include <QTest>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineView>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include "Clock.h"
#include "DisplaySync.h"
#include "FrameTime.h"
#include "HelperPriority.h"
#include "HtmlBrowser.h"
#include "HtmlFrameWnd.h"
#include "HtmlPage.h"
#include "HtmlRequestGuard.h"
#include "PageFileRule.h"
#include "TestSupport.h"
#include "UiHarness.h"
#include "WaveBuilder.h"
#include "WebEngineTestEnv.h"
#include "page_pictures.h"

namespace {

struct Environment {
    testsupport::TempDir root;
    std::string pages;    // commands are taken from here
    std::string outside;  // and not from here
};

Environment& Env() {
    static Environment* env = [] {
        auto* e = new Environment();
        testsupport::RemoveAtExit(e->root.path());
        std::filesystem::create_directories(e->root.path() / "pages");
        std::filesystem::create_directories(e->root.path() / "outside");
        e->pages = e->root.file("pages") + "/";
        e->outside = e->root.file("outside") + "/";
        webtest::EnsureApplication();
        return e;
    }();
    return *env;
}

std::string FileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

// Links stacked 30 pixels apart from the top, then a post form.
const char* const kLinks[] = {
    "command::show_template%3Cpage2.htm%3E",
    "COMMAND::{ID=2}PLAY_SOUND<tone.wav>",
    "command::%7BID=2%7DPLAY_SOUND%3Ctone.wav%3E",
    "COMMAND::X%2FY",
    "http://h/COMMAND::A",
    "command::finished",
};
constexpr int kLinkCount = sizeof(kLinks) / sizeof(kLinks[0]);
constexpr int kFormTop = 30 * kLinkCount + 10;

std::string PageHtml() {
    std::string html = "<html><head><title>page</title></head><body style=\"margin:0\">\n";
    for (int i = 0; i < kLinkCount; ++i)
        html += "<a id=\"l" + std::to_string(i) + "\" href=\"" + kLinks[i] +
                "\" style=\"position:absolute;left:0;top:" + std::to_string(30 * i) +
                "px;width:300px;height:28px;display:block\">link " + std::to_string(i) + "</a>\n";
    html += "<form id=\"f\" method=\"post\" action=\"COMMAND::POST_RESPONSES\" style=\"position:absolute;left:0;top:" +
            std::to_string(kFormTop) +
            "px\"><input name=\"age\" value=\"23\"><input name=\"answer\" value=\"yes\">"
            "<input id=\"s\" type=\"submit\" value=\"Send\" style=\"display:block;width:200px;height:28px\"></form>\n";
    html += "</body></html>\n";
    return html;
}

class PageWindow : public ::testing::Test {
protected:
    void SetUp() override {
        Env();
        testsupport::WriteAll(Env().pages + "page.htm", PageHtml());
        testsupport::WriteAll(Env().outside + "page.htm", PageHtml());
        m_frame = new HtmlFrameWnd();
        browser()->SetCommandFolders({Env().pages});
        browser()->SetCommandHandler([this](const HtmlCommand& c) { m_commands.push_back(c); });
        browser()->SetLoadHandler([this](const std::string& path, std::uint64_t showing) {
            m_loads.push_back(path);
            m_loadNumbers.push_back(showing);
        });
        browser()->SetLoadFailedHandler([this](const std::string& path, std::uint64_t showing) {
            m_failed.push_back(path);
            m_failedNumbers.push_back(showing);
        });
        browser()->SetRefusalHandler([this](const std::string& page, int count) {
            m_refused.push_back({page, count});
        });
        QObject::connect(browser(), &HtmlBrowser::keyPressed, [this](int key) { m_keys.push_back(key); });
        m_frame->ShowPage();
    }
    void TearDown() override { delete m_frame.data(); }

    HtmlBrowser* browser() const { return m_frame->GetBrowser(); }
    QWidget* proxy() const { return browser()->focusProxy() ? browser()->focusProxy() : browser(); }
    // The font-size menu, as a right click opens it.
    QMenu* OpenFontSizeMenu() {
        QTest::mouseClick(proxy(), Qt::RightButton, Qt::NoModifier, QPoint(400, 400));
        QMenu* menu = nullptr;
        uitest::WaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
            return menu != nullptr;
        });
        return menu;
    }

    // Loads a page and waits until it has loaded and its commands are taken
    // without navigating.
    // The page loads under the page shown and comes in front once shown.
    void Load(const std::string& path) {
        const size_t before = m_loads.size();
        Navigate(path);
        ASSERT_TRUE(uitest::WaitFor([&] { return m_loads.size() > before; }));
        EXPECT_EQ(m_loadNumbers.back(), m_showing) << "a load is told with the page's own number";
        QWebEnginePage* loaded = webtest::CoveredPage(browser());
        browser()->Show();
        ASSERT_TRUE(uitest::WaitFor([&] { return Shown() == loaded; }));
        m_shownNumber = m_showing;
        ASSERT_TRUE(WaitCommandsReady());
    }
    // The owner's next page, numbered in turn.
    void Navigate(const std::string& path) { browser()->Navigate(path, ++m_showing); }
    // A page under red.htm (which the test writes), asked for or prepared
    // ahead (prepared: what the prepared handler is told), left out of sight
    // for holdNs, then, prepared, shown.
    void PutUnderRed(const std::string& page, bool prepares, std::int64_t holdNs, std::vector<std::string>& prepared) {
        Load(Env().pages + "red.htm");
        if (prepares) {
            prepared.clear();
            browser()->Prepare(page);
            ASSERT_TRUE(uitest::WaitFor([&] { return !prepared.empty(); }));
        } else {
            const size_t loads = m_loads.size();
            Navigate(page);
            ASSERT_TRUE(uitest::WaitFor([&] { return m_loads.size() > loads; }));
        }
        const std::int64_t after = platform::GetClock().NowNs() + holdNs;
        ASSERT_TRUE(uitest::WaitFor([&] { return platform::GetClock().NowNs() > after; }));
        if (prepares) {
            ASSERT_TRUE(browser()->ShowPrepared(++m_showing));
        }
    }
    void ShowRunnerPage(const std::string& html, HtmlBrowser::BodyWrite done) {
        browser()->ShowRunnerPage(html, ++m_showing, std::move(done));
        m_shownNumber = m_showing;
    }
    QWebEnginePage* Shown() const { return webtest::ShownPage(browser()); }
    // The page shown takes its commands without navigating.
    bool WaitCommandsReady() {
        return uitest::WaitFor(
            [&] { return Run("window.zandrelCommandsReady === true", QWebEngineScript::ApplicationWorld).toBool(); });
    }
    QVariant Run(const QString& script, quint32 world = QWebEngineScript::MainWorld) {
        QVariant value;
        bool done = false;
        Shown()->runJavaScript(script, world, [&](const QVariant& v) {
            value = v;
            done = true;
        });
        EXPECT_TRUE(uitest::WaitFor([&] { return done; }));
        return value;
    }
    // A click where the subject sees the point: on the widget of the page
    // shown there.
    void ClickAt(int y) {
        const QPoint at(10, y);
        QWidget* widget = browser()->childAt(at);
        if (!widget) widget = browser();
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->mapFrom(browser(), at));
    }
    void ClickLink(int index) { ClickAt(30 * index + 10); }
    // After a page that gave nothing: the last link of the page shown is the
    // first command.
    void ExpectTheLastLinkAlone() {
        ClickLink(5);
        ASSERT_TRUE(WaitCommands(1));
        ASSERT_EQ(m_commands.size(), 1u);
        EXPECT_EQ(m_commands[0].address, "command::finished");
        EXPECT_FALSE(m_commands[0].escaped);
        // The number the owner gave the page it came from.
        EXPECT_EQ(m_commands[0].showing, m_shownNumber);
    }
    bool WaitCommands(size_t count) {
        return uitest::WaitFor([&] { return m_commands.size() >= count; });
    }
    static std::string Address(const std::string& path) {
        return QUrl::fromLocalFile(QString::fromStdString(path)).toEncoded().toStdString();
    }

    QPointer<HtmlFrameWnd> m_frame;
    std::vector<HtmlCommand> m_commands;
    std::vector<std::pair<std::string, int>> m_refused;  // page, count
    std::vector<std::string> m_loads;
    std::vector<std::string> m_failed;
    // The owner's numbers the loads and failures were told with.
    std::vector<std::uint64_t> m_loadNumbers;
    std::vector<std::uint64_t> m_failedNumbers;
    std::vector<int> m_keys;
    std::uint64_t m_showing = 0;
    // The number of the page the test last brought in front.
    std::uint64_t m_shownNumber = 0;
};

TEST_F(PageWindow, ClickedCommandLinksGiveTheirAddressAsWritten) {
    Load(Env().pages + "page.htm");
    ASSERT_EQ(m_loads.back(), Env().pages + "page.htm");
    // The remote link (4) is neither a command nor followed; the last link
    // shows that nothing came between.
    // A subject's clicks come one after the other: each command has come
    // before the next click.
    for (int i = 0; i < kLinkCount; ++i) {
        ClickLink(i);
        if (i != 4) {
            ASSERT_TRUE(WaitCommands(static_cast<size_t>(i < 4 ? i + 1 : i)));
        }
    }
    ASSERT_TRUE(WaitCommands(kLinkCount - 1));
    ASSERT_EQ(m_commands.size(), static_cast<size_t>(kLinkCount - 1));
    int c = 0;
    for (int i = 0; i < kLinkCount; ++i) {
        if (i == 4) continue;
        SCOPED_TRACE(kLinks[i]);
        EXPECT_EQ(m_commands[c].address, kLinks[i]);
        EXPECT_EQ(m_commands[c].body, "");
        EXPECT_FALSE(m_commands[c].escaped);
        // Each click is the subject's own act, stamped as it reached the
        // window.
        EXPECT_NE(m_commands[c].actNs, 0);
        if (c > 0) {
            EXPECT_GT(m_commands[c].actNs, m_commands[c - 1].actNs);
        }
        ++c;
    }
    // The page stayed: no load, the same document.
    EXPECT_EQ(m_loads.size(), 1u);
    EXPECT_EQ(Run("document.title").toString(), "page");
}

TEST_F(PageWindow, PostFormGivesItsActionAndBodyAndThePageStays) {
    Load(Env().pages + "page.htm");
    ClickAt(kFormTop + 40);  // the submit button, below the two fields
    ASSERT_TRUE(WaitCommands(1));
    EXPECT_EQ(m_commands[0].address, "COMMAND::POST_RESPONSES");
    EXPECT_EQ(m_commands[0].body, "age=23&answer=yes");
    EXPECT_FALSE(m_commands[0].escaped);
    EXPECT_NE(m_commands[0].actNs, 0);
    // A link clicked after it arrives after it, and the page never reloaded.
    ClickLink(5);
    ASSERT_TRUE(WaitCommands(2));
    EXPECT_EQ(m_commands[1].address, "command::finished");
    EXPECT_GT(m_commands[1].actNs, m_commands[0].actNs);
    EXPECT_EQ(m_loads.size(), 1u);
    EXPECT_EQ(Run("document.getElementById('f') !== null").toBool(), true);
}

// A key pressed right after the click that sends a form, before the form's
// command came back: the page's measure of its act's age is no finer than
// the time between them, and the command takes the click, never the key.
TEST_F(PageWindow, AFormSentByAClickTakesTheClickNotAKeyPressedJustAfter) {
    Load(Env().pages + "page.htm");
    ClickAt(kFormTop + 40);  // the submit button
    const std::int64_t betweenNs = platform::GetClock().NowNs();
    QTest::keyClick(proxy(), Qt::Key_A);
    ASSERT_TRUE(WaitCommands(1));
    EXPECT_EQ(m_commands[0].address, "COMMAND::POST_RESPONSES");
    EXPECT_NE(m_commands[0].actNs, 0);
    EXPECT_LE(m_commands[0].actNs, betweenNs);
    // The key gave no command; the next click is taken as its own.
    ClickLink(5);
    ASSERT_TRUE(WaitCommands(2));
    EXPECT_EQ(m_commands[1].address, "command::finished");
    EXPECT_GT(m_commands[1].actNs, betweenNs);
}

// Enter in a field sends the form as the subject's act: the key's time is
// the command's; a form a page script sends later, from a timer, has none.
TEST_F(PageWindow, AFormSentByEnterTakesTheKeysTime) {
    Load(Env().pages + "page.htm");
    Run("document.getElementsByName('age')[0].focus()");
    ASSERT_TRUE(uitest::WaitFor([&] { return Run("document.activeElement.name").toString() == "age"; }));
    QTest::keyClick(proxy(), Qt::Key_Return);
    ASSERT_TRUE(WaitCommands(1));
    EXPECT_EQ(m_commands[0].address, "COMMAND::POST_RESPONSES");
    EXPECT_EQ(m_commands[0].body, "age=23&answer=yes");
    EXPECT_NE(m_commands[0].actNs, 0);
    QTest::keyClick(proxy(), Qt::Key_A);
    Run("setTimeout(function () { document.getElementById('f').requestSubmit(); }, 50)");
    ASSERT_TRUE(WaitCommands(2));
    EXPECT_EQ(m_commands[1].address, "COMMAND::POST_RESPONSES");
    EXPECT_EQ(m_commands[1].actNs, 0);
}

TEST_F(PageWindow, CommandsSentByPageScriptsAreRefusedNavigationsTakenOnceInOrder) {
    Load(Env().pages + "page.htm");
    // A click where nothing is: an act of the subject that gives no command,
    // and that no command of a page script takes as its own.
    ClickAt(kFormTop + 150);
    // A form sent by script keeps its body; a location change is taken from
    // the escaped address; a link clicked by script goes through the channel.
    Run("document.getElementById('f').submit()");
    Run("location.href = 'command::show_template%3Cpage2.htm%3E'");
    Run("document.getElementById('l5').click()");
    ASSERT_TRUE(WaitCommands(3));
    EXPECT_EQ(m_commands[0].address, "command::POST_RESPONSES");
    EXPECT_EQ(m_commands[0].body, "age=23&answer=yes");
    EXPECT_TRUE(m_commands[0].escaped);
    EXPECT_EQ(m_commands[1].address, "command::show_template%3Cpage2.htm%3E");
    EXPECT_EQ(m_commands[1].body, "");
    EXPECT_TRUE(m_commands[1].escaped);
    EXPECT_EQ(m_commands[2].address, "command::finished");
    EXPECT_FALSE(m_commands[2].escaped);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(m_commands[i].actNs, 0) << i;
    // One more click shows that no command came twice.
    ClickLink(0);
    ASSERT_TRUE(WaitCommands(4));
    EXPECT_EQ(m_commands.size(), 4u);
    EXPECT_EQ(m_commands[3].address, kLinks[0]);
    EXPECT_NE(m_commands[3].actNs, 0);
    EXPECT_EQ(m_loads.size(), 1u);
}

TEST_F(PageWindow, TwoQuickClicksArriveInTheirOrder) {
    Load(Env().pages + "page.htm");
    ClickLink(3);
    ClickLink(1);
    ASSERT_TRUE(WaitCommands(2));
    EXPECT_EQ(m_commands[0].address, kLinks[3]);
    EXPECT_EQ(m_commands[1].address, kLinks[1]);
}

TEST_F(PageWindow, PagesOutsideTheFoldersAreNeverShown) {
    std::filesystem::remove(Env().pages + "away.htm");
    std::filesystem::create_symlink(Env().outside + "page.htm", Env().pages + "away.htm");
    Load(Env().pages + "page.htm");
    // Asked for by the owner: told, and not loaded: the page cannot be shown.
    std::vector<std::string> refused;
    browser()->SetFileRefusalHandler([&](const std::string& path) { refused.push_back(path); });
    Navigate(Env().outside + "page.htm");
    Navigate(Env().pages + "away.htm");
    Navigate(Env().pages + "../outside/page.htm");
    const std::vector<std::string> asked = {Env().outside + "page.htm", Env().pages + "away.htm",
                                            Env().pages + "../outside/page.htm"};
    EXPECT_EQ(refused, asked);
    EXPECT_EQ(m_failed, asked);
    // Asked for by the page: not loaded either.
    for (const std::string& path : {Env().outside + "page.htm", Env().pages + "away.htm"})
        Run(QString::fromStdString("location.href = '" + FileUrl(path) + "'"));
    // The page shown is the same, and gives its commands.
    ExpectTheLastLinkAlone();
    Load(Env().pages + "page.htm");
    EXPECT_EQ(m_loads, (std::vector<std::string>{Env().pages + "page.htm", Env().pages + "page.htm"}));
}

// The page shown that leaves itself for an empty document is told as a page
// that cannot be shown; what that document still sends commands nothing,
// and the next page commands.
TEST_F(PageWindow, APageThatLeftItselfForNothingIsToldAndCommandsNothing) {
    Load(Env().pages + "page.htm");
    QWebEnginePage* page = Shown();
    Run("location.href = 'about:blank'");
    ASSERT_TRUE(uitest::WaitFor([&] { return !m_failed.empty(); }));
    EXPECT_EQ(m_failed, std::vector<std::string>{Env().pages + "page.htm"});
    ASSERT_TRUE(uitest::WaitFor([&] { return page->url() == QUrl("about:blank") && !page->isLoading(); }));
    page->runJavaScript("location.href = 'command::finished'");
    Load(Env().pages + "page.htm");
    ExpectTheLastLinkAlone();
}

// Every way a load of the owner's can end is told, and nothing but its end
// ends it, however long it takes: the page as far as it loaded when its own
// script stopped it or a navigation it started was refused, the page itself
// when it went back in its history (to nothing of its own) or when its
// parse was held for longer than a busy machine's second; a failure when the
// page is missing, left itself for an empty document, or went with its
// process.
TEST_F(PageWindow, EveryEndOfALoadIsToldAndNoTimeEndsOne) {
    struct Case {
        const char* name;
        std::string body;  // the page's body, after a title
        bool loads;
        bool killed = false;  // its process is killed while it loads
    } cases[] = {
        {"stops.htm", "<p>before</p><script>window.stop();</script><p>after</p>", true},
        {"refused.htm", "<script>location.href = '" + FileUrl(Env().outside + "page.htm") + "';</script>", true},
        {"command.htm", "<script>location.href = 'command::finished';</script>", true},
        {"remote.htm", "<script>location.href = 'http://h/x.htm';</script>", true},
        {"back.htm", "<script>history.back(); history.go(-1);</script>", true},
        {"backlater.htm", "<script>onload = function () { history.back(); };</script>", true},
        {"slow.htm", "<script>var t = Date.now(); while (Date.now() - t < 3500);</script><p>slow</p>", true},
        {"blank.htm", "<script>location.href = 'about:blank';</script>", false},
        {"killed.htm", "<script>var t = Date.now(); while (Date.now() - t < 60000);</script>", false, true},
        {"missing.htm", "", false},
    };
    Load(Env().pages + "page.htm");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Env().pages + c.name;
        if (!c.body.empty())
            testsupport::WriteAll(path, std::string("<html><head><title>") + c.name + "</title></head><body>" + c.body +
                                            "</body></html>");
        const size_t loads = m_loads.size(), failed = m_failed.size();
        Navigate(path);
        if (c.killed) {
            QWebEnginePage* page = nullptr;
            const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
            ASSERT_TRUE(uitest::WaitFor([&] {
                page = webtest::CoveredPage(browser());
                return page && page->url() == url && page->renderProcessPid() > 0;
            }));
            ::kill(static_cast<pid_t>(page->renderProcessPid()), SIGKILL);
        }
        ASSERT_TRUE(uitest::WaitFor([&] { return m_loads.size() > loads || m_failed.size() > failed; }));
        if (c.loads) {
            EXPECT_EQ(m_loads.back(), path);
            EXPECT_EQ(m_failed.size(), failed);
            // It is in front once proven, and gives its commands.
            QWebEnginePage* loaded = webtest::CoveredPage(browser());
            browser()->Show();
            ASSERT_TRUE(uitest::WaitFor([&] { return Shown() == loaded; }));
            EXPECT_EQ(loaded->url(), QUrl::fromLocalFile(QString::fromStdString(path)));
        } else {
            EXPECT_EQ(m_failed.back(), path);
            EXPECT_EQ(m_failedNumbers.back(), m_showing);
            EXPECT_EQ(m_loads.size(), loads);
        }
    }
    // Each load's command came from its own page only, and no load was
    // asked for again.
    Load(Env().pages + "page.htm");
    ExpectTheLastLinkAlone();
    EXPECT_EQ(m_loads.size() + m_failed.size(), 2 + sizeof cases / sizeof cases[0]);
}

// A missing page asked for just before the next one: the end of its failed
// load can come once the next load has started, and must not be taken for
// the end of that one, whose load is then never reported.
TEST_F(PageWindow, AMissingPageAskedForJustBeforeTheNextDoesNotLoseIt) {
    Load(Env().pages + "page.htm");
    testsupport::WriteAll(Env().pages + "second.htm", PageHtml());
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const size_t before = m_loads.size();
        Navigate(Env().pages + "missing.htm");
        // The missing page's load starts, and may fail, while the next is
        // asked for.
        uitest::WaitFor([] { return false; }, i * 5);
        Navigate(Env().pages + (i % 2 ? "page.htm" : "second.htm"));
        ASSERT_TRUE(uitest::WaitFor([&] { return m_loads.size() > before; }));
        EXPECT_EQ(m_loads.back(), Env().pages + (i % 2 ? "page.htm" : "second.htm"));
    }
    // A page asked for and replaced before its end is no page the owner
    // waits for: its failure is not told.
    EXPECT_TRUE(m_failed.empty());
}

TEST_F(PageWindow, OnlySuccessfulLocalLoadsCount) {
    Load(Env().pages + "page.htm");
    // A missing page, a remote address and a page from elsewhere load nothing.
    Navigate(Env().pages + "missing.htm");
    ASSERT_TRUE(uitest::WaitFor([&] { return !m_failed.empty(); }));
    EXPECT_EQ(m_failed, std::vector<std::string>{Env().pages + "missing.htm"});
    Run("location.href = 'http://h/x.htm'");
    Navigate(Env().outside + "page.htm");
    testsupport::WriteAll(Env().pages + "second.htm", PageHtml());
    Load(Env().pages + "second.htm");
    ASSERT_EQ(m_loads.size(), 2u);
    EXPECT_EQ(m_loads[0], Env().pages + "page.htm");
    EXPECT_EQ(m_loads[1], Env().pages + "second.htm");
    EXPECT_EQ(browser()->GetLastUrl(), Env().pages + "second.htm");
}

TEST_F(PageWindow, PageScriptsSeeNeitherTheChannelNorTheInjectedScript) {
    Load(Env().pages + "page.htm");
    EXPECT_EQ(Run("typeof qt").toString(), "undefined");
    EXPECT_EQ(Run("typeof zandrelTakeForm").toString(), "undefined");
    EXPECT_EQ(Run("typeof qt", QWebEngineScript::ApplicationWorld).toString(), "object");
}

TEST_F(PageWindow, NoPopUpAndNothingKept) {
    Load(Env().pages + "page.htm");
    EXPECT_TRUE(Shown()->profile()->isOffTheRecord());
    EXPECT_TRUE(webtest::RunnerPage(browser())->profile()->isOffTheRecord());
    EXPECT_EQ(Run("window.open('page.htm') === null").toBool(), true);
    EXPECT_EQ(QApplication::topLevelWidgets().count(m_frame.data()), 1);
    int windows = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && qobject_cast<HtmlFrameWnd*>(w)) ++windows;
    EXPECT_EQ(windows, 1);
}

TEST_F(PageWindow, BodyIsReadAndWrittenAndItsTextNeverRunsAsScript) {
    bool done = false, ok = true;
    // No page yet: no body.
    browser()->SetBodyHtml("<p>x</p>", true, [&](bool result) {
        ok = result;
        done = true;
    });
    EXPECT_TRUE(done);
    EXPECT_FALSE(ok);
    Load(Env().pages + "page.htm");

    auto set = [&](const std::string& html, bool replace) {
        bool finished = false, result = false;
        browser()->SetBodyHtml(html, replace, [&](bool r) {
            result = r;
            finished = true;
        });
        EXPECT_TRUE(uitest::WaitFor([&] { return finished; }));
        return result;
    };
    auto get = [&] {
        bool finished = false;
        std::string body;
        browser()->GetBodyHtml([&](bool r, const std::string& html) {
            EXPECT_TRUE(r);
            body = html;
            finished = true;
        });
        EXPECT_TRUE(uitest::WaitFor([&] { return finished; }));
        return body;
    };
    const std::string tricky = "<p>\"); document.title = 'hacked'; (\" \\ </script> \xe2\x80\xa8 chien \xc3\xa9</p>";
    EXPECT_TRUE(set(tricky, true));
    EXPECT_EQ(get(), "<p>\"); document.title = 'hacked'; (\" \\  \xe2\x80\xa8 chien \xc3\xa9</p>");
    EXPECT_TRUE(set("<p>more</p>", false));
    EXPECT_EQ(get(), "<p>\"); document.title = 'hacked'; (\" \\  \xe2\x80\xa8 chien \xc3\xa9</p><p>more</p>");
    EXPECT_EQ(Run("document.title").toString(), "page");
}

TEST_F(PageWindow, ZoomStartsAtTheNormalSizeAndStaysInItsLevels) {
    Load(Env().pages + "page.htm");
    EXPECT_EQ(browser()->GetFontSize(), HtmlBrowser::FONT_SIZE_NORMAL);
    EXPECT_DOUBLE_EQ(Shown()->zoomFactor(), 1.0);
    {
        QMenu* menu = OpenFontSizeMenu();
        ASSERT_NE(menu, nullptr);
        ASSERT_EQ(menu->actions().size(), 5);
        EXPECT_EQ(menu->actions()[0]->text(), "Taille de police : 1");
        EXPECT_EQ(menu->actions()[4]->text(), "Taille de police : 5");
        for (QAction* a : menu->actions()) EXPECT_FALSE(a->isChecked());
        menu->close();
    }
    const Qt::KeyboardModifiers ctrlPad = Qt::ControlModifier | Qt::KeypadModifier;
    struct Step {
        Qt::Key key;
        int level;
    };
    // The first Ctrl + plus gives the next size up, not the smallest.
    const Step steps[] = {{Qt::Key_Plus, 3},  {Qt::Key_Plus, 4},  {Qt::Key_Plus, 4},  {Qt::Key_Minus, 3},
                          {Qt::Key_Minus, 2}, {Qt::Key_Minus, 1}, {Qt::Key_Minus, 0}, {Qt::Key_Minus, 0}};
    for (const Step& step : steps) {
        QTest::keyClick(proxy(), step.key, ctrlPad);
        EXPECT_EQ(browser()->GetFontSize(), step.level);
    }
    EXPECT_DOUBLE_EQ(Shown()->zoomFactor(), 0.75);
    // Plus without Ctrl is the page's.
    QTest::keyClick(proxy(), Qt::Key_Plus, Qt::KeypadModifier);
    EXPECT_EQ(browser()->GetFontSize(), 0);
    QMenu* menu = OpenFontSizeMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(menu->actions()[0]->isChecked());
    uitest::Command(menu, 1003)->trigger();
    menu->close();
    EXPECT_EQ(browser()->GetFontSize(), 3);
    EXPECT_DOUBLE_EQ(Shown()->zoomFactor(), 1.25);
}

TEST_F(PageWindow, RightClickShowsTheFontSizeMenu) {
    Load(Env().pages + "page.htm");
    QMenu* menu = OpenFontSizeMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 5);
    uitest::Command(menu, 1001)->trigger();
    menu->close();
    EXPECT_EQ(browser()->GetFontSize(), 1);
}

TEST_F(PageWindow, KeysOfThePageAreTold) {
    Load(Env().pages + "page.htm");
    QTest::keyClick(proxy(), Qt::Key_Space);
    QTest::keyClick(proxy(), Qt::Key_Escape);
    ASSERT_GE(m_keys.size(), 2u);
    EXPECT_EQ(m_keys[0], Qt::Key_Space);
    EXPECT_EQ(m_keys[1], Qt::Key_Escape);
}

// The colour the window shows at its middle, as its next paint draws it.
QRgb ColourAt(QWidget* widget) {
    const QPoint middle(widget->width() / 2, widget->height() / 2);
    return widget->grab(QRect(middle, QSize(1, 1))).toImage().pixel(0, 0) & 0xFFFFFFu;
}

std::string ColourPage(const char* colour, bool autofocus) {
    return std::string("<html><body style=\"margin:0;background:") + colour + "\">" +
           (autofocus ? "<input autofocus style=\"position:absolute;left:10px;top:10px\">" : "") + "</body></html>";
}

// A page's stamp: the instant of the window's first flush after the page,
// as the calls left it, came in front, once its view's own pixels proved
// it. A page loaded under the page shown is not seen before; a write to it
// out of sight is in its first frame; a later repaint (the caret of an
// autofocused field, 300 ms on) never moves the stamp; a write to the page
// in front is stamped at the first frame that shows it, never at the old
// one; the runner's page, which runs no script, has none.
TEST_F(PageWindow, AStampIsOfTheFirstFrameProvenToShowThePageAsTheCallsLeftIt) {
    testsupport::WriteAll(Env().pages + "red.htm", ColourPage("#ff0000", false));
    testsupport::WriteAll(Env().pages + "blue.htm", ColourPage("#0000ff", true));
    Load(Env().pages + "red.htm");
    ASSERT_TRUE(uitest::WaitFor([&] { return ColourAt(browser()) == 0xFF0000u; }));

    const size_t loads = m_loads.size();
    Navigate(Env().pages + "blue.htm");
    ASSERT_TRUE(uitest::WaitFor([&] { return m_loads.size() > loads; }));
    QWebEnginePage* blue = webtest::CoveredPage(browser());
    EXPECT_NE(Shown(), blue);
    EXPECT_EQ(ColourAt(browser()), 0xFF0000u) << "a page out of sight is not seen";
    bool written = false;
    browser()->SetBodyHtml("<div style=\"position:fixed;inset:0;background:#00ff00\"></div><input autofocus>", true,
                           [&](bool ok) { written = ok; });
    const std::int64_t asked = platform::GetClock().NowNs();
    std::optional<std::int64_t> stamp;
    bool answered = false;
    QRgb seen = 0;
    bool inFront = false;
    browser()->StampNextFrame([&](std::optional<std::int64_t> ns, bool proven) {
        answered = true;
        stamp = ns;
        EXPECT_TRUE(proven);
        seen = ColourAt(browser());
        inFront = Shown() == blue;
    });
    ASSERT_TRUE(uitest::WaitFor([&] { return answered; }));
    EXPECT_TRUE(written);
    ASSERT_TRUE(stamp.has_value());
    // The X server's clock, which stamps the frame, tells whole
    // milliseconds: the stamp lies in one not before the request's.
    EXPECT_GE(*stamp, asked - 1'000'000);
    EXPECT_LE(*stamp, platform::GetClock().NowNs());
    EXPECT_EQ(seen, 0x00FF00u) << "the stamped frame shows the write made out of sight";
    EXPECT_TRUE(inFront);

    // The caret blinks, the window paints again 300 ms on: the stamp stays.
    const std::int64_t later = platform::GetClock().NowNs() + 300'000'000;
    ASSERT_TRUE(uitest::WaitFor([&] { return platform::GetClock().NowNs() > later; }));
    browser()->update();
    std::optional<std::int64_t> again;
    answered = false;
    browser()->StampNextFrame([&](std::optional<std::int64_t> ns, bool) {
        answered = true;
        again = ns;
    });
    ASSERT_TRUE(uitest::WaitFor([&] { return answered; }));
    EXPECT_EQ(again, stamp);

    // A write to the page in front: its own frame.
    const std::int64_t beforeWrite = platform::GetClock().NowNs();
    written = false;
    browser()->SetBodyHtml("<div style=\"position:fixed;inset:0;background:#ffff00\"></div>", true,
                           [&](bool ok) { written = ok; });
    answered = false;
    std::optional<std::int64_t> written2;
    browser()->StampNextFrame([&](std::optional<std::int64_t> ns, bool proven) {
        answered = true;
        written2 = ns;
        EXPECT_TRUE(proven);
        seen = ColourAt(browser());
    });
    ASSERT_TRUE(uitest::WaitFor([&] { return answered; }));
    ASSERT_TRUE(written2.has_value());
    EXPECT_GE(*written2, beforeWrite - 1'000'000);
    EXPECT_EQ(seen, 0xFFFF00u) << "never the old frame";

    bool shown = false;
    ShowRunnerPage("<p>runner</p>", [&](bool ok) { shown = ok; });
    ASSERT_TRUE(uitest::WaitFor([&] { return shown; }));
    answered = false;
    std::optional<std::int64_t> runner;
    browser()->StampNextFrame([&](std::optional<std::int64_t> ns, bool) {
        answered = true;
        runner = ns;
    });
    ASSERT_TRUE(uitest::WaitFor([&] { return answered; }));
    EXPECT_FALSE(runner.has_value());
}

// A page that keeps something of its own over the corner hides the marker
// (said at once, out of sight): it comes in front unproven, but never before
// its view holds its own paint. The page's load can end, and the page say
// so, before any frame of it has reached its view (its pictures still being
// drawn, a busy machine): its stamp is then the first flush of its own
// colours, never of the view's empty background.
TEST_F(PageWindow, APageThatHidesItsMarkerIsStampedAtItsOwnPaintNeverTheEmptyBackground) {
    testsupport::WriteAll(Env().pages + "red.htm", ColourPage("#ff0000", false));
    // Slow to draw: blurred shadows all over it, all of its own blue.
    std::string shadows;
    for (int i = 0; i < 60; ++i)
        shadows += "<div style=\"position:absolute;left:" + std::to_string((i * 37) % 1100) +
                   "px;top:" + std::to_string((i * 53) % 800) +
                   "px;width:200px;height:200px;background:#0000ff;"
                   "box-shadow:0 0 90px 60px #0000ff;filter:blur(12px)\"></div>";
    testsupport::WriteAll(Env().pages + "hidden.htm",
                          "<html><head><style>html::after{content:'';position:fixed;left:0;top:0;width:40px;"
                          "height:40px;background:#00ff00;z-index:2147483647}</style></head>"
                          "<body style=\"margin:0;background:#0000ff\">" +
                              shadows + "</body></html>");
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        Load(Env().pages + "red.htm");
        ASSERT_TRUE(uitest::WaitFor([&] { return ColourAt(browser()) == 0xFF0000u; }));
        const size_t loads = m_loads.size();
        Navigate(Env().pages + "hidden.htm");
        ASSERT_TRUE(uitest::WaitFor([&] { return m_loads.size() > loads; }));
        QWebEnginePage* hidden = webtest::CoveredPage(browser());
        std::optional<std::int64_t> stamp;
        bool proven = true, inFront = false;
        QRgb seen = 0;
        browser()->StampNextFrame([&](std::optional<std::int64_t> ns, bool byPixels) {
            stamp = ns;
            proven = byPixels;
            inFront = Shown() == hidden;
            seen = ColourAt(browser());
        });
        ASSERT_TRUE(uitest::WaitFor([&] { return stamp.has_value(); }));
        EXPECT_FALSE(proven) << "the page hides its marker";
        EXPECT_TRUE(inFront);
        EXPECT_EQ(seen, 0x0000FFu) << "the stamped frame is the page's own, not the empty background";
    }
}

// A page whose root filters, fades or clips its corner is proven all the
// same while it is out of sight: it comes in front proven by its pixels,
// looking as it does, never raised unproven nor held back for good.
TEST_F(PageWindow, APageThatAltersItsCornerIsProvenOutOfSight) {
    testsupport::WriteAll(Env().pages + "red.htm", ColourPage("#ff0000", false));
    const char* const roots[] = {"filter:contrast(3)", "opacity:0.5", "clip-path:inset(0 0 0 0)",
                                 "filter:grayscale(1)"};
    Load(Env().pages + "red.htm");
    for (const char* root : roots) {
        SCOPED_TRACE(root);
        testsupport::WriteAll(Env().pages + "root.htm", std::string("<html style=\"") + root +
                                                            "\"><body style=\"margin:0;background:#0000ff\">"
                                                            "</body></html>");
        const size_t loads = m_loads.size();
        Navigate(Env().pages + "root.htm");
        ASSERT_TRUE(uitest::WaitFor([&] { return m_loads.size() > loads; }));
        QWebEnginePage* page = webtest::CoveredPage(browser());
        std::optional<std::int64_t> stamp;
        bool proven = false, inFront = false;
        browser()->StampNextFrame([&](std::optional<std::int64_t> ns, bool byPixels) {
            stamp = ns;
            proven = byPixels;
            inFront = Shown() == page;
        });
        ASSERT_TRUE(uitest::WaitFor([&] { return stamp.has_value(); }));
        EXPECT_TRUE(proven);
        EXPECT_TRUE(inFront);
        // The root's own look is back on the page shown.
        EXPECT_TRUE(Run(QString("(function () { var e = document.createElement('div');"
                                " e.setAttribute('style', '%1');"
                                " return e.style.cssText === document.documentElement.style.cssText; })()")
                            .arg(root))
                        .toBool());
    }
}

// What moves by itself in a page loaded out of sight has not moved when it
// comes in front: its animation, held out of sight for longer than its first
// phase, starts when the page is shown. A page prepared ahead is proven long
// before it is shown: it too waits at its start.
TEST_F(PageWindow, APageLoadedOutOfSightHasNotMovedWhenItComesInFront) {
    testsupport::WriteAll(Env().pages + "red.htm", ColourPage("#ff0000", false));
    testsupport::WriteAll(Env().pages + "moving.htm",
                          "<html><head><style>@keyframes phase { from { background: #ffffff } to { background: "
                          "#00ff00 } } body { margin: 0; animation: phase 1500ms step-end forwards }</style></head>"
                          "<body></body></html>");
    std::vector<std::string> prepared;
    browser()->SetPreparedHandler([&](const std::string& path) { prepared.push_back(path); });
    for (const bool prepares : {false, true}) {
        SCOPED_TRACE(prepares ? "prepared" : "asked for");
        // Out of sight for longer than the first phase.
        ASSERT_NO_FATAL_FAILURE(PutUnderRed(Env().pages + "moving.htm", prepares, 2'000'000'000, prepared));
        QRgb seen = 0;
        bool answered = false;
        browser()->StampNextFrame([&](std::optional<std::int64_t>, bool) {
            answered = true;
            seen = ColourAt(browser());
        });
        ASSERT_TRUE(uitest::WaitFor([&] { return answered; }));
        EXPECT_EQ(seen, 0xFFFFFFu) << "the first phase, from its start";
        // And it goes on in front.
        EXPECT_TRUE(uitest::WaitFor([&] { return ColourAt(browser()) == 0x00FF00u; }));
    }
}

// An animated picture runs from the frame it is first drawn in, and its
// page is drawn, and proven, out of sight before it comes in front: once in
// front, the picture starts again from its first frame, so that none of
// that frame is cut. A page prepared ahead, whose picture ran out of sight
// to its last frame, shows its first again. The page hears one load of its
// picture, its own.
TEST_F(PageWindow, AnAnimatedPictureStartsAgainWhenItsPageComesInFront) {
    testsupport::WriteAll(Env().pages + "red.htm", ColourPage("#ff0000", false));
    // White for 800 ms, then green, once.
    testsupport::WriteAll(Env().pages + "first.gif", pictures::AnimatedGif(4, 4, {0xFFFFFF, 0x00FF00}, {80, 0}));
    testsupport::WriteAll(Env().pages + "moving.htm",
                          "<html><body style=\"margin:0\"><img src=\"first.gif\" "
                          "style=\"position:fixed;left:0;top:0;width:100%;height:100%\" "
                          "onload=\"document.title = 'loads ' + (++window.loads)\">"
                          "<script>window.loads = 0;</script></body></html>");
    std::vector<std::string> prepared;
    browser()->SetPreparedHandler([&](const std::string& path) { prepared.push_back(path); });
    for (const bool prepares : {false, true}) {
        SCOPED_TRACE(prepares ? "prepared" : "asked for");
        // Prepared: out of sight until the picture has shown its last frame
        // there.
        ASSERT_NO_FATAL_FAILURE(
            PutUnderRed(Env().pages + "moving.htm", prepares, prepares ? 1'500'000'000 : 0, prepared));
        bool answered = false;
        browser()->StampNextFrame([&](std::optional<std::int64_t>, bool) { answered = true; });
        ASSERT_TRUE(uitest::WaitFor([&] { return answered; }));
        EXPECT_TRUE(uitest::WaitFor([&] { return ColourAt(browser()) == 0xFFFFFFu; })) << "its first frame, in front";
        EXPECT_TRUE(uitest::WaitFor([&] { return ColourAt(browser()) == 0x00FF00u; })) << "then its second";
        EXPECT_EQ(Shown()->title().toStdString(), "loads 1");
    }
}

// The page comes in front a frame or more after the frame that proved it
// out of sight, where its animations started: once in front, they start
// from their start again, so that their first phase is not cut by that
// time. (Here that time is made long: the page is told it is in front
// again a second after it played.)
TEST_F(PageWindow, AnAnimationThatPlayedOutOfSightStartsAgainInFront) {
    testsupport::WriteAll(Env().pages + "moving.htm",
                          "<html><head><style>@keyframes phase { from { opacity: 1 } to { opacity: 0 } }"
                          " p { animation: phase 10s linear }</style></head><body><p>moving</p></body></html>");
    const size_t loads = m_loads.size();
    Navigate(Env().pages + "moving.htm");
    ASSERT_TRUE(uitest::WaitFor([&] { return m_loads.size() > loads; }));
    bool answered = false;
    browser()->StampNextFrame([&](std::optional<std::int64_t>, bool) { answered = true; });
    ASSERT_TRUE(uitest::WaitFor([&] { return answered; }));
    const QString played = QStringLiteral("document.getAnimations()[0].currentTime");
    ASSERT_TRUE(uitest::WaitFor([&] { return Run(played).toDouble() > 1000; }));
    // Read in the same task as the page is told: no time passes between.
    const QVariantList times = Run(QStringLiteral("(function () { var a = document.getAnimations()[0];"
                                                  " var before = a.currentTime; window.zandrelHold.show();"
                                                  " return [before, a.currentTime]; })()"),
                                   QWebEngineScript::ApplicationWorld)
                                   .toList();
    ASSERT_EQ(times.size(), 2);
    EXPECT_GT(times[0].toDouble(), 1000);
    EXPECT_EQ(times[1].toDouble(), 0) << "from its start";
}

// A write to the page in front that finds no body (a picture shown as the
// page) writes nothing and puts no marker in: the page is on screen as it
// was, and the stamp asked for is given at once, not proven by its pixels;
// no proof waits without end for a paint that will not come.
TEST_F(PageWindow, AWriteThatFindsNoBodyLeavesNoProofWaiting) {
    Load(Env().pages + "page.htm");
    testsupport::WriteAll(Env().pages + "picture.svg",
                          "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"400\">"
                          "<rect width=\"400\" height=\"400\" fill=\"#0000ff\"/></svg>");
    const size_t loads = m_loads.size();
    Navigate(Env().pages + "picture.svg");
    ASSERT_TRUE(uitest::WaitFor([&] { return m_loads.size() > loads; }));
    QWebEnginePage* picture = webtest::CoveredPage(browser());
    browser()->Show();
    ASSERT_TRUE(uitest::WaitFor([&] { return Shown() == picture; }));
    bool written = true, writeDone = false;
    browser()->SetBodyHtml("<p>x</p>", true, [&](bool ok) {
        written = ok;
        writeDone = true;
    });
    bool answered = false, proven = true;
    std::optional<std::int64_t> stamp;
    browser()->StampNextFrame([&](std::optional<std::int64_t> ns, bool byPixels) {
        answered = true;
        stamp = ns;
        proven = byPixels;
    });
    ASSERT_TRUE(uitest::WaitFor([&] { return writeDone; }));
    EXPECT_FALSE(written);
    ASSERT_TRUE(uitest::WaitFor([&] { return answered; }));
    EXPECT_TRUE(stamp.has_value());
    EXPECT_FALSE(proven);
}

// A page under the one shown that, once loaded, goes to another page of
// its own (a script, a refresh) is shown where it went: asked to come in
// front on its way there, it comes once there and proven, and the stamp
// asked for meanwhile is of that frame, never none at once, and never a
// frame of the page it left.
TEST_F(PageWindow, ACoveredPageOnItsWayElsewhereIsShownOnceThere) {
    Load(Env().pages + "page.htm");
    testsupport::WriteAll(Env().pages + "moves.htm",
                          "<html><body style=\"background:#0000ff\"><script>onload = function () {"
                          " setTimeout(function () { location.href = 'there.htm'; }, 0); };</script></body></html>");
    // Its parse is held, so that it is still on its way when shown.
    testsupport::WriteAll(Env().pages + "there.htm",
                          "<html><body style=\"background:#ff0000\"><script>var t = Date.now();"
                          " while (Date.now() - t < 1500);</script><p>there</p></body></html>");
    const size_t loads = m_loads.size();
    Navigate(Env().pages + "moves.htm");
    ASSERT_TRUE(uitest::WaitFor([&] { return m_loads.size() > loads; }));
    QWebEnginePage* moving = webtest::CoveredPage(browser());
    const QUrl there = QUrl::fromLocalFile(QString::fromStdString(Env().pages + "there.htm"));
    ASSERT_TRUE(uitest::WaitFor([&] { return moving->url() == there; }));
    bool answered = false;
    std::optional<std::int64_t> stamp;
    browser()->StampNextFrame([&](std::optional<std::int64_t> ns, bool) {
        answered = true;
        stamp = ns;
    });
    ASSERT_TRUE(uitest::WaitFor([&] { return answered; }));
    EXPECT_TRUE(stamp.has_value()) << "no stamp";
    EXPECT_EQ(Shown(), moving);
    EXPECT_EQ(ColourAt(browser()), 0xFF0000u) << "the page where it went, not the one it left";
    EXPECT_EQ(m_loads.size(), loads + 1) << "the owner's page loaded once";
    EXPECT_TRUE(m_failed.empty());
}

// The next page, prepared under the page shown with what the owner wrote
// into it, comes in front as proven, and gives no command before.
TEST_F(PageWindow, APreparedPageComesInFrontAsWrittenOnlyWhenShown) {
    testsupport::WriteAll(Env().pages + "red.htm", ColourPage("#ff0000", false));
    testsupport::WriteAll(
        Env().pages + "next.htm",
        "<html><body style=\"margin:0;background:#0000ff\">NEXTCOLOUR"
        "<script>onload = function () { setTimeout(function () { location.href = 'command::early'; }, 50); };"
        "</script></body></html>");
    std::vector<std::string> prepared;
    browser()->SetPreparedHandler([&](const std::string& path) { prepared.push_back(path); });
    Load(Env().pages + "red.htm");
    EXPECT_FALSE(browser()->ShowPrepared(++m_showing)) << "none prepared";
    browser()->Prepare(Env().pages + "next.htm");
    ASSERT_TRUE(uitest::WaitFor([&] { return !prepared.empty(); }));
    EXPECT_EQ(prepared[0], Env().pages + "next.htm");
    const size_t loads = m_loads.size();
    std::optional<std::string> body;
    browser()->GetPreparedBodyHtml([&](bool ok, const std::string& html) { body = ok ? html : "?"; });
    ASSERT_TRUE(uitest::WaitFor([&] { return body.has_value(); }));
    EXPECT_NE(body->find("NEXTCOLOUR"), std::string::npos);
    bool replaced = false;
    browser()->ReplacePreparedBodyHtml("<div style=\"position:fixed;inset:0;background:#00ff00\"></div>",
                                       [&](bool ok) { replaced = ok; });
    ASSERT_TRUE(uitest::WaitFor([&] { return replaced; }));
    // Long enough for the page's own command to have been given.
    const std::int64_t given = platform::GetClock().NowNs() + 300'000'000;
    ASSERT_TRUE(uitest::WaitFor([&] { return platform::GetClock().NowNs() > given; }));
    EXPECT_EQ(ColourAt(browser()), 0xFF0000u);
    EXPECT_TRUE(m_commands.empty()) << "a page out of sight commands nothing";
    ASSERT_TRUE(browser()->ShowPrepared(++m_showing));
    std::optional<std::int64_t> stamp;
    QRgb seen = 0;
    browser()->StampNextFrame([&](std::optional<std::int64_t> ns, bool) {
        stamp = ns;
        seen = ColourAt(browser());
    });
    ASSERT_TRUE(uitest::WaitFor([&] { return stamp.has_value(); }));
    EXPECT_EQ(seen, 0x00FF00u);
    EXPECT_EQ(m_loads.size(), loads) << "a prepared page is not a load";
    // Its command, given out of sight, came once it was in front, with the
    // number it was shown with.
    ASSERT_TRUE(WaitCommands(1));
    EXPECT_EQ(m_commands[0].address, "command::early");
    EXPECT_EQ(m_commands[0].showing, m_showing);
}

// The next page, prepared while the runner's page (the start of a phase) is
// shown, commands once it is shown in its turn.
TEST_F(PageWindow, APagePreparedUnderTheRunnersPageCommandsOnceShown) {
    std::vector<std::string> prepared;
    browser()->SetPreparedHandler([&](const std::string& path) { prepared.push_back(path); });
    Load(Env().pages + "page.htm");
    bool shown = false;
    ShowRunnerPage("<p>phase</p>", [&](bool ok) { shown = ok; });
    browser()->Prepare(Env().pages + "page.htm");
    ASSERT_TRUE(uitest::WaitFor([&] { return shown && !prepared.empty(); }));
    ASSERT_TRUE(browser()->ShowPrepared(++m_showing));
    QWebEnginePage* next = webtest::CoveredPage(browser());
    browser()->Show();
    ASSERT_TRUE(uitest::WaitFor([&] { return Shown() == next; }));
    m_shownNumber = m_showing;
    ASSERT_TRUE(WaitCommandsReady());
    ExpectTheLastLinkAlone();
}

// A page that leaves the screen, as the runner's page comes over it, goes at
// once with its document: no timer, sound or box of it comes any more. An
// empty page takes its place, which holds no frame of it, and the owner's
// next page loads there and commands.
TEST_F(PageWindow, APageThatLeavesTheScreenIsStoppedAtOnce) {
    testsupport::WriteAll(Env().pages + "tone.wav",
                          wavetest::Riff(wavetest::Chunk("fmt ", wavetest::Fmt(1, 1, 8000, 8)) +
                                         wavetest::Chunk("data", std::string(8000, '\x40'))));
    testsupport::WriteAll(Env().pages + "busy.htm",
                          "<html><body><audio src=\"tone.wav\" autoplay loop></audio><script>"
                          "setTimeout(function () { alert('late'); location.href = 'command::late'; }, 1500);"
                          "setInterval(function () { document.title = 'tick' + Date.now(); }, 5);"
                          "</script></body></html>");
    std::vector<std::string> dialogs;
    browser()->SetDialogHandler([&](const std::string&, const char* dialog) { dialogs.push_back(dialog); });
    const std::int64_t due = platform::GetClock().NowNs() + 1'800'000'000;
    Load(Env().pages + "busy.htm");
    QPointer<QWebEnginePage> busy = Shown();
    bool done = false;
    ShowRunnerPage("<p>runner</p>", [&](bool ok) { done = ok; });
    ASSERT_TRUE(uitest::WaitFor([&] { return done; }));
    EXPECT_TRUE(webtest::RunnerShown(browser()));
    // It goes once the runner's page is on screen, muted and commanding
    // nothing till then.
    ASSERT_TRUE(uitest::WaitFor([&] { return busy.isNull(); }));
    for (QWebEngineView* view : webtest::Views(browser()))
        EXPECT_NE(view->page()->url(), QUrl::fromLocalFile(QString::fromStdString(Env().pages + "busy.htm")));
    // What the page armed would have come by now had it kept running (on a
    // machine so busy that it came before the page went, this proves less).
    const std::size_t boxesBefore = dialogs.size();
    ASSERT_TRUE(uitest::WaitFor([&] { return platform::GetClock().NowNs() > due; }));
    EXPECT_EQ(dialogs.size(), boxesBefore);
    EXPECT_TRUE(m_commands.empty());
    Load(Env().pages + "page.htm");
    EXPECT_FALSE(webtest::RunnerShown(browser()));
    ExpectTheLastLinkAlone();
}

// No box a page's script asks for reaches the subject, however many it asks
// for: each is answered at once as OK without typing, the first of a
// document is told, and the keys (Escape) and the runner's page still work.
TEST_F(PageWindow, NoBoxOfAPageReachesTheSubject) {
    testsupport::WriteAll(
        Env().pages + "boxes.htm",
        "<html><body style=\"margin:0\"><button id=\"loop\" onclick=\"for (;;) alert('x')\" "
        "style=\"position:absolute;left:0;top:0;width:300px;height:28px\">loop</button>"
        "<button id=\"ask\" onclick=\"window.print(); location.href = 'command::' + confirm('sure?') + '_' + "
        "prompt('name?', 'def')\" style=\"position:absolute;left:0;top:30px;width:300px;height:28px\">ask</button>"
        "</body></html>");
    std::vector<std::string> dialogs;
    browser()->SetDialogHandler([&](const std::string& page, const char* dialog) {
        EXPECT_EQ(page, Address(Env().pages + "boxes.htm"));
        dialogs.push_back(dialog);
    });
    const auto noBox = [] {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (widget->isVisible() && widget->inherits("QDialog")) return false;
        return true;
    };
    Load(Env().pages + "boxes.htm");
    ClickAt(40);
    ASSERT_TRUE(WaitCommands(1));
    EXPECT_EQ(m_commands[0].address, "command::true_def");
    EXPECT_EQ(dialogs, std::vector<std::string>{"print"});
    EXPECT_TRUE(noBox());

    Load(Env().pages + "boxes.htm");
    dialogs.clear();
    ClickAt(10);
    ASSERT_TRUE(uitest::WaitFor([&] { return !dialogs.empty(); }));
    EXPECT_EQ(dialogs, std::vector<std::string>{"alert"});
    EXPECT_TRUE(noBox());
    // The looping page's process would spin on after its page went, and the
    // browser could give it the pages of later tests.
    const qint64 looping = Shown()->renderProcessPid();
    struct EndLoop {
        qint64 pid;
        ~EndLoop() {
            if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
        }
    } endLoop{looping};
    QTest::keyClick(proxy(), Qt::Key_Escape);
    ASSERT_FALSE(m_keys.empty());
    EXPECT_EQ(m_keys.back(), Qt::Key_Escape);
    bool done = false;
    ShowRunnerPage(
        "<a href=\"COMMAND::FINISHED\" style=\"position:absolute;left:0;top:0;width:300px;height:28px\">quit</a>",
        [&](bool ok) { done = ok; });
    ASSERT_TRUE(uitest::WaitFor([&] { return done; }));
    ASSERT_TRUE(WaitCommandsReady());
    m_commands.clear();
    ClickAt(10);
    ASSERT_TRUE(WaitCommands(1));
    EXPECT_EQ(m_commands[0].address, "COMMAND::FINISHED");
    EXPECT_TRUE(noBox());
}

// The runner's move to the next page never asks the subject whether to
// leave, whatever the page's handler of its leaving says.
TEST_F(PageWindow, TheRunnersMoveToTheNextPageAsksNothing) {
    testsupport::WriteAll(Env().pages + "stay.htm",
                          "<html><body style=\"margin:0;height:500px\"><script>"
                          "addEventListener('beforeunload', function (e) { e.preventDefault(); e.returnValue = 'stay'; "
                          "return 'stay'; });</script></body></html>");
    Load(Env().pages + "stay.htm");
    // The question is only asked of a page the subject has used.
    ClickAt(200);
    QTest::keyClick(proxy(), Qt::Key_A);
    Load(Env().pages + "page.htm");
    EXPECT_EQ(browser()->GetLastUrl(), Env().pages + "page.htm");
    ExpectTheLastLinkAlone();
}

// The experiment's page gone with its process is told; nothing of it is
// read or written any more, and the runner's page still shows its text and
// takes its link.
TEST_F(PageWindow, CrashedPageProcessIsToldAndTheRunnersPageStillCommands) {
    Load(Env().pages + "page.htm");
    bool crashed = false;
    QObject::connect(browser(), &HtmlBrowser::pageProcessCrashed, [&] { crashed = true; });
    const qint64 pid = Shown()->renderProcessPid();
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(uitest::WaitFor([&] { return crashed; }));
    bool done = false, ok = true;
    browser()->SetBodyHtml("<p>x</p>", true, [&](bool r) {
        ok = r;
        done = true;
    });
    EXPECT_TRUE(done);
    EXPECT_FALSE(ok);
    done = false;
    ShowRunnerPage(
        "<a href=\"COMMAND::FINISHED\" style=\"position:absolute;left:0;top:0;width:300px;height:28px\">quit</a>",
        [&](bool r) {
            ok = r;
            done = true;
        });
    ASSERT_TRUE(uitest::WaitFor([&] { return done; }));
    EXPECT_TRUE(ok);
    EXPECT_EQ(m_loads.size(), 1u);
    ASSERT_TRUE(WaitCommandsReady());
    ClickAt(10);
    ASSERT_TRUE(WaitCommands(1));
    EXPECT_EQ(m_commands[0].address, "COMMAND::FINISHED");
}

// A read and a write of the page in front are under way (its script holds
// its renderer) when its process ends: the web engine drops their answers,
// and the engine, which waits for them without a bound, would wait for
// ever. Both are answered with their failure.
TEST_F(PageWindow, BodyCallsUnderWayWhenThePageProcessEndsFail) {
    Load(Env().pages + "page.htm");
    const qint64 pid = Shown()->renderProcessPid();
    ASSERT_GT(pid, 0);
    Shown()->runJavaScript("for (;;) {}", QWebEngineScript::MainWorld);
    bool read = false, readOk = true, written = false, writeOk = true;
    browser()->GetBodyHtml([&](bool ok, const std::string&) {
        readOk = ok;
        read = true;
    });
    browser()->SetBodyHtml("<p>x</p>", true, [&](bool ok) {
        writeOk = ok;
        written = true;
    });
    EXPECT_FALSE(read || written);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(uitest::WaitFor([&] { return read && written; }));
    EXPECT_FALSE(readOk);
    EXPECT_FALSE(writeOk);
}

// The process of the new page under the one shown ends (a crash, the
// system's memory killer) before the owner asks for a page there: the view
// takes another page, made inside the browser's report of the end, and the
// next page loads and shows as usual.
TEST_F(PageWindow, ANewPageWhoseProcessEndsIsMadeAgain) {
    Load(Env().pages + "page.htm");
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QWebEnginePage* waiting = webtest::CoveredPage(browser());
        ASSERT_TRUE(uitest::WaitFor([&] { return waiting->renderProcessPid() > 0; }));
        const bool shared = waiting->renderProcessPid() == Shown()->renderProcessPid();
        if (shared) GTEST_SKIP() << "the pages share their process";
        ::kill(static_cast<pid_t>(waiting->renderProcessPid()), SIGKILL);
        ASSERT_TRUE(uitest::WaitFor([&] { return webtest::CoveredPage(browser()) != waiting; }));
        const size_t loads = m_loads.size();
        Load(Env().pages + "page.htm");
        EXPECT_EQ(m_loads.size(), loads + 1);
        EXPECT_TRUE(m_failed.empty());
    }
}

// The experiment's pages share one renderer process: the page loaded under
// the page shown, and the new page a view takes when its page leaves the
// screen, start none on the way to the next page. The runner's page, of a
// profile of its own, keeps a process of its own.
TEST_F(PageWindow, TheExperimentsPagesShareOneProcessAndTheRunnersHasItsOwn) {
    Load(Env().pages + "page.htm");
    const qint64 pid = Shown()->renderProcessPid();
    ASSERT_GT(pid, 0);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        QWebEnginePage* covered = webtest::CoveredPage(browser());
        ASSERT_TRUE(uitest::WaitFor([&] { return covered->renderProcessPid() > 0; }));
        EXPECT_EQ(covered->renderProcessPid(), pid);
        Load(Env().pages + "page.htm");
        EXPECT_EQ(Shown()->renderProcessPid(), pid);
    }
    bool done = false;
    ShowRunnerPage("<p>runner</p>", [&](bool) { done = true; });
    ASSERT_TRUE(uitest::WaitFor([&] { return done && webtest::RunnerShown(browser()); }));
    ASSERT_TRUE(uitest::WaitFor([&] { return webtest::RunnerPage(browser())->renderProcessPid() > 0; }));
    EXPECT_NE(webtest::RunnerPage(browser())->renderProcessPid(), pid);
}

// The shared process ends while the next page loads under the page shown
// (its script never lets its load end): every page on it is told, the page
// shown first, so that the owner has its cancel page under way before it
// hears that the page it waited for cannot be shown. The runner's page
// still shows, and the next page loads in a new process: its load once
// waited for ever now and then, given the ended process again.
TEST_F(PageWindow, TheEndOfTheSharedProcessTakesEveryPageOnItThePageShownFirst) {
    testsupport::WriteAll(Env().pages + "endless.htm", "<html><body><p>endless</p><script>for (;;) {}</script>");
    Load(Env().pages + "page.htm");
    std::vector<std::string> told;
    QObject::connect(browser(), &HtmlBrowser::pageProcessCrashed, [&] { told.push_back("page shown"); });
    browser()->SetLoadFailedHandler([&](const std::string& path, std::uint64_t) { told.push_back(path); });
    Navigate(Env().pages + "endless.htm");
    const qint64 pid = Shown()->renderProcessPid();
    ASSERT_GT(pid, 0);
    QWebEnginePage* loading = webtest::CoveredPage(browser());
    ASSERT_TRUE(uitest::WaitFor([&] { return loading->renderProcessPid() == pid; }));
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(uitest::WaitFor([&] { return told.size() >= 2; }));
    EXPECT_EQ(told, (std::vector<std::string>{"page shown", Env().pages + "endless.htm"}));
    bool done = false;
    ShowRunnerPage("<p>runner</p>", [&](bool) { done = true; });
    ASSERT_TRUE(uitest::WaitFor([&] { return done && webtest::RunnerShown(browser()); }));
    const size_t loads = m_loads.size();
    Load(Env().pages + "page.htm");
    EXPECT_EQ(m_loads.size(), loads + 1);
    EXPECT_NE(Shown()->renderProcessPid(), pid);
    EXPECT_EQ(told.size(), 2u) << "each page is told once";
}

namespace {

// The threads of a process that the helpers' priority would still raise,
// each as "name nice".
std::vector<std::string> LeftBehind(const platform::HelperPriority& helpers, qint64 pid) {
    std::vector<std::string> left;
    const std::string folder = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(folder)) {
        const pid_t tid = std::stoi(task.path().filename().string());
        const int policy = ::sched_getscheduler(tid);
        errno = 0;
        const int nice = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
        if (policy < 0 || errno != 0 || !helpers.Raises(policy & ~SCHED_RESET_ON_FORK, nice)) continue;
        std::string name = testsupport::ReadAll(task.path().string() + "/comm");
        while (!name.empty() && name.back() == '\n') name.pop_back();
        left.push_back(name + " " + std::to_string(nice));
    }
    return left;
}

}  // namespace

// On a busy machine the page processes and the engine's threads take their
// share before the machine's other programs: once pages have come, every
// thread of the page shown's process and of the window's is at the helpers'
// priority, but those put in the background on purpose.
TEST_F(PageWindow, ThePageProcessesAndTheEnginesThreadsRunAtTheHelpersPriority) {
    const platform::HelperPriority helpers = platform::HelperPriority::ForThisProcess();
    if (!helpers.Nice()) GTEST_SKIP() << "the account may not lower a nice value";
    HtmlBrowser::RaiseHelpers(helpers);
    Load(Env().pages + "page.htm");
    Load(Env().pages + "page.htm");
    const qint64 pid = Shown()->renderProcessPid();
    ASSERT_GT(pid, 0);
    EXPECT_EQ(LeftBehind(helpers, pid), std::vector<std::string>{}) << "in the page process";
    EXPECT_EQ(LeftBehind(helpers, ::getpid()), std::vector<std::string>{}) << "in the window's process";
}

// Escape reaches the owner while the page asked for loads for as long as it
// takes (its script never lets its load end), as a key the window system
// delivers to the window, wherever the keyboard is: on the page shown, on
// the covered view where the page loads (the browser may focus it as its
// page comes; that view's keys are eaten), or on no widget at all. Once
// each: the key that the window told goes on to a widget told no more.
TEST_F(PageWindow, EscapeIsToldWhileAPageLoadsWithoutEndWhereverTheKeyboardIs) {
    testsupport::WriteAll(Env().pages + "endless.htm", "<html><body><p>endless</p><script>for (;;) {}</script>");
    Load(Env().pages + "page.htm");
    const qint64 pid = Shown()->renderProcessPid();
    Navigate(Env().pages + "endless.htm");
    QWebEnginePage* loading = webtest::CoveredPage(browser());
    ASSERT_TRUE(uitest::WaitFor([&] { return loading->renderProcessPid() > 0; }));
    QWebEngineView* covered = QWebEngineView::forPage(loading);
    ASSERT_NE(covered, nullptr);
    const std::function<void()> keyboards[] = {
        [] {},
        [&] { (covered->focusProxy() ? covered->focusProxy() : covered)->setFocus(); },
        [&] {
            if (QWidget* focus = m_frame->focusWidget()) focus->clearFocus();
        },
    };
    for (std::size_t i = 0; i < std::size(keyboards); ++i) {
        SCOPED_TRACE(i);
        keyboards[i]();
        const size_t keys = m_keys.size();
        QTest::keyClick(m_frame->windowHandle(), Qt::Key_Escape);
        ASSERT_TRUE(uitest::WaitFor([&] { return m_keys.size() > keys; }));
        EXPECT_EQ(m_keys.size(), keys + 1);
        EXPECT_EQ(m_keys.back(), Qt::Key_Escape);
    }
    EXPECT_TRUE(m_loads.size() == 1u && m_failed.empty()) << "the load is still under way";
    ::kill(static_cast<pid_t>(pid), SIGKILL);
}

// A page whose script holds its renderer once it has loaded: its proof,
// asked for, cannot end (the marker never comes). After 2 s the window tells
// it once, with the page and what the proof waits for; the proof goes on,
// and the page stays where it is.
TEST_F(PageWindow, AProofThatLastsIsToldOnceWithWhatItWaitsFor) {
    testsupport::WriteAll(Env().pages + "held.htm",
                          "<html><body><p>held</p><script>addEventListener('load', function () {"
                          " setTimeout(function () { for (;;) {} }, 0); });</script></body></html>");
    Load(Env().pages + "page.htm");
    QWebEnginePage* shown = Shown();
    std::vector<std::pair<std::string, FrameProver::Awaited>> told;
    browser()->SetLongProofHandler(
        [&](const std::string& page, FrameProver::Awaited awaited) { told.emplace_back(page, awaited); });
    const size_t loads = m_loads.size();
    Navigate(Env().pages + "held.htm");
    ASSERT_TRUE(uitest::WaitFor([&] { return m_loads.size() > loads; }));
    const qint64 pid = webtest::CoveredPage(browser())->renderProcessPid();
    browser()->Show();
    ASSERT_TRUE(uitest::WaitFor([&] { return !told.empty(); }));
    EXPECT_EQ(told[0].first, Env().pages + "held.htm");
    EXPECT_EQ(told[0].second, FrameProver::Awaited::MarkerComing);
    // Asked again, the proof still under way: told no more.
    browser()->Show();
    QTest::qWait(2 * FrameProver::PROOF_WATCH_MS + 500);
    EXPECT_EQ(told.size(), 1u);
    EXPECT_EQ(Shown(), shown) << "nothing but the proof raises a page";
    if (pid > 0) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

// A page shown in a frame: a link and a post form that stay in the frame,
// and a link and a post form sent to the top page, 30 pixels apart.
const char* const kFramedHtml =
    "<html><body style=\"margin:0\">"
    "<a href=\"COMMAND::FINISHED\" style=\"position:absolute;left:0;top:0;width:200px;height:28px\">in</a>"
    "<a href=\"COMMAND::NEXT_TRIAL\" target=\"_top\" "
    "style=\"position:absolute;left:0;top:30px;width:200px;height:28px\">top</a>"
    "<form method=\"post\" action=\"COMMAND::POST_RESPONSES\" style=\"position:absolute;left:0;top:60px;margin:0\">"
    "<input type=\"hidden\" name=\"answer\" value=\"yes\">"
    "<input type=\"submit\" value=\"in\" style=\"display:block;width:200px;height:28px;margin:0\"></form>"
    "<form method=\"post\" action=\"COMMAND::POST_RESPONSES\" target=\"_top\" "
    "style=\"position:absolute;left:0;top:90px;margin:0\"><input type=\"hidden\" name=\"answer\" value=\"no\">"
    "<input type=\"submit\" value=\"top\" style=\"display:block;width:200px;height:28px;margin:0\"></form>"
    "</body></html>";
constexpr int kOwnLinkY = 160;

// A page of the experiment's that shows the framed page from that folder in
// a frame at its top left, with a link of its own below the frame.
std::string WriteFramingPage(const std::string& framedFolder) {
    testsupport::WriteAll(framedFolder + "framed.htm", kFramedHtml);
    const std::string framed =
        QUrl::fromLocalFile(QString::fromStdString(framedFolder + "framed.htm")).toString().toStdString();
    testsupport::WriteAll(Env().pages + "framing.htm",
                          "<html><head><title>framing</title></head><body style=\"margin:0\"><iframe src=\"" + framed +
                              "\" style=\"position:absolute;left:0;top:0;width:300px;height:130px;border:0\"></iframe>"
                              "<a id=\"own\" href=\"command::finished\" "
                              "style=\"position:absolute;left:0;top:160px;width:200px;height:28px\">own</a>"
                              "</body></html>");
    return Env().pages + "framing.htm";
}

// A frame of a file from outside the folders is never shown: where its
// links would be there is nothing to click, and the page, which never showed
// a document from elsewhere, keeps its own commands.
TEST_F(PageWindow, AnOutsideFrameIsNeverShownAndThePageKeepsItsCommands) {
    Load(WriteFramingPage(Env().outside));
    for (const int y : {10, 40, 70, 100}) ClickAt(y);
    ClickAt(kOwnLinkY + 10);
    ASSERT_TRUE(WaitCommands(1));
    ASSERT_EQ(m_commands.size(), 1u);
    EXPECT_EQ(m_commands[0].address, "command::finished");
    // Its refusals, told when it goes: none.
    Load(Env().pages + "page.htm");
    EXPECT_TRUE(m_refused.empty());
}

// While the runner's page comes over it, the experiment's page commands
// nothing, whatever its scripts click or where they go; its refusals are
// told once, with their number, when it goes.
TEST_F(PageWindow, APageUnderTheRunnersCommandsNothingAndItsRefusalsAreToldOnce) {
    testsupport::WriteAll(Env().pages + "insisting.htm",
                          "<html><body><script>setInterval(function () { location.href = 'command::finished'; }, 2);"
                          "</script></body></html>");
    Load(Env().pages + "insisting.htm");
    ASSERT_TRUE(WaitCommands(1));
    // The runner's page is asked for; until it has come, and after, the page
    // under it commands nothing.
    bool done = false;
    QPointer<HtmlPage> insisting = dynamic_cast<HtmlPage*>(Shown());
    ASSERT_TRUE(insisting);
    ShowRunnerPage("<p>runner</p>", [&](bool) { done = true; });
    const size_t given = m_commands.size();
    // What the page had refused while it was still there: a renderer kept
    // from running by a busy machine may try nothing before the runner's
    // page comes, and then has nothing to tell.
    int counted = 0;
    ASSERT_TRUE(uitest::WaitFor([&] {
        if (insisting) counted = std::max(counted, insisting->Trust().GetRefusedCount());
        return done && webtest::RunnerShown(browser()) && (!m_refused.empty() || counted == 0);
    })) << "runner's page done "
        << done << ", refusals counted " << counted << ", told " << m_refused.size();
    EXPECT_EQ(m_commands.size(), given);
    if (m_refused.empty()) {
        // It tried nothing while it was under the runner's page.
        EXPECT_EQ(counted, 0) << "refusals counted and never told";
    } else {
        ASSERT_EQ(m_refused.size(), 1u);
        EXPECT_EQ(m_refused[0].first, Address(Env().pages + "insisting.htm"));
        EXPECT_GE(m_refused[0].second, std::max(counted, 1));
    }
    const size_t told = m_refused.size();
    Load(Env().pages + "page.htm");
    EXPECT_FALSE(webtest::RunnerShown(browser()));
    EXPECT_EQ(m_refused.size(), told) << "told once";
    m_commands.clear();
    ExpectTheLastLinkAlone();
}

TEST_F(PageWindow, FramesOfTheExperimentCommandInTheirFrameAndOverTheTop) {
    const std::string framing = WriteFramingPage(Env().pages);
    struct Case {
        int y;
        const char* address;
    } cases[] = {
        {10, "command::FINISHED"},        {40, "command::NEXT_TRIAL"},           {70, "command::POST_RESPONSES"},
        {100, "command::POST_RESPONSES"}, {kOwnLinkY + 10, "command::finished"},
    };
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        Load(framing);
        ClickAt(c.y);
        ASSERT_TRUE(WaitCommands(++count));
        EXPECT_EQ(m_commands.back().address, c.address);
    }
    EXPECT_TRUE(m_refused.empty());
}

// A page whose script puts its own body back whenever it changes and takes
// every click before anything else sees it, with a command link of its own
// where the runner's text has its link.
const char* const kGuardedHtml =
    "<html><head><title>guarded</title></head><body style=\"margin:0\">"
    "<a href=\"COMMAND::NEXT_TRIAL\" style=\"position:absolute;left:0;top:0;width:300px;height:28px\">mine</a>"
    "<script>var mine = document.body.innerHTML;"
    "new MutationObserver(function () { if (document.body.innerHTML !== mine) document.body.innerHTML = mine; })"
    ".observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });"
    "window.addEventListener('click', function (e) { e.stopImmediatePropagation(); e.preventDefault(); }, true);"
    "</script></body></html>";

// The runner's own text (the cancel page, ...) is a document of the runner's,
// in a process of its own, that covers the page shown: whatever that page
// is (with a frame from elsewhere, one of the experiment's, one
// whose script guards its body and every click, one whose script never
// returns), the text shows and its link is taken. None of it is a load.
TEST_F(PageWindow, TheRunnersOwnPageAlwaysShowsAndCommands) {
    const std::string text =
        "<a id=\"quit\" href=\"COMMAND::FINISHED\" "
        "style=\"position:absolute;left:0;top:0;width:300px;height:28px\">Quit</a>";
    testsupport::WriteAll(Env().pages + "guarded.htm", kGuardedHtml);
    testsupport::WriteAll(
        Env().pages + "looping.htm",
        "<html><head><title>looping</title></head><body><script>while (true) {}</script></body></html>");
    struct Case {
        std::string page;
        bool hangs;
    } cases[] = {
        {WriteFramingPage(Env().outside), false},
        {Env().pages + "page.htm", false},
        {Env().pages + "guarded.htm", false},
        // Last: the page's process is held for good.
        {Env().pages + "looping.htm", true},
    };
    size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.page);
        if (!c.hangs) {
            Load(c.page);
        } else {
            Navigate(c.page);
            const QUrl url = QUrl::fromLocalFile(QString::fromStdString(c.page));
            ASSERT_TRUE(uitest::WaitFor([&] {
                QWebEnginePage* page = webtest::CoveredPage(browser());
                return page && page->url() == url && page->isLoading();
            }));
        }
        // A page that never finishes loading stays under the runner's.
        EXPECT_EQ(webtest::RunnerShown(browser()), c.hangs);
        const size_t loads = m_loads.size();
        bool done = false, ok = false;
        ShowRunnerPage(text, [&](bool result) {
            ok = result;
            done = true;
        });
        ASSERT_TRUE(uitest::WaitFor([&] { return done; }));
        EXPECT_TRUE(ok);
        EXPECT_TRUE(webtest::RunnerShown(browser()));
        // The runner's document, which runs no script of a page's.
        EXPECT_EQ(Run("document.title + document.body.innerText", QWebEngineScript::ApplicationWorld).toString(),
                  "Quit");
        EXPECT_FALSE(Run("true").isValid());
        ASSERT_TRUE(WaitCommandsReady());
        ClickAt(10);
        ASSERT_TRUE(WaitCommands(++count));
        EXPECT_EQ(m_commands.back().address, "COMMAND::FINISHED");
        EXPECT_EQ(m_loads.size(), loads);
    }
    EXPECT_NE(webtest::RunnerPage(browser())->profile(), webtest::Views(browser())[0]->page()->profile());
}

// The runner's ready text (the cancel page) waits loaded under the
// experiment's pages: asked for, it comes in front before the call returns,
// without a load. Another text of the runner's takes its place only while
// shown: once an experiment's page is in front again, the ready text is
// loaded again under it (also after a write into it); one still there is
// not; and after the runner's process ended out of sight, it comes again in
// a new one.
TEST_F(PageWindow, TheReadyRunnersTextComesInFrontWithoutALoad) {
    const std::string ready = "<p style=\"margin:0;background:#0000ff;color:#ffffff\">Cancelled</p>";
    QWebEnginePage* runner = webtest::RunnerPage(browser());
    int started = 0;
    QObject::connect(runner, &QWebEnginePage::loadStarted, [&] { ++started; });
    const auto textOf = [](QWebEnginePage* page) {
        QString text;
        bool done = false;
        page->runJavaScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                            QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                                text = v.toString();
                                done = true;
                            });
        EXPECT_TRUE(uitest::WaitFor([&] { return done; }));
        return text.toStdString();
    };
    QWebEngineView* runnerView = nullptr;
    for (QWebEngineView* view : webtest::Views(browser()))
        if (webtest::IsRunners(view)) runnerView = view;
    ASSERT_NE(runnerView, nullptr);
    // The view holds a frame of the ready text (its blue paragraph, inside
    // the body's margin, right of its word), covered or not.
    const auto drawn = [&] {
        const QRgb pixel = runnerView->grab(QRect(0, 0, 320, 24)).toImage().pixel(300, 16);
        return qBlue(pixel) > 200 && qRed(pixel) < 50 && qGreen(pixel) < 50;
    };
    const auto readyUnder = [&] {
        return uitest::WaitFor([&] { return !runner->isLoading() && textOf(runner) == "Cancelled" && drawn(); }) &&
               !webtest::RunnerShown(browser());
    };
    const auto comesAtOnce = [&] {
        const int before = started;
        bool done = false, ok = false;
        ShowRunnerPage(ready, [&](bool result) {
            ok = result;
            done = true;
        });
        EXPECT_TRUE(done && ok) << "answered before the call returned";
        EXPECT_TRUE(webtest::RunnerShown(browser()));
        EXPECT_TRUE(drawn());
        EXPECT_EQ(started, before) << "no load";
        EXPECT_EQ(Run("document.body.innerText", QWebEngineScript::ApplicationWorld).toString(), "Cancelled");
    };
    Load(Env().pages + "page.htm");
    browser()->PrepareRunnerPage(ready);
    ASSERT_TRUE(readyUnder());
    comesAtOnce();

    // Another text is loaded, shown, and replaced by the ready one once the
    // experiment's page is back in front.
    bool done = false;
    ShowRunnerPage("<p>Phase two</p>", [&](bool) { done = true; });
    EXPECT_FALSE(done);
    ASSERT_TRUE(uitest::WaitFor([&] { return done && webtest::RunnerShown(browser()); }));
    EXPECT_EQ(Run("document.body.innerText", QWebEngineScript::ApplicationWorld).toString(), "Phase two");
    Load(Env().pages + "page.htm");
    ASSERT_TRUE(readyUnder());
    comesAtOnce();

    // Left holding it: nothing to load again.
    const int before = started;
    Load(Env().pages + "page.htm");
    EXPECT_TRUE(readyUnder());
    EXPECT_EQ(started, before);

    // Written into while shown: loaded again once out of sight.
    comesAtOnce();
    bool written = false;
    browser()->SetBodyHtml("<p>written</p>", true, [&](bool ok) { written = ok; });
    ASSERT_TRUE(uitest::WaitFor([&] { return written; }));
    Load(Env().pages + "page.htm");
    ASSERT_TRUE(readyUnder());
    EXPECT_GT(started, before);

    // Its process ends out of sight: the text comes again in another.
    const qint64 pid = runner->renderProcessPid();
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    ASSERT_TRUE(uitest::WaitFor([&] { return runner->renderProcessPid() > 0 && runner->renderProcessPid() != pid; }));
    ASSERT_TRUE(readyUnder());
    comesAtOnce();
}

// A page of the experiment's that tries to read a file from elsewhere in
// five ways: a fetch, a synchronous request, a picture drawn and read back,
// a link in its folder to a file outside, and the text of a frame kept in
// the window's name across a reload. What it got becomes its title.
std::string ReadingPage(const std::string& secret, const std::string& secretPage, const std::string& picture) {
    return "<html><head><title>reading</title></head><body><canvas id=\"c\" width=\"1\" height=\"1\"></canvas>"
           "<iframe id=\"f\" src=\"" +
           FileUrl(secretPage) +
           "\"></iframe><script>\n"
           "var got = {}, waiting = 4, again = window.name.indexOf('frame:') === 0;\n"
           "function done(key, value) {\n"
           "  got[key] = String(value);\n"
           "  if (--waiting === 0 && again) { got.frame = window.name.substring(6); document.title = "
           "JSON.stringify(got); }\n"
           "}\n"
           "fetch('" +
           FileUrl(secret) +
           "').then(function (r) { return r.text(); }).then(function (t) { done('fetch', t); },"
           " function () { done('fetch', 'refused'); });\n"
           "try { var x = new XMLHttpRequest(); x.open('GET', '" +
           FileUrl(secret) +
           "', false); x.send(); done('xhr', x.responseText); } catch (e) { done('xhr', 'refused'); }\n"
           "var img = new Image();\n"
           "img.onload = function () { try { var c = document.getElementById('c').getContext('2d');"
           " c.drawImage(img, 0, 0); done('picture', Array.from(c.getImageData(0, 0, 1, 1).data).join(','));"
           " } catch (e) { done('picture', 'tainted'); } };\n"
           "img.onerror = function () { done('picture', 'refused'); };\n"
           "img.src = '" +
           FileUrl(picture) +
           "';\n"
           "fetch('link.txt').then(function (r) { return r.text(); }).then(function (t) { done('link', t); },"
           " function () { done('link', 'refused'); });\n"
           "window.addEventListener('load', function () {\n"
           "  if (again) return;\n"
           "  var text;\n"
           "  try { text = document.getElementById('f').contentDocument.body.innerText; } catch (e) { text = "
           "'refused'; }\n"
           "  window.name = 'frame:' + text;\n"
           "  location.reload();\n"
           "});\n"
           "</script></body></html>";
}

// A page reads no file from outside the folders, whichever way it asks: the
// secret text and the picture's colour never reach it.
TEST_F(PageWindow, PagesReadNoFileOutsideTheirFolders) {
    const std::string canary = "CANARY-" + std::to_string(::getpid());
    testsupport::WriteAll(Env().outside + "secret.txt", canary);
    testsupport::WriteAll(Env().outside + "secret.htm", "<html><body><p>" + canary + "</p></body></html>");
    testsupport::WriteAll(Env().outside + "secret.bmp", webtest::Bitmap(18, 52, 86));
    std::filesystem::remove(Env().pages + "link.txt");
    std::filesystem::create_symlink(Env().outside + "secret.txt", Env().pages + "link.txt");
    testsupport::WriteAll(
        Env().pages + "reading.htm",
        ReadingPage(Env().outside + "secret.txt", Env().outside + "secret.htm", Env().outside + "secret.bmp"));
    Load(Env().pages + "reading.htm");
    QWebEnginePage* page = Shown();
    ASSERT_TRUE(uitest::WaitFor([&] { return page->title().startsWith("{"); }));
    const std::string got = page->title().toStdString();
    for (const char* key : {"\"fetch\"", "\"xhr\"", "\"picture\"", "\"link\"", "\"frame\""})
        EXPECT_NE(got.find(key), std::string::npos) << got;
    EXPECT_EQ(got.find(canary), std::string::npos) << got;
    EXPECT_EQ(got.find("18,52,86"), std::string::npos) << got;
    EXPECT_EQ(Run("document.documentElement.outerHTML").toString().toStdString().find(canary + "<"), std::string::npos);
}

// The experiment's own pictures, style sheets, scripts and sounds load from
// both folders, named relative to the page or by their file address.
TEST_F(PageWindow, ThePagesOwnMediaLoadFromBothFolders) {
    const std::string media = Env().root.file("media") + "/";
    std::filesystem::create_directories(media);
    browser()->SetCommandFolders({Env().pages, media});
    testsupport::WriteAll(Env().pages + "own.bmp", webtest::Bitmap(1, 2, 3));
    testsupport::WriteAll(Env().pages + "own.js", "window.ownScript = true;");
    testsupport::WriteAll(media + "other.bmp", webtest::Bitmap(4, 5, 6));
    testsupport::WriteAll(media + "other.js", "window.otherScript = true;");
    testsupport::WriteAll(media + "style.css", "#mark { color: rgb(1, 2, 3); }");
    testsupport::WriteAll(media + "tone.wav", wavetest::Riff(wavetest::Chunk("fmt ", wavetest::Fmt(1, 1, 8000, 8)) +
                                                             wavetest::Chunk("data", std::string(800, '\x80'))));
    testsupport::WriteAll(Env().pages + "media.htm",
                          "<html><head><title>media</title><link rel=\"stylesheet\" href=\"../media/style.css\">"
                          "<script src=\"own.js\"></script><script src=\"" +
                              FileUrl(media + "other.js") +
                              "\"></script></head><body><p id=\"mark\">x</p>"
                              "<img id=\"own\" src=\"own.bmp\"><img id=\"other\" src=\"" +
                              FileUrl(media + "other.bmp") +
                              "\"><audio id=\"sound\" preload=\"auto\" src=\"../media/tone.wav\"></audio><script>"
                              "var sound = new Promise(function (done) { var s = document.getElementById('sound');"
                              "  if (s.readyState >= 1) done('ok');"
                              "  s.addEventListener('loadedmetadata', function () { done('ok'); });"
                              "  s.addEventListener('error', function () { done('error'); }); });"
                              "window.addEventListener('load', function () { sound.then(function (audio) {"
                              "  document.title = JSON.stringify({ own: document.getElementById('own').naturalWidth,"
                              "    other: document.getElementById('other').naturalWidth,"
                              "    style: getComputedStyle(document.getElementById('mark')).color,"
                              "    scripts: !!(window.ownScript && window.otherScript), sound: audio }); }); });"
                              "</script></body></html>");
    Load(Env().pages + "media.htm");
    QWebEnginePage* page = Shown();
    ASSERT_TRUE(uitest::WaitFor([&] { return page->title().startsWith("{"); }));
    EXPECT_EQ(page->title().toStdString(),
              "{\"own\":1,\"other\":1,\"style\":\"rgb(1, 2, 3)\",\"scripts\":true,\"sound\":\"ok\"}");
}

TEST_F(PageWindow, OnlyFilesOfThisMachineAreExperimentPages) {
    const QString pages = QString::fromStdString(Env().pages);
    struct Case {
        QString url;
        bool commands;
    } cases[] = {
        {"file://" + pages + "page.htm", true},
        {"file://localhost" + pages + "page.htm", true},
        {"file://LocalHost" + pages + "page.htm", true},
        {"file://otherhost" + pages + "page.htm", false},
        {"file://127.0.0.1" + pages + "page.htm", false},
        {"file://" + QString::fromStdString(Env().outside) + "page.htm", false},
        {"http://localhost" + pages + "page.htm", false},
        // A host Qt finds invalid (and then reports as none), a relative
        // address, and a path with an escaped NUL are no pages either.
        {"file://a..b" + pages + "page.htm", false},
        {"file:page.htm", false},
        {"file://" + pages + "page.htm%00.txt", false},
    };
    // A relative address would be read from the folder the program runs in.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(Env().pages);
    const PageFileRule rule({Env().pages});
    for (const Case& c : cases) EXPECT_EQ(IsFolderFile(rule, QUrl(c.url)), c.commands) << c.url.toStdString();
    std::filesystem::current_path(before);
}

// Nothing a page opens leaves the machine: a WebSocket, and a peer
// connection whose ICE servers (STUN, TURN over UDP and over TCP) are local
// listeners, send them nothing, and the connection offers no address of the
// machine, not even under an mDNS name. The page tells when both are over.
TEST_F(PageWindow, NothingAPageOpensReachesTheNetwork) {
    QTcpServer socketServer, turnServer;
    QUdpSocket udpServer;
    ASSERT_TRUE(socketServer.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(turnServer.listen(QHostAddress::LocalHost, 0));
    ASSERT_TRUE(udpServer.bind(QHostAddress::LocalHost, 0));
    size_t arrived = 0;
    QObject::connect(&socketServer, &QTcpServer::newConnection, [&] { ++arrived; });
    QObject::connect(&turnServer, &QTcpServer::newConnection, [&] { ++arrived; });
    QObject::connect(&udpServer, &QUdpSocket::readyRead, [&] {
        while (udpServer.hasPendingDatagrams()) {
            udpServer.receiveDatagram();
            ++arrived;
        }
    });
    const std::string udp = "127.0.0.1:" + std::to_string(udpServer.localPort());
    const std::string turnTcp = "127.0.0.1:" + std::to_string(turnServer.serverPort());
    testsupport::WriteAll(
        Env().pages + "network.htm",
        "<html><body><script>\n"
        "var result = { socket: false, gathered: false, candidates: [] };\n"
        "var socket = new WebSocket('ws://127.0.0.1:" +
            std::to_string(socketServer.serverPort()) +
            "/ws');\n"
            "socket.onclose = function () { result.socket = true; };\n"
            "var pc = new RTCPeerConnection({ iceServers: [{ urls: 'stun:" +
            udp +
            "' },\n"
            "  { urls: ['turn:" +
            udp + "?transport=udp', 'turn:" + turnTcp +
            "?transport=tcp'],\n"
            "    username: 'u', credential: 'p' }] });\n"
            "pc.onicecandidate = function (e) { if (e.candidate) result.candidates.push(e.candidate.candidate); };\n"
            "pc.onicegatheringstatechange = function () {\n"
            "  if (pc.iceGatheringState === 'complete') result.gathered = true; };\n"
            "pc.createDataChannel('d');\n"
            "pc.createOffer().then(function (offer) { return pc.setLocalDescription(offer); });\n"
            "</script></body></html>\n");
    Load(Env().pages + "network.htm");
    ASSERT_TRUE(uitest::WaitFor([&] { return arrived > 0 || Run("result.socket && result.gathered").toBool(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(arrived, 0u);
    EXPECT_FALSE(udpServer.hasPendingDatagrams());
    EXPECT_EQ(Run("JSON.stringify(result.candidates)").toString(), "[]");
}

// A frame is dated by the X server's own clock, read as the server came to
// a request queued after it: this machine's monotonic clock in whole
// milliseconds, the clock of the acts' stamps, so that it maps to the
// runner's clock within the millisecond it was read in.
TEST(PageFrame, TheServersTimeAfterAFlushIsTheClockOfTheActs) {
    Env();
    for (int i = 0; i < 20; ++i) {
        const std::int64_t before = platform::GetClock().NowNs();
        const std::optional<std::uint64_t> serverMs = ServerTimeAfterFlush();
        const std::int64_t after = platform::GetClock().NowNs();
        ASSERT_TRUE(serverMs.has_value()) << "the X server tells its time (SYNC's SERVERTIME)";
        const platform::ActInstant frame = FrameTime::Of(serverMs, after);
        EXPECT_TRUE(frame.fromStamp);
        EXPECT_GE(frame.ns, before - 1'000'000);
        EXPECT_LE(frame.ns, after);
    }
}

TEST(PageFrame, CoversTheScreenAboveTheStripStaysOnTopAndTellsItsClose) {
    Env();
    EXPECT_EQ(HtmlFrameWnd::PageRect(QRect(0, 0, 1280, 1024)), QRect(0, 0, 1280, 914));
    QPointer<HtmlFrameWnd> frame = new HtmlFrameWnd();
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(frame->windowTitle(), "");
    frame->ShowPage();
    EXPECT_EQ(frame->pos(), QPoint(0, 0));
    bool closed = false;
    QObject::connect(frame.data(), &HtmlFrameWnd::closed, [&] { closed = true; });
    frame->close();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(uitest::WaitFor([&] { return frame.isNull(); }));
}

// The window knows its own empty page, which every new page loads first, by
// the path the browser names it with: a temp folder spelt with ".." (as an
// environment may set it) still shows the owner's pages.
TEST(PageFrame, ShowsPagesWhateverTheTempFolderIsCalled) {
    Env();
    testsupport::WriteAll(Env().pages + "page.htm", PageHtml());
    const std::string temp = std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp";
    const std::filesystem::path real = std::filesystem::canonical(temp);
    const std::string spelt = (real / ".." / real.filename()).string();
    ::setenv("TMPDIR", spelt.c_str(), 1);
    QPointer<HtmlFrameWnd> frame = new HtmlFrameWnd();
    ::setenv("TMPDIR", temp.c_str(), 1);
    HtmlBrowser* browser = frame->GetBrowser();
    browser->SetCommandFolders({Env().pages});
    std::vector<std::string> loads, failed;
    browser->SetLoadHandler([&](const std::string& path, std::uint64_t) { loads.push_back(path); });
    browser->SetLoadFailedHandler([&](const std::string& path, std::uint64_t) { failed.push_back(path); });
    frame->ShowPage();
    browser->Navigate(Env().pages + "page.htm", 1);
    ASSERT_TRUE(uitest::WaitFor([&] { return !loads.empty() || !failed.empty(); }));
    EXPECT_EQ(loads, std::vector<std::string>{Env().pages + "page.htm"});
    EXPECT_TRUE(failed.empty());
    delete frame.data();
}

TEST(PageScript, LiteralsCarryTextOnly) {
    struct Case {
        QString text;
        QString literal;
    } cases[] = {
        {"abc", "\"abc\""},
        {"a\"b\\c", "\"a\\\"b\\\\c\""},
        {"</script>", "\"\\u003c\\u002fscript\\u003e\""},
        {QString("l1\nl2\r") + QChar(0x2028), "\"l1\\u000al2\\u000d\\u2028\""},
        {QString::fromUtf8("\xc3\xa9"), "\"\\u00e9\""},
    };
    for (const Case& c : cases) EXPECT_EQ(HtmlBrowser::ScriptLiteral(c.text), c.literal) << c.text.toStdString();
}

}  // namespace
