// The page window as the engine sees it, called from a thread of its own
// while the test's thread is the GUI thread: calls reach the real window in
// order, what the window reports arrives in the engine's queue, a closed
// window answers at once, a body call waits for a busy page as long as it
// takes and ends at once on the run's stop or the window's closing, and a
// GUI thread that never makes the window fails its making after its bound,
// with a log line.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtTest/qtestspontaneevent.h>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "Clock.h"
#include "HtmlBrowser.h"
#include "HtmlFrameWnd.h"
#include "Events.h"
#include "HtmlPageProxy.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "MorvathEventQueue.h"
#include "PackageConfig.h"
#include "SExpeApp.h"
#include "TestSupport.h"
#include "WebEngineTestEnv.h"

namespace {

struct Environment {
    testsupport::TempDir root;
    std::string pages;
    std::unique_ptr<LogExperiment> log;
    LibResourceString strings;
};

Environment& Env() {
    static Environment* env = [] {
        auto* e = new Environment();
        testsupport::RemoveAtExit(e->root.path());
        std::filesystem::create_directories(e->root.path() / "pages");
        std::filesystem::create_directories(e->root.path() / "log");
        ::setenv("XDG_CONFIG_HOME", e->root.file("config").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", e->root.file("machine.ini").c_str(), 1);
        e->strings.Init(SExpeApp::STRING_SECTIONS, PackageConfig().GetLanguageFilePath().c_str());
        e->pages = e->root.file("pages");
        LogExperiment::SetFolderOverride(e->root.file("log"));
        e->log = std::make_unique<LogExperiment>();
        e->log->Create("MorvathExperiment.log", true);
        webtest::EnsureApplication();
        return e;
    }();
    return *env;
}

using webtest::WaitFor;

// Runs a call on a thread of its own (the engine's) while the GUI thread
// keeps serving.
template <class F>
auto OnWorker(F call) {
    auto future = std::async(std::launch::async, std::move(call));
    EXPECT_TRUE(WaitFor([&] { return future.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return future.get();
}

// Ends a renderer a test left looping, unless its process has already
// gone and its number may be another's.
void KillRenderer(qint64 pid) {
    if (pid <= 0) return;
    const std::string command = testsupport::ReadAll("/proc/" + std::to_string(pid) + "/cmdline");
    if (command.find("QtWebEngineProcess") != std::string::npos) ::kill(static_cast<pid_t>(pid), SIGKILL);
}

HtmlFrameWnd* Frame() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* frame = qobject_cast<HtmlFrameWnd*>(w); frame && frame->isVisible()) return frame;
    return nullptr;
}

class PageProxy : public ::testing::Test {
protected:
    void SetUp() override {
        Env();
        testsupport::WriteAll(Env().pages + "/p.htm",
                              "<html><body><p id=\"t\">page</p>"
                              "<a id=\"a\" href=\"command::show_template%3Cpage2.htm%3E\" "
                              "style=\"display:block;width:200px;height:30px\">go</a></body></html>");
        m_proxy = OnWorker([this] { return HtmlPageProxy::Create(m_events, {Env().pages}, &m_stop); });
        ASSERT_NE(m_proxy, nullptr);
        ASSERT_NE(Frame(), nullptr);
    }
    void TearDown() override {
        OnWorker([this] {
            m_proxy.reset();
            return 0;
        });
        EXPECT_TRUE(WaitFor([] { return Frame() == nullptr; }));
    }
    std::optional<MorvathEvent> NextEvent() {
        std::optional<MorvathEvent> event;
        WaitFor([&] { return (event = m_events.TryTake()).has_value(); });
        return event;
    }
    // The engine's navigation to a page of the pages folder, until the
    // window reports it loaded.
    void LoadPage(const std::string& file = "p.htm") {
        const std::string path = Env().pages + "/" + file;
        OnWorker([this, &path] {
            m_proxy->Navigate(path, ++m_page);
            return 0;
        });
        std::optional<MorvathEvent> loaded = NextEvent();
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->kind, MorvathEventKind::PageLoaded);
        EXPECT_EQ(loaded->text, path);
        // Loaded under the page shown: the engine's Show brings it in front.
        OnWorker([this] {
            m_proxy->Show();
            return 0;
        });
        HtmlBrowser* browser = Frame()->GetBrowser();
        const QUrl url = QUrl::fromLocalFile(QString::fromStdString(path));
        ASSERT_TRUE(WaitFor([&] { return webtest::ShownPage(browser)->url() == url; }));
    }

    // Until the runner's script in the page shown takes the subject's acts.
    static bool CommandsReady(HtmlBrowser* browser) {
        return WaitFor([&] {
            bool ready = false, done = false;
            webtest::ShownPage(browser)->runJavaScript("window.zandrelCommandsReady === true",
                                                       QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
                                                           ready = v.toBool();
                                                           done = true;
                                                       });
            WaitFor([&] { return done; });
            return ready;
        });
    }

    MorvathEventQueue m_events;
    // The run's stop event, as the engine hands it on.
    platform::ManualResetEvent m_stop;
    std::unique_ptr<HtmlPageProxy> m_proxy;
    // The engine's number of the page last asked for.
    std::uint64_t m_page = 0;
};

TEST_F(PageProxy, CallsReachTheWindowAndItsReportsTheQueue) {
    // No page yet: no body.
    EXPECT_FALSE(OnWorker([this] { return m_proxy->GetBody(); }).has_value());
    EXPECT_FALSE(OnWorker([this] { return m_proxy->ReplaceBody("<p>x</p>"); }));
    LoadPage();
    EXPECT_EQ(OnWorker([this] { return m_proxy->GetBody(); }).value_or(""),
              "<p id=\"t\">page</p><a id=\"a\" href=\"command::show_template%3Cpage2.htm%3E\" "
              "style=\"display:block;width:200px;height:30px\">go</a>");
    EXPECT_TRUE(OnWorker([this] { return m_proxy->AppendBody("<p>more</p>"); }));
    EXPECT_TRUE(OnWorker([this] { return m_proxy->ReplaceBody("<A HREF=\"COMMAND::NEXT_TRIAL\">Next</A>"); }));
    EXPECT_EQ(OnWorker([this] { return m_proxy->GetBody(); }).value_or(""), "<a href=\"COMMAND::NEXT_TRIAL\">Next</a>");

    // A click and a key: the command as the engine reads it, the key's code.
    HtmlBrowser* browser = Frame()->GetBrowser();
    QWidget* proxy = browser->focusProxy();
    ASSERT_NE(proxy, nullptr);
    ASSERT_TRUE(CommandsReady(browser));
    QTest::mouseClick(proxy, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    std::optional<MorvathEvent> command = NextEvent();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->kind, MorvathEventKind::PageCommand);
    EXPECT_EQ(command->text, "NEXT_TRIAL");
    QTest::keyClick(proxy, Qt::Key_Escape);
    std::optional<MorvathEvent> key = NextEvent();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->kind, MorvathEventKind::PageKey);
    EXPECT_EQ(key->key, PAGE_KEY_ESCAPE);
}

// The next trial's page is prepared under the page shown: whatever it does
// there (a timer that commands, a box, a sound) reaches neither the subject
// nor the engine before it is shown; the engine reads and writes its body,
// shows it, and its frame's stamp follows with the stamp's serial. A stamp
// asked for with no page to prove is answered unproven.
TEST_F(PageProxy, TheNextPageIsPreparedOutOfSightAndShownWhenProven) {
    EXPECT_TRUE(OnWorker([this] {
        m_proxy->StampNextFrame(3);
        return true;
    }));
    std::optional<MorvathEvent> none = NextEvent();
    ASSERT_TRUE(none);
    EXPECT_EQ(none->kind, MorvathEventKind::FrameUnproven);
    EXPECT_EQ(none->serial, 3u);
    LoadPage();
    testsupport::WriteAll(Env().pages + "/next.htm",
                          "<html><body style=\"margin:0\"><script>onload = function () { setTimeout(function () {"
                          " alert('behind'); location.href = 'command::next_trial'; }, 0); };</script>"
                          "<audio src=\"none.wav\" autoplay loop></audio>"
                          "<a href=\"command::finished\" style=\"display:block;width:200px;height:30px\">end</a>"
                          "</body></html>");
    EXPECT_FALSE(OnWorker([this] { return m_proxy->ShowPrepared(++m_page); })) << "none prepared yet";
    EXPECT_TRUE(OnWorker([this] { return m_proxy->Prepare(Env().pages + "/next.htm"); }));
    std::optional<MorvathEvent> prepared = NextEvent();
    ASSERT_TRUE(prepared);
    EXPECT_EQ(prepared->kind, MorvathEventKind::PagePrepared);
    EXPECT_EQ(prepared->text, Env().pages + "/next.htm");
    std::optional<std::string> body = OnWorker([this] { return m_proxy->GetPreparedBody(); });
    ASSERT_TRUE(body.has_value());
    EXPECT_NE(body->find("command::finished"), std::string::npos);
    EXPECT_TRUE(OnWorker([this, &body] {
        return m_proxy->ReplacePreparedBody("<p id=\"w\" style=\"margin:0;height:40px\">written ahead</p>" + *body);
    }));
    // The page's timer has run: nothing of it came out.
    WaitFor([] { return false; }, 300);
    EXPECT_FALSE(m_events.TryTake().has_value());
    EXPECT_EQ(Frame()->GetBrowser()->GetLastUrl(), Env().pages + "/p.htm");
    EXPECT_TRUE(OnWorker([this] {
        const bool shown = m_proxy->ShowPrepared(++m_page);
        m_proxy->StampNextFrame(7);
        return shown;
    }));
    // Its stamp, and the command it gave out of sight, now that it is in
    // front.
    bool stamped = false, commanded = false;
    for (int i = 0; i < 2; ++i) {
        std::optional<MorvathEvent> event = NextEvent();
        ASSERT_TRUE(event);
        if (event->kind == MorvathEventKind::FrameShown) {
            EXPECT_EQ(event->serial, 7u);
            EXPECT_GT(event->timeNs, 0);
            stamped = true;
        } else {
            EXPECT_EQ(event->kind, MorvathEventKind::PageCommand);
            EXPECT_EQ(event->text, "NEXT_TRIAL");
            EXPECT_EQ(event->serial, m_page) << "the number it was shown with";
            commanded = true;
        }
    }
    EXPECT_TRUE(stamped && commanded);
    EXPECT_NE(OnWorker([this] { return m_proxy->GetBody(); }).value_or("").find("written ahead"), std::string::npos);
    HtmlBrowser* browser = Frame()->GetBrowser();
    ASSERT_TRUE(CommandsReady(browser));
    QTest::mouseClick(browser->focusProxy(), Qt::LeftButton, Qt::NoModifier, QPoint(10, 65));
    std::optional<MorvathEvent> command = NextEvent();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->kind, MorvathEventKind::PageCommand);
    EXPECT_EQ(command->text, "FINISHED");
}

TEST_F(PageProxy, AClosedWindowAnswersAtOnceAndQuitEndsTheQueue) {
    LoadPage();
    Frame()->close();  // the subject's close box
    std::optional<MorvathEvent> quit = NextEvent();
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->kind, MorvathEventKind::Quit);
    EXPECT_TRUE(m_proxy->IsClosed());
    // Answered on the engine's thread without the GUI thread's help.
    EXPECT_FALSE(m_proxy->GetBody().has_value());
    EXPECT_FALSE(m_proxy->ReplaceBody("<p>x</p>"));
    m_proxy->Navigate(Env().pages + "/p.htm", ++m_page);
    m_proxy->Close();
    WaitFor([] { return false; }, 200);
    EXPECT_FALSE(m_events.TryTake().has_value());
}

// The subject's close box (a close the window system asks for) while an
// engine is there: the window stays, the engine is told when it was asked,
// and the experiment's body calls end at once, as after Escape, so that the
// engine gets to it; the runner's page still shows (the cancel page). The
// engine's own close then closes it.
TEST_F(PageProxy, TheCloseBoxIsToldToTheEngineAndTheWindowStays) {
    LoadPage();
    const std::int64_t before = platform::GetClock().NowNs();
    QCloseEvent request;
    QSpontaneKeyEvent::setSpontaneous(&request);
    QApplication::instance()->notify(Frame(), &request);
    EXPECT_FALSE(request.isAccepted());
    std::optional<MorvathEvent> asked = NextEvent();
    ASSERT_TRUE(asked);
    EXPECT_EQ(asked->kind, MorvathEventKind::CloseAsked);
    EXPECT_GE(asked->timeNs, before);
    EXPECT_LE(asked->timeNs, platform::GetClock().NowNs());
    ASSERT_NE(Frame(), nullptr);
    EXPECT_FALSE(m_proxy->IsClosed());
    EXPECT_TRUE(m_proxy->IsEnding());
    EXPECT_FALSE(OnWorker([this] { return m_proxy->GetBody(); }).has_value());
    EXPECT_TRUE(OnWorker([this] { return m_proxy->ShowRunnerPage("<p>cancelled</p>", ++m_page); }));
    OnWorker([this] {
        m_proxy->Close();
        return 0;
    });
    std::optional<MorvathEvent> quit = NextEvent();
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->kind, MorvathEventKind::Quit);
    EXPECT_TRUE(m_proxy->IsClosed());
    EXPECT_TRUE(WaitFor([] { return Frame() == nullptr; }));
}

// A page that loops on alert(): no box reaches the subject, the log tells
// it once, Escape reaches the engine and the close box ends the queue.
TEST_F(PageProxy, APageLoopingOnAlertHoldsNeitherEscapeNorTheCloseBox) {
    testsupport::WriteAll(Env().pages + "/loop.htm",
                          "<html><body style=\"margin:0\"><button onclick=\"for (;;) alert('x')\" "
                          "style=\"display:block;width:300px;height:60px\">loop</button></body></html>");
    LoadPage("loop.htm");
    HtmlBrowser* browser = Frame()->GetBrowser();
    QWidget* view = browser->focusProxy();
    ASSERT_NE(view, nullptr);
    const qint64 looping = webtest::ShownPage(browser)->renderProcessPid();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
    // A notice of what the window did, not an error line.
    const std::string refused = Env().strings.GetString("IDS_PAGE_DIALOG_ANSWERED");
    ASSERT_TRUE(WaitFor(
        [&] { return testsupport::ReadAll(Env().log->GetPath()).find("\t" + refused + " : ") != std::string::npos; }));
    EXPECT_EQ(testsupport::ReadAll(Env().log->GetPath()).find("!! " + refused), std::string::npos);
    QTest::keyClick(view, Qt::Key_Escape);
    std::optional<MorvathEvent> key = NextEvent();
    ASSERT_TRUE(key);
    EXPECT_EQ(key->kind, MorvathEventKind::PageKey);
    EXPECT_EQ(key->key, PAGE_KEY_ESCAPE);
    Frame()->close();  // the subject's close box
    std::optional<MorvathEvent> quit = NextEvent();
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->kind, MorvathEventKind::Quit);
    const std::string log = testsupport::ReadAll(Env().log->GetPath());
    EXPECT_EQ(log.find(refused), log.rfind(refused)) << log;
    // The looping page's process would spin on after its window.
    KillRenderer(looping);
}

// A page whose script keeps its renderer busy longer than any bound a
// read could have had: the body read waits, and gives the page as the
// script left it, never none (which a command would write as an empty
// page).
TEST_F(PageProxy, ABodyReadWaitsForABusyPageAsLongAsItTakes) {
    const std::size_t logged = testsupport::ReadAll(Env().log->GetPath()).size();
    LoadPage();
    QWebEnginePage* page = webtest::ShownPage(Frame()->GetBrowser());
    // Busy from before the read is asked until 11 s of the page's clock
    // have passed, however busy the machine.
    page->runJavaScript(
        "(function () { var end = Date.now() + 11000; while (Date.now() < end) {}"
        " document.getElementById('t').textContent = 'after'; })()",
        QWebEngineScript::MainWorld);
    const std::optional<std::string> body = OnWorker([this] { return m_proxy->GetBody(); });
    ASSERT_TRUE(body.has_value());
    EXPECT_NE(body->find("<p id=\"t\">after</p>"), std::string::npos) << *body;
    const std::string log = testsupport::ReadAll(Env().log->GetPath()).substr(logged);
    EXPECT_EQ(log.find(Env().strings.GetString("IDS_PAGE_NOT_ANSWERING")), std::string::npos) << log;
}

// A page that never lets its renderer go: the engine's wait for a body call
// still ends at once on the run's stop event (Escape in the strip, the
// runner's end) and on the window's closing; neither is a window that does
// not answer.
TEST_F(PageProxy, AWaitingBodyCallEndsOnTheStopAndOnTheClosing) {
    const std::size_t logged = testsupport::ReadAll(Env().log->GetPath()).size();
    LoadPage();
    QWebEnginePage* page = webtest::ShownPage(Frame()->GetBrowser());
    const qint64 looping = page->renderProcessPid();
    page->runJavaScript("for (;;) {}", QWebEngineScript::MainWorld);
    auto read = std::async(std::launch::async, [this] { return m_proxy->GetBody(); });
    auto write = std::async(std::launch::async, [this] { return m_proxy->ReplaceBody("<p>x</p>"); });
    // Both calls reach the GUI thread, which hands them to the page.
    WaitFor([] { return false; }, 200);
    m_stop.Set();
    EXPECT_TRUE(WaitFor([&] { return read.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_TRUE(WaitFor([&] { return write.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_FALSE(read.get().has_value());
    EXPECT_FALSE(write.get());
    m_stop.Reset();
    auto again = std::async(std::launch::async, [this] { return m_proxy->GetBody(); });
    WaitFor([] { return false; }, 200);
    Frame()->close();  // the subject's close box
    EXPECT_TRUE(WaitFor([&] { return again.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    EXPECT_FALSE(again.get().has_value());
    std::optional<MorvathEvent> quit = NextEvent();
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->kind, MorvathEventKind::Quit);
    const std::string log = testsupport::ReadAll(Env().log->GetPath()).substr(logged);
    EXPECT_EQ(log.find(Env().strings.GetString("IDS_PAGE_NOT_ANSWERING")), std::string::npos) << log;
    KillRenderer(looping);
}

// The run ends in the page, by the subject's Escape or with the page's
// process: the key reaches the engine after what the page sent before it
// (a click on the answer is still a line), and the stop is left to the
// engine, which would drop that click; a body call waiting for the page
// meanwhile ends, and later ones fail at once, so that the engine gets to
// the key.
TEST_F(PageProxy, TheRunsEndInThePageComesAfterWhatThePageSentAndEndsTheWaits) {
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "the page's process ends" : "Escape");
        if (crash) {
            TearDown();
            SetUp();
        }
        LoadPage();
        HtmlBrowser* browser = Frame()->GetBrowser();
        QWebEnginePage* page = webtest::ShownPage(browser);
        QWidget* view = browser->focusProxy();
        const qint64 looping = page->renderProcessPid();
        ASSERT_TRUE(OnWorker([this] { return m_proxy->ReplaceBody("<A HREF=\"COMMAND::NEXT_TRIAL\">Next</A>"); }));
        ASSERT_TRUE(CommandsReady(browser));
        QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(10, 10));
        std::optional<MorvathEvent> click = NextEvent();
        ASSERT_TRUE(click);
        EXPECT_EQ(click->kind, MorvathEventKind::PageCommand);
        EXPECT_EQ(click->text, "NEXT_TRIAL");
        page->runJavaScript("for (;;) {}", QWebEngineScript::MainWorld);
        auto waiting = std::async(std::launch::async, [this] { return m_proxy->GetBody(); });
        WaitFor([] { return false; }, 200);
        EXPECT_FALSE(m_proxy->IsEnding());
        if (crash)
            ::kill(static_cast<pid_t>(looping), SIGKILL);
        else
            QTest::keyClick(view, Qt::Key_Escape);
        EXPECT_TRUE(WaitFor([&] { return waiting.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        EXPECT_FALSE(waiting.get().has_value());
        EXPECT_TRUE(m_proxy->IsEnding());
        EXPECT_FALSE(m_stop.IsSet());
        std::optional<MorvathEvent> key = NextEvent();
        ASSERT_TRUE(key);
        EXPECT_EQ(key->kind, MorvathEventKind::PageKey);
        EXPECT_EQ(key->key, PAGE_KEY_ESCAPE);
        EXPECT_FALSE(OnWorker([this] { return m_proxy->ReplaceBody("<p>x</p>"); }));
        if (!crash) KillRenderer(looping);
    }
}

TEST_F(PageProxy, CloseEndsTheQueueOnce) {
    OnWorker([this] {
        m_proxy->Close();
        m_proxy->Close();
        return 0;
    });
    std::optional<MorvathEvent> quit = NextEvent();
    ASSERT_TRUE(quit);
    EXPECT_EQ(quit->kind, MorvathEventKind::Quit);
    EXPECT_TRUE(WaitFor([] { return Frame() == nullptr; }));
    EXPECT_FALSE(m_events.TryTake().has_value());
}

TEST(PageProxyBound, AGuiThreadThatDoesNotAnswerFailsTheCallAndIsLogged) {
    Env();
    MorvathEventQueue events;
    // The GUI thread is busy joining the engine's thread: nothing it is
    // asked can run, so the window's making ends at its bound.
    std::unique_ptr<HtmlPageProxy> proxy;
    std::thread([&] { proxy = HtmlPageProxy::Create(events, {Env().pages}, nullptr, 50); }).join();
    EXPECT_EQ(proxy, nullptr);
    // The window asked for is never made, even once the GUI thread is free.
    WaitFor([] { return false; }, 200);
    EXPECT_EQ(Frame(), nullptr);
    const std::string log = testsupport::ReadAll(Env().log->GetPath());
    EXPECT_NE(log.find("!! " + Env().strings.GetString("IDS_PAGE_NOT_ANSWERING") + " : "), std::string::npos) << log;
}

TEST(PageProxyKeys, VirtualKeyCodes) {
    struct Case {
        int qt;
        int code;
    } cases[] = {{Qt::Key_Escape, 27}, {Qt::Key_Space, 32}, {Qt::Key_Return, 13}, {Qt::Key_A, 'A'},
                 {Qt::Key_Z, 'Z'},     {Qt::Key_0, '0'},    {Qt::Key_F1, 112},    {Qt::Key_Left, 37},
                 {Qt::Key_Down, 40},   {Qt::Key_Launch0, 0}};
    for (const Case& c : cases) EXPECT_EQ(HtmlPageProxy::VirtualKey(c.qt), c.code) << c.qt;
}

// The right-click menu of the page speaks the language of the texts: with
// the English file its entries no longer read "Taille de police".
TEST_F(PageProxy, TheFontSizeMenuTakesTheLanguageOfTheTexts) {
    struct Case {
        const char* code;
        const char* first;
    } cases[] = {{"ENG", "Font size : 1"}, {"FRA", "Taille de police : 1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        OnWorker([this] {
            m_proxy.reset();
            return 0;
        });
        ASSERT_TRUE(WaitFor([] { return Frame() == nullptr; }));
        PackageConfig config;
        const std::string file = config.GetProgramDirectory() + "PackageString." + c.code;
        ASSERT_TRUE(Env().strings.Init(SExpeApp::STRING_SECTIONS, file.c_str()));
        m_proxy = OnWorker([this] { return HtmlPageProxy::Create(m_events, {Env().pages}, &m_stop); });
        ASSERT_NE(Frame(), nullptr);
        HtmlBrowser* browser = Frame()->GetBrowser();
        QTest::mouseClick(browser->focusProxy() ? browser->focusProxy() : browser, Qt::RightButton, Qt::NoModifier,
                          QPoint(100, 100));
        QMenu* menu = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
            return menu != nullptr;
        }));
        ASSERT_EQ(menu->actions().size(), 5);
        EXPECT_EQ(menu->actions()[0]->text().toStdString(), c.first);
        menu->close();
    }
    // The environment's texts as they were.
    Env().strings.Init(SExpeApp::STRING_SECTIONS, PackageConfig().GetLanguageFilePath().c_str());
}

}  // namespace
