// The web-page runner in this process as its main builds it: the runner
// shell, the engine, the page window on the real web view (offscreen) and the
// sound on SDL's silent driver. The subject clicks and types on the page with
// the mouse and the keyboard of the view.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QMenu>
#include <QPointer>
#include <QTest>
#include <QUrl>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QtTest/qtestspontaneevent.h>
#include <chrono>
#include <csignal>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <unistd.h>
#include <vector>
#include <memory>
#include <string>

#include "EngineMorvath.h"
#include "HtmlBrowser.h"
#include "HtmlFrameWnd.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "MorvathProgram.h"
#include "RecordingPlatform.h"
#include "RunnerEngine.h"
#include "RunnerIdentity.h"
#include "RunnerSignals.h"
#include "SExpeApp.h"
#include "SettingsStore.h"
#include "SdlHost.h"
#include "SoundMixer.h"
#include "TestSupport.h"
#include "WaveBuilder.h"
#include "WebEngineTestEnv.h"

namespace {

using webtest::WaitFor;

struct Environment {
    testsupport::TempDir root;
    std::string scripts;
    std::string stimuli;
    std::string responses;
    std::string outside;  // neither the script's folder nor the stimuli
};

Environment& Env() {
    static Environment* env = [] {
        auto* e = new Environment();
        testsupport::RemoveAtExit(e->root.path());
        const auto& r = e->root.path();
        for (const char* sub : {"config", "run", "tmp", "scripts", "stimuli", "responses", "outside"})
            std::filesystem::create_directories(r / sub);
        std::filesystem::permissions(r / "run", std::filesystem::perms::owner_all);
        ::setenv("XDG_CONFIG_HOME", (r / "config").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (r / "run").c_str(), 1);
        ::setenv("TMPDIR", (r / "tmp").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", (r / "config" / "machine.ini").c_str(), 1);
        e->scripts = (r / "scripts").string();
        e->stimuli = (r / "stimuli").string();
        e->responses = (r / "responses").string();
        e->outside = (r / "outside").string();
        SdlHost::UseForAudioOnly();
        webtest::EnsureApplication();
        return e;
    }();
    return *env;
}

const char* const kScript =
    "[INFORMATION]\r\nTITLE=Demo\r\n"
    "[TRIAL_DATA]\r\nFIELDS=<WORD><ANSWER>\r\nTRIAL1=<chat><yes>\r\nTRIAL2=<chien><no>\r\n"
    "[SETTINGS_GROUP1]\r\nTITLE=First\r\nINSTRUCTION_FORMAT=<intro.htm>\r\nTRIAL_ORDER=<1-2>\r\n"
    "RESPONSE_FORMAT=<$SUBJECT><$TRIAL><$RESPONSE1><$RESP_STATUS1>\r\n"
    "RESPONSE_ITEM1=<ITEM answer><VALUES yes no><CORRECT #ANSWER>\r\n"
    "[TRIAL_TEMPLATE]\r\nX10=SHOW_TEMPLATE<t.htm>\r\nX20=REPLACE_STRING<WORD #WORD>\r\n"
    "X30=GET_RESPONSES<NON_RESPONSE_AUTHORISED no>\r\nX40=SHOW_MARK<$RESPONSE1>\r\nX50=SHOW_NEXT_TRIAL_MARK\r\n";

const char* const kIntro =
    "<html><body><p>Read me.</p><p><a id=\"go\" href=\"COMMAND::INSTRUCTIONS_READ\">Go</a></p></body></html>";

const char* const kTemplate =
    "<html><body>"
    "<p>Is WORD a word?</p>"
    "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input name=\"answer\" id=\"answer\">"
    "<input type=\"submit\" id=\"send\" value=\"Send\"></form>"
    "<p>You: <a name=\"MARKHIDDEN::$RESPONSE1\"></a>.</p>"
    "<p><a id=\"n\" name=\"COMMAND::NEXT_TRIAL\">Next</a></p>"
    "<p><a id=\"sound\" href=\"COMMAND::PLAY_SOUND&lt;long.wav&gt;\">Listen</a></p>"
    "</body></html>";

class MorvathPages : public ::testing::Test {
protected:
    void SetUp() override {
        Env();
        using platform::Hive;
        using platform::SettingsStore;
        const std::string key = "Software\\ORVIKdev\\ZandrelPackage";
        ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "SubjectCode", "AB12"));
        ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "SubjectGroup", "1"));
        ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "DirStimuli", Env().stimuli));
        ASSERT_TRUE(SettingsStore::SetString(Hive::User, key, "DirResponse", Env().responses));
        ASSERT_TRUE(SettingsStore::SetDword(Hive::User, key, "AuthoriseResponseOverwriting", 0));
        m_script = Env().scripts + "/demo.ksc";
        testsupport::WriteAll(m_script, kScript);
        testsupport::WriteAll(Env().scripts + "/intro.htm", kIntro);
        testsupport::WriteAll(Env().stimuli + "/t.htm", kTemplate);
        // A mono 8-bit sound of 30 seconds: it plays until it is stopped.
        std::string data(8000 * 30, '\x80');
        testsupport::WriteAll(
            Env().stimuli + "/long.wav",
            wavetest::Riff(wavetest::Chunk("fmt ", wavetest::Fmt(1, 1, 8000, 8)) + wavetest::Chunk("data", data)));
        m_responseFile = Env().responses + "/demo_AB121.rsp";
        std::filesystem::remove(m_responseFile);
        m_app = std::make_unique<SExpeApp>(RunnerIdentity::Morvath(), MakeEngineFactory<EngineMorvath>(), false);
        m_app->SetExperimentProc(MakeMorvathExperimentProc(MakeRunPageWindow));
    }
    void TearDown() override {
        // The shell waits for its threads, which end with the page window.
        if (HtmlFrameWnd* frame = Frame()) frame->close();
        if (m_app && m_started) {
            EXPECT_TRUE(WaitFor([&] { return m_app->HasEnded(); }));
        }
        m_app.reset();
    }

    void Start() {
        ASSERT_TRUE(m_app->InitInstance({.file = m_script}));
        m_started = true;
        // The instruction page in front, not only loaded.
        const QUrl intro = QUrl::fromLocalFile(QString::fromStdString(Env().scripts + "/intro.htm"));
        ASSERT_TRUE(Wait([&] { return Frame() && webtest::ShownPage(Frame()->GetBrowser())->url() == intro; }));
        ASSERT_TRUE(Wait(
            [&] { return Run("window.zandrelCommandsReady === true", QWebEngineScript::ApplicationWorld).toBool(); }));
    }

    static bool Wait(const std::function<bool()>& pred) { return WaitFor(pred); }

    static HtmlFrameWnd* Frame() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* frame = qobject_cast<HtmlFrameWnd*>(w); frame && frame->isVisible()) return frame;
        return nullptr;
    }
    // A click where the subject sees the point: on the widget of the page
    // shown there.
    static void ClickAt(const QPoint& at) {
        HtmlBrowser* browser = Frame()->GetBrowser();
        QWidget* widget = browser->childAt(at);
        if (!widget) widget = browser;
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->mapFrom(browser, at));
    }
    // Where the subject types: the widget of the page shown (the window
    // keeps the keyboard there; a page behind it takes no key).
    static QWidget* Proxy() {
        HtmlBrowser* browser = Frame()->GetBrowser();
        QWidget* shown = browser->childAt(browser->rect().center());
        return shown ? shown : browser;
    }
    // In the world of the runner's script: the runner's own page runs no
    // script of a page's.
    static QVariant Run(const QString& script, quint32 world = QWebEngineScript::ApplicationWorld) {
        HtmlFrameWnd* frame = Frame();
        if (!frame) return {};
        auto value = std::make_shared<QVariant>();
        auto done = std::make_shared<bool>(false);
        webtest::ShownPage(frame->GetBrowser())->runJavaScript(script, world, [value, done](const QVariant& v) {
            *value = v;
            *done = true;
        });
        WaitFor([&] { return *done || !Frame(); }, 20000);
        return *value;
    }
    static bool Has(const QString& selector) {
        return Run(QString("document.querySelector('%1') !== null").arg(selector)).toBool();
    }
    static bool BodyHas(const QString& text) {
        return Run(QString("document.body.innerHTML.indexOf(%1) >= 0").arg(HtmlBrowser::ScriptLiteral(text))).toBool();
    }
    // A real click in the middle of the element.
    static void Click(const QString& selector) {
        const QVariantList at =
            Run(QString("(function () { var r = document.querySelector('%1').getBoundingClientRect();"
                        " return [r.left + r.width / 2, r.top + r.height / 2]; })()")
                    .arg(selector))
                .toList();
        ASSERT_EQ(at.size(), 2) << selector.toStdString();
        ClickAt(QPoint(at[0].toInt(), at[1].toInt()));
    }
    static void Answer(const char* text) {
        Click("#answer");
        QTest::keyClicks(Proxy(), text);
        ASSERT_TRUE(Wait([&] { return Run("document.getElementById('answer').value").toString() == text; }));
        Click("#send");
    }
    // Up to the first trial's page.
    void ToFirstTrial() {
        ASSERT_NO_FATAL_FAILURE(Start());
        Click("#go");
        ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::NEXT_TRIAL\"]"); }));
        Click("a[href=\"COMMAND::NEXT_TRIAL\"]");
        ASSERT_TRUE(Wait([] { return BodyHas("Is chat a word?"); }));
    }
    void ToSecondTrial() {
        ASSERT_NO_FATAL_FAILURE(ToFirstTrial());
        Answer("yes");
        ASSERT_TRUE(Wait([] { return Has("a#n[href]"); }));
        Click("a#n");
        ASSERT_TRUE(Wait([] { return BodyHas("Is chien a word?"); }));
    }
    bool Ended() {
        return Wait([&] { return m_app->HasEnded(); });
    }
    // The intro page with what is given after its own link.
    void WriteIntro(const std::string& more) {
        testsupport::WriteAll(
            Env().scripts + "/intro.htm",
            "<html><body><p><a id=\"go\" href=\"COMMAND::INSTRUCTIONS_READ\">Go</a></p>" + more + "</body></html>");
    }
    static std::string OutsideUrl() {
        return QUrl::fromLocalFile(QString::fromStdString(Env().outside + "/o.htm")).toString().toStdString();
    }
    static std::string Log() { return testsupport::ReadAll(LogExperiment::GetInstance()->GetPath()); }
    // Escape, then the cancel page's link: the run ends, cancelled.
    void QuitByTheCancelPage() {
        QTest::keyClick(Proxy(), Qt::Key_Escape);
        ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::FINISHED\"]"); }));
        ASSERT_TRUE(Wait(
            [&] { return Run("window.zandrelCommandsReady === true", QWebEngineScript::ApplicationWorld).toBool(); }));
        Click("a[href=\"COMMAND::FINISHED\"]");
        ASSERT_TRUE(Ended());
        EXPECT_EQ(m_app->GetExitCode(), 1);
    }

    // A signal to the process, as kill or Ctrl+C gives it: the run ends and
    // its page window goes without a click.
    void EndBySignal(int signal) {
        ASSERT_EQ(::kill(::getpid(), signal), 0);
        ASSERT_TRUE(Ended());
        EXPECT_EQ(Frame(), nullptr);
        EXPECT_EQ(m_app->GetExitCode(), 1);
        EXPECT_EQ(m_launcher.Started().size(), 0u);
        const std::string ended = LibResourceString::GetInstance()->GetString("IDS_RUN_ENDED_BY_SIGNAL");
        EXPECT_NE(Log().find("!! " + ended + " " + RunnerSignals::Name(signal) + " !!"), std::string::npos) << Log();
    }

    testsupport::RecordingPrompt m_prompt;
    testsupport::RecordingLauncher m_launcher;
    std::unique_ptr<SExpeApp> m_app;
    std::string m_script;
    std::string m_responseFile;
    bool m_started = false;
};

TEST_F(MorvathPages, TwoTrialsClickedOnThePagesWriteTheirLinesAndFinishedEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(ToFirstTrial());
    // An empty answer: told, and the trial waits.
    Click("#send");
    ASSERT_TRUE(Wait([&] { return m_prompt.Texts().size() >= 2; }));
    Answer("yes");
    ASSERT_TRUE(Wait([] { return Has("a#n[href]"); }));
    EXPECT_TRUE(BodyHas("</a>yes."));
    Click("a#n");
    // The same template again, loaded anew for the second trial.
    ASSERT_TRUE(Wait([] { return BodyHas("Is chien a word?"); }));
    EXPECT_EQ(Frame()->GetBrowser()->GetLastUrl(), Env().stimuli + "/t.htm");
    Answer("no");
    ASSERT_TRUE(Wait([] { return Has("a#n[href]"); }));
    Click("a#n");
    ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::FINISHED\"]"); }));
    Click("a[href=\"COMMAND::FINISHED\"]");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(testsupport::ReadAll(m_responseFile), "AB12\t1\tyes\tok\t\r\nAB12\t2\tno\tok\t\r\n");
    // The run ends as every run does (9993), without the log; its end was
    // reached, so the program says it went through.
    EXPECT_EQ(m_app->GetExitCode(), 0);
    EXPECT_EQ(m_launcher.Started().size(), 0u);
    EXPECT_EQ(m_prompt.Texts().size(), 2u);
}

TEST_F(MorvathPages, EscapeShowsTheCancelPageOnceAndItsLinkEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(ToSecondTrial());
    QTest::keyClick(Proxy(), Qt::Key_Escape);
    ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::FINISHED\"]"); }));
    // The cancel page has replaced the trial; a second Escape shows it no
    // second time.
    EXPECT_FALSE(Has("#n"));
    QTest::keyClick(Proxy(), Qt::Key_Escape);
    Click("a[href=\"COMMAND::FINISHED\"]");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(testsupport::ReadAll(m_responseFile), "AB12\t1\tyes\tok\t\r\n");
    EXPECT_EQ(m_launcher.Started().size(), 0u);
    EXPECT_EQ(m_app->GetExitCode(), 1);
    const std::string log = testsupport::ReadAll(LogExperiment::GetInstance()->GetPath());
    const std::string cancelled = LibResourceString::GetInstance()->GetString("IDS_EXPERIMENT_CANCELED");
    size_t count = 0;
    for (size_t at = log.find(cancelled); at != std::string::npos; at = log.find(cancelled, at + 1)) ++count;
    EXPECT_EQ(count, 1u) << log;
}

std::string FileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path)).toString(QUrl::FullyEncoded).toStdString();
}

// A trial page that tries to read a file from elsewhere in five ways (a
// fetch, a synchronous request, a picture drawn and read back, a link in its
// folder to a file outside, the text of a frame kept in the window's name
// across a reload) and gives what it got as its answer, with the width of a
// picture of the script's folder.
std::string ReadingTemplate() {
    const std::string secret = FileUrl(Env().outside + "/secret.txt");
    return "<html><head><title>reading</title></head><body>"
           "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input name=\"answer\" id=\"answer\">"
           "<input type=\"submit\" id=\"send\" value=\"Send\"></form>"
           "<p><a name=\"MARKHIDDEN::$RESPONSE1\"></a>.</p><p><a id=\"n\" name=\"COMMAND::NEXT_TRIAL\">Next</a></p>"
           "<img id=\"own\" src=\"../scripts/own.bmp\"><canvas id=\"c\" width=\"1\" height=\"1\"></canvas>"
           "<script>\n"
           "var got = [], waiting = 5, again = window.name.indexOf('frame:') === 0;\n"
           "// The frame only in the first document: the one after the reload has none.\n"
           "if (!again) document.write('<iframe id=\"f\" src=\"" +
           FileUrl(Env().outside + "/secret.htm") +
           "\"></iframe>');\n"
           "function done(key, value) {\n"
           "  got.push(key + ':' + value);\n"
           "  if (--waiting > 0 || !again) return;\n"
           "  got.push('frame:' + window.name.substring(6), 'own:' + document.getElementById('own').naturalWidth);\n"
           "  document.getElementById('answer').value = got.join(' ');\n"
           "  document.title = 'read';\n"
           "}\n"
           "fetch('" +
           secret +
           "').then(function (r) { return r.text(); }).then(function (t) { done('fetch', t); },"
           " function () { done('fetch', 'refused'); });\n"
           "try { var x = new XMLHttpRequest(); x.open('GET', '" +
           secret +
           "', false); x.send(); done('xhr', x.responseText); } catch (e) { done('xhr', 'refused'); }\n"
           "var img = new Image();\n"
           "img.onload = function () { try { var c = document.getElementById('c').getContext('2d');"
           " c.drawImage(img, 0, 0); done('picture', Array.from(c.getImageData(0, 0, 1, 1).data).join('-'));"
           " } catch (e) { done('picture', 'tainted'); } };\n"
           "img.onerror = function () { done('picture', 'refused'); };\n"
           "img.src = '" +
           FileUrl(Env().outside + "/secret.bmp") +
           "';\n"
           "fetch('link.txt').then(function (r) { return r.text(); }).then(function (t) { done('link', t); },"
           " function () { done('link', 'refused'); });\n"
           "window.addEventListener('load', function () {\n"
           "  if (again) return done('loaded', 'yes');\n"
           "  var text;\n"
           "  try { text = document.getElementById('f').contentDocument.body.innerText; }"
           " catch (e) { text = 'refused'; }\n"
           "  window.name = 'frame:' + text;\n"
           "  location.reload();\n"
           "});\n"
           "</script></body></html>";
}

// No file from outside the folders reaches a page, however it asks, nor
// through the page the response file; the page's own picture from the
// script's folder still loads.
TEST_F(MorvathPages, NoFileOutsideTheFoldersReachesThePageOrTheResponseFile) {
    const std::string canary = "CANARY-" + std::to_string(::getpid());
    testsupport::WriteAll(Env().outside + "/secret.txt", canary);
    testsupport::WriteAll(Env().outside + "/secret.htm", "<html><body><p>" + canary + "</p></body></html>");
    testsupport::WriteAll(Env().outside + "/secret.bmp", webtest::Bitmap(18, 52, 86));
    testsupport::WriteAll(Env().scripts + "/own.bmp", webtest::Bitmap(1, 2, 3));
    std::filesystem::remove(Env().stimuli + "/link.txt");
    std::filesystem::create_symlink(Env().outside + "/secret.txt", Env().stimuli + "/link.txt");
    testsupport::WriteAll(Env().stimuli + "/t.htm", ReadingTemplate());
    // Nothing of the runner's rewrites the page before its answer is sent.
    std::string script = kScript;
    const std::string replace = "X20=REPLACE_STRING<WORD #WORD>\r\n";
    script.erase(script.find(replace), replace.size());
    testsupport::WriteAll(m_script, script);
    ASSERT_NO_FATAL_FAILURE(Start());
    Click("#go");
    ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::NEXT_TRIAL\"]"); }));
    Click("a[href=\"COMMAND::NEXT_TRIAL\"]");
    ASSERT_TRUE(Wait([] { return Run("document.title").toString() == "read"; }));
    const std::string answer = Run("document.getElementById('answer').value").toString().toStdString();
    for (const char* part : {"fetch:", "xhr:", "picture:", "link:", "frame:", "own:1"})
        EXPECT_NE(answer.find(part), std::string::npos) << answer;
    Click("#send");
    ASSERT_TRUE(Wait([] { return Has("a#n[href]"); }));
    EXPECT_FALSE(BodyHas(QString::fromStdString(canary)));
    Click("a#n");
    ASSERT_TRUE(Wait([&] { return !testsupport::ReadAll(m_responseFile).empty(); }));
    QuitByTheCancelPage();
    const std::string responses = testsupport::ReadAll(m_responseFile);
    EXPECT_NE(responses.find("own%3A1"), std::string::npos) << responses;
    EXPECT_EQ(responses.find(canary), std::string::npos) << responses;
    EXPECT_EQ(responses.find("18-52-86"), std::string::npos) << responses;
}

// Escape that closes the text-size menu only closes it: the trial goes on
// and takes its answer.
TEST_F(MorvathPages, EscapeThatClosesTheTextSizeMenuOnlyClosesIt) {
    ASSERT_NO_FATAL_FAILURE(ToFirstTrial());
    QTest::mouseClick(Proxy(), Qt::RightButton, Qt::NoModifier, QPoint(400, 300));
    QMenu* menu = nullptr;
    ASSERT_TRUE(Wait([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* m = qobject_cast<QMenu*>(w); m && m->isVisible()) menu = m;
        return menu != nullptr;
    }));
    QPointer<QMenu> open(menu);
    QTest::keyClick(menu, Qt::Key_Escape);
    ASSERT_TRUE(Wait([&] { return open.isNull() || !open->isVisible(); }));
    Answer("yes");
    ASSERT_TRUE(Wait([] { return Has("a#n[href]"); }));
    EXPECT_TRUE(BodyHas("</a>yes."));
    EXPECT_FALSE(m_app->HasEnded());
    const std::string cancelled = LibResourceString::GetInstance()->GetString("IDS_EXPERIMENT_CANCELED");
    EXPECT_EQ(Log().find(cancelled), std::string::npos);
    QuitByTheCancelPage();
}

// A trial page whose script never returns holds its own process, not the
// runner's: Escape brings the cancel page, and its link ends the program
// with the status of a cancelled run.
TEST_F(MorvathPages, AnEndlessLoopInAPageLeavesTheCancelPageWorking) {
    testsupport::WriteAll(
        Env().stimuli + "/t.htm",
        "<html><head><title>looping</title></head><body><script>while (true) {}</script></body></html>");
    ASSERT_NO_FATAL_FAILURE(Start());
    Click("#go");
    ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::NEXT_TRIAL\"]"); }));
    Click("a[href=\"COMMAND::NEXT_TRIAL\"]");
    // The trial's page has come as far as its script.
    ASSERT_TRUE(Wait([] {
        for (QWebEnginePage* page : Frame()->GetBrowser()->findChildren<QWebEnginePage*>())
            if (page->title() == "looping") return true;
        return false;
    }));
    QuitByTheCancelPage();
    const std::string silent = LibResourceString::GetInstance()->GetString("IDS_PAGE_NOT_ANSWERING");
    EXPECT_EQ(Log().find(silent), std::string::npos) << Log();
}

// A trial page whose script puts its own body back whenever it changes and
// takes every click cannot take the cancel page away: it is the runner's.
TEST_F(MorvathPages, APageScriptCannotTakeTheCancelPageAway) {
    testsupport::WriteAll(
        Env().stimuli + "/t.htm",
        "<html><body><p>guarded</p>"
        "<script>var mine = document.body.innerHTML;"
        "new MutationObserver(function () { if (document.body.innerHTML !== mine) document.body.innerHTML = mine; })"
        ".observe(document.body, { childList: true, subtree: true, characterData: true, attributes: true });"
        "window.addEventListener('click', function (e) { e.stopImmediatePropagation(); e.preventDefault(); }, true);"
        "</script></body></html>");
    ASSERT_NO_FATAL_FAILURE(Start());
    Click("#go");
    ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::NEXT_TRIAL\"]"); }));
    Click("a[href=\"COMMAND::NEXT_TRIAL\"]");
    ASSERT_TRUE(Wait([] { return BodyHas("guarded"); }));
    QuitByTheCancelPage();
}

// A frame of a file from outside the folders is not shown: where its link
// to the top page would be there is nothing, and the page keeps its own
// commands. The page goes as soon as the runner's page covers it: nothing
// of it runs or commands any more, so nothing of it is refused either.
TEST_F(MorvathPages, AnOutsideFrameIsNotShownAndAPageUnderTheRunnersGoes) {
    testsupport::WriteAll(Env().outside + "/o.htm",
                          "<html><body style=\"margin:0\"><a id=\"end\" href=\"COMMAND::FINISHED\" target=\"_top\" "
                          "style=\"position:absolute;left:0;top:0;width:200px;height:28px\">End</a></body></html>");
    WriteIntro("<iframe id=\"f\" src=\"" + OutsideUrl() + "\" style=\"width:300px;height:60px;border:0\"></iframe>");
    ASSERT_NO_FATAL_FAILURE(Start());
    const QVariantList at =
        Run("(function () { var r = document.getElementById('f').getBoundingClientRect(); return [r.left, r.top]; })()")
            .toList();
    ASSERT_EQ(at.size(), 2);
    ClickAt(QPoint(at[0].toInt() + 10, at[1].toInt() + 10));
    QPointer<QWebEnginePage> intro = webtest::ShownPage(Frame()->GetBrowser());
    Click("#go");
    ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::NEXT_TRIAL\"]"); }));
    EXPECT_TRUE(intro.isNull());
    QTest::keyClick(Proxy(), Qt::Key_Escape);
    ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::FINISHED\"]"); }));
    ASSERT_TRUE(
        Wait([&] { return Run("window.zandrelCommandsReady === true", QWebEngineScript::ApplicationWorld).toBool(); }));
    Click("a[href=\"COMMAND::FINISHED\"]");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(m_app->GetExitCode(), 1);
    const std::string refused = LibResourceString::GetInstance()->GetString("IDS_PAGE_COMMAND_REFUSED");
    EXPECT_EQ(Log().find(refused), std::string::npos) << Log();
}

// A link to a page outside the folders leads nowhere: the page stays and
// still commands, and the cancel page ends the run.
TEST_F(MorvathPages, ALinkToAPageOutsideTheFoldersLeadsNowhere) {
    testsupport::WriteAll(Env().outside + "/o.htm",
                          "<html><head><title>outside</title></head><body><p>Elsewhere.</p></body></html>");
    WriteIntro("<p><a id=\"away\" href=\"" + OutsideUrl() + "\">Away</a></p>");
    ASSERT_NO_FATAL_FAILURE(Start());
    Click("#away");
    Click("#go");
    ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::NEXT_TRIAL\"]"); }));
    EXPECT_EQ(Frame()->GetBrowser()->GetLastUrl(), Env().scripts + "/intro.htm");
    QuitByTheCancelPage();
    EXPECT_EQ(m_launcher.Started().size(), 0u);
}

TEST_F(MorvathPages, ClosingThePageWindowEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(ToSecondTrial());
    Frame()->close();
    ASSERT_TRUE(Ended());
    EXPECT_EQ(testsupport::ReadAll(m_responseFile), "AB12\t1\tyes\tok\t\r\n");
    EXPECT_EQ(m_launcher.Started().size(), 0u);
    EXPECT_EQ(m_app->GetExitCode(), 1);
}

// The page window's close box during a trial (a close the window system
// asks for) brings the cancel page, as Escape does, in the window that
// stays, with the earlier trial's line kept; once the cancel page is there,
// the close box has the runner close the window and end the program, with
// the status of a cancelled run.
TEST_F(MorvathPages, TheCloseBoxBringsTheCancelPageAndThenEndsTheProgram) {
    ASSERT_NO_FATAL_FAILURE(ToSecondTrial());
    const auto closeBox = [] {
        QCloseEvent request;
        QSpontaneKeyEvent::setSpontaneous(&request);
        HtmlFrameWnd* frame = Frame();
        QApplication::instance()->notify(frame, &request);
        if (!request.isAccepted()) return false;
        // As the window system does with a window whose close it granted.
        frame->hide();
        frame->deleteLater();
        return true;
    };
    EXPECT_FALSE(closeBox());
    ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::FINISHED\"]"); }));
    EXPECT_FALSE(Has("#n"));
    EXPECT_FALSE(m_app->HasEnded());
    EXPECT_FALSE(closeBox());
    ASSERT_TRUE(Ended());
    EXPECT_EQ(Frame(), nullptr);
    EXPECT_EQ(testsupport::ReadAll(m_responseFile), "AB12\t1\tyes\tok\t\r\n");
    EXPECT_EQ(m_launcher.Started().size(), 0u);
    EXPECT_EQ(m_app->GetExitCode(), 1);
    const std::string log = Log();
    const std::string cancelled = LibResourceString::GetInstance()->GetString("IDS_EXPERIMENT_CANCELED");
    EXPECT_NE(log.find(cancelled), std::string::npos) << log;
    EXPECT_EQ(log.find(cancelled), log.rfind(cancelled)) << log;
}

// Told to end by a signal, the runner ends its run at once wherever it
// stands, without waiting at the cancel page for a click that nobody will
// give: at the instructions the response file it created, still empty, goes;
// after the first trial's line that line stays. The log names the signal.
TEST_F(MorvathPages, ASignalAtTheInstructionsEndsTheRunAndItsEmptyFileGoes) {
    ASSERT_NO_FATAL_FAILURE(Start());
    ASSERT_TRUE(std::filesystem::exists(m_responseFile));
    EndBySignal(SIGTERM);
    EXPECT_FALSE(std::filesystem::exists(m_responseFile));
}

TEST_F(MorvathPages, ASignalAfterTheFirstTrialsLineEndsTheRunAndKeepsTheLine) {
    ASSERT_NO_FATAL_FAILURE(ToSecondTrial());
    ASSERT_EQ(testsupport::ReadAll(m_responseFile), "AB12\t1\tyes\tok\t\r\n");
    EndBySignal(SIGINT);
    EXPECT_EQ(testsupport::ReadAll(m_responseFile), "AB12\t1\tyes\tok\t\r\n");
}

TEST_F(MorvathPages, SpaceStopsTheSound) {
    ASSERT_NO_FATAL_FAILURE(ToFirstTrial());
    Click("#sound");
    ASSERT_TRUE(Wait([] { return SoundMixer::Instance().ActiveVoices() == 1; }));
    QTest::keyClick(Proxy(), Qt::Key_Space);
    ASSERT_TRUE(Wait([] { return SoundMixer::Instance().ActiveVoices() == 0; }));
}

// A page that moves on by itself (its handler answers once the runner has
// written the word, then follows the next-trial link) is no plain page:
// shown at its time, its commands count, each trial ends by itself and
// writes its line.
TEST_F(MorvathPages, ASelfTimedPageEndsEachTrialByItselfAndWritesItsLine) {
    testsupport::WriteAll(
        Env().stimuli + "/t.htm",
        "<html><body><p id=\"q\">Is WORD a word?</p>"
        "<form action=\"COMMAND::POST_RESPONSES\" method=\"post\"><input name=\"answer\" id=\"answer\">"
        "<input type=\"submit\" id=\"send\" value=\"Send\"></form>"
        "<p>You: <a name=\"MARKHIDDEN::$RESPONSE1\"></a>.</p>"
        "<p><a id=\"n\" name=\"COMMAND::NEXT_TRIAL\">Next</a></p>"
        // Its code hides behind a ">" in a quoted value; it runs once per
        // document, however often the runner writes the body anew.
        // The first trial's word is answered after 1.5 s: long enough for
        // the second trial's page to act, were it loaded behind.
        "<img src=\"none.png\" alt=\">\" onerror=\"if (window.started) return; window.started = Date.now();"
        " setInterval(function () {"
        " var q = document.getElementById('q').textContent;"
        " var late = Date.now() - window.started &gt;= (q.indexOf('chat') &gt;= 0 ? 1500 : 0);"
        " if (!window.sent &amp;&amp; q.indexOf('WORD') &lt; 0 &amp;&amp; late) {"
        " window.sent = true;"
        " document.getElementById('answer').value = q.indexOf('chat') &gt;= 0 ? 'yes' : 'no';"
        " document.getElementById('send').click(); }"
        " var next = document.querySelector('a#n[href]');"
        " if (!window.moved &amp;&amp; next) { window.moved = true; next.click(); }"
        " }, 50);\"></body></html>");
    ASSERT_NO_FATAL_FAILURE(Start());
    Click("#go");
    ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::NEXT_TRIAL\"]"); }));
    Click("a[href=\"COMMAND::NEXT_TRIAL\"]");
    // Both trials go by without the subject: the end page comes.
    ASSERT_TRUE(Wait([] { return Has("a[href=\"COMMAND::FINISHED\"]"); }));
    EXPECT_EQ(testsupport::ReadAll(m_responseFile), "AB12\t1\tyes\tok\t\r\nAB12\t2\tno\tok\t\r\n");
    ASSERT_TRUE(
        Wait([&] { return Run("window.zandrelCommandsReady === true", QWebEngineScript::ApplicationWorld).toBool(); }));
    Click("a[href=\"COMMAND::FINISHED\"]");
    ASSERT_TRUE(Ended());
    EXPECT_EQ(m_app->GetExitCode(), 0);
}

// A page that refreshes to another (its refresh spelled with a character
// reference) is no plain page: it is not loaded behind the first trial's,
// where its refresh would have gone by unseen, and its trial shows the
// trial's own page, with the trial's word.
TEST_F(MorvathPages, ARefreshingPagesTrialShowsItsOwnPage) {
    std::string script = kScript;
    script.replace(script.find("FIELDS=<WORD><ANSWER>"), 21, "FIELDS=<WORD><ANSWER><PAGE>");
    script.replace(script.find("TRIAL1=<chat><yes>"), 18, "TRIAL1=<chat><yes><t.htm>");
    script.replace(script.find("TRIAL2=<chien><no>"), 18, "TRIAL2=<chien><no><refresh.htm>");
    script.replace(script.find("SHOW_TEMPLATE<t.htm>"), 20, "SHOW_TEMPLATE<#PAGE>");
    testsupport::WriteAll(m_script, script);
    std::string refreshing = kTemplate;
    refreshing.insert(refreshing.find("<body>"),
                      "<head><meta http-equiv=\"&#114;efresh\" content=\"2; url=page2.htm\"></head>");
    testsupport::WriteAll(Env().stimuli + "/refresh.htm", refreshing);
    testsupport::WriteAll(Env().stimuli + "/page2.htm", "<html><body><p>The second page.</p></body></html>");
    ASSERT_NO_FATAL_FAILURE(ToFirstTrial());
    // Longer than the refresh's delay: a page loaded behind would have
    // refreshed by now.
    QTest::qWait(2500);
    Answer("yes");
    ASSERT_TRUE(Wait([] { return Has("a#n[href]"); }));
    Click("a#n");
    bool own = false;
    ASSERT_TRUE(Wait([&] {
        own = BodyHas("Is chien a word?");
        return own || BodyHas("The second page.");
    }));
    EXPECT_TRUE(own);
    QuitByTheCancelPage();
    EXPECT_EQ(testsupport::ReadAll(m_responseFile), "AB12\t1\tyes\tok\t\r\n");
}

// A trial page removed after the check: at its trial the error box names
// it, and the previous trial's page, whose Next would end this trial with a
// blank line, gives way to the runner's empty page; Escape leads to the
// cancel page, and only the first trial's line is written.
TEST_F(MorvathPages, ARemovedTrialPageLeavesNoEarlierPageOnScreen) {
    std::string script = kScript;
    script.replace(script.find("FIELDS=<WORD><ANSWER>"), 21, "FIELDS=<WORD><ANSWER><PAGE>");
    script.replace(script.find("TRIAL1=<chat><yes>"), 18, "TRIAL1=<chat><yes><t.htm>");
    script.replace(script.find("TRIAL2=<chien><no>"), 18, "TRIAL2=<chien><no><gone.htm>");
    script.replace(script.find("SHOW_TEMPLATE<t.htm>"), 20, "SHOW_TEMPLATE<#PAGE>");
    testsupport::WriteAll(m_script, script);
    const std::string gone = Env().stimuli + "/gone.htm";
    testsupport::WriteAll(gone, kTemplate);
    // The check found it; it goes while the first trial runs.
    ASSERT_NO_FATAL_FAILURE(ToFirstTrial());
    std::filesystem::remove(gone);
    Answer("yes");
    ASSERT_TRUE(Wait([] { return Has("a#n[href]"); }));
    Click("a#n");
    const std::string refusal = LibResourceString::GetInstance()->GetString("IDS_CANNOT_DISPLAY_FILE");
    ASSERT_TRUE(Wait([&] {
        for (const std::string& text : m_prompt.Texts())
            if (text.find(refusal) != std::string::npos && text.find(gone) != std::string::npos) return true;
        return false;
    })) << testing::PrintToString(m_prompt.Texts());
    ASSERT_TRUE(Wait([] { return !Has("a#n") && !BodyHas("Is chat a word?"); }));
    EXPECT_FALSE(Has("a[href]"));
    QuitByTheCancelPage();
    EXPECT_EQ(testsupport::ReadAll(m_responseFile), "AB12\t1\tyes\tok\t\r\n");
}

}  // namespace
