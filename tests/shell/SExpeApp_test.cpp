#include <gtest/gtest.h>

#include <atomic>

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QMenu>
#include <QPointer>
#include <QKeyEvent>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <csignal>
#include <unistd.h>

#include "AboutBox.h"
#include "FakeEngine.h"
#include "LibRegistry.h"
#include "QtPrompt.h"
#include "RecordingReplaceSteps.h"
#include "RunnerSignals.h"
#include "SExpeApp.h"
#include "SExpeDoc.h"
#include "SExpeMainFrm.h"
#include "SExpeView.h"
#include "ShellTestSupport.h"

namespace {

using shelltest::Env;
using shelltest::WaitFor;

class SExpeAppTest : public ::testing::Test {
protected:
    void SetUp() override {
        Env();
        platform::SetProgramFolderForTests(Env().programFolder);
        m_plan = std::make_shared<FakePlan>();
        m_record = std::make_shared<FakeRecord>();
        m_script = Env().scripts + "demo.spt";
        testsupport::WriteAll(m_script, "[INFORMATION]\r\n");
    }
    void TearDown() override { platform::SetProgramFolderForTests(""); }

    std::unique_ptr<SExpeApp> MakeApp(bool qtPrompt = false) {
        return std::make_unique<SExpeApp>(RunnerIdentity::Zandrel(), FakeEngine::Factory(m_plan, m_record), qtPrompt);
    }
    static bool Ended(SExpeApp& app) { return app.HasEnded(); }

    std::shared_ptr<FakePlan> m_plan;
    std::shared_ptr<FakeRecord> m_record;
    std::string m_script;
};

TEST_F(SExpeAppTest, WithoutScriptTheStripIsShownAndNothingRuns) {
    shelltest::RecordingPrompt prompt;
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    SExpeMainFrm* frame = app->GetMainFrame();
    ASSERT_NE(frame, nullptr);
    EXPECT_TRUE(frame->isVisible());
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(frame->geometry(), QRect(0, screen.height() - 110, screen.width(), 110));
    EXPECT_TRUE(frame->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_TRUE(frame->windowFlags() & Qt::FramelessWindowHint);
    shelltest::Spin(300);
    EXPECT_EQ(m_record->engines.load(), 0);
    EXPECT_FALSE(app->HasEnded());
    EXPECT_TRUE(prompt.Boxes().empty());
    // There is nothing to cancel: the strip says what to do instead.
    EXPECT_EQ(app->GetActiveView()->GetStatusText(), "No script given");
    // F1 opens the manual's index page (missing here: its path is shown last).
    QKeyEvent help(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
    QApplication::sendEvent(frame, &help);
    const auto boxes = prompt.Boxes();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().text.find(Env().programFolder), std::string::npos) << boxes.back().text;
    // The About command shows the suite's about box with the runner's title.
    // The box is looked for until it shows: under load it may not be the
    // active modal widget on the first turn of its event loop.
    QString aboutTitle;
    QTimer finder;
    QObject::connect(&finder, &QTimer::timeout, [&] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* about = qobject_cast<AboutBox*>(w);
            if (about && about->isVisible()) {
                aboutTitle = about->GetTitle();
                finder.stop();
                about->reject();
                return;
            }
        }
    });
    finder.start(10);
    app->OnAppAbout();
    finder.stop();
    EXPECT_EQ(aboutTitle.toStdString(), "Zandrel Experiment");
    // It stays until the user closes it.
    frame->close();
    ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
    EXPECT_FALSE(frame->isVisible());
    // Nothing ran: no success to report.
    EXPECT_EQ(app->GetExitCode(), 1);
}

TEST_F(SExpeAppTest, WithoutScriptEscapeClosesTheStrip) {
    shelltest::RecordingPrompt prompt;
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({}));
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(app->GetMainFrame(), &escape);
    ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
    EXPECT_FALSE(app->GetMainFrame()->isVisible());
    EXPECT_EQ(m_record->engines.load(), 0);
    EXPECT_EQ(app->GetExitCode(), 1);
}

TEST_F(SExpeAppTest, FailedVerificationShowsTheLogAndClosesWithoutRunning) {
    shelltest::RecordingPrompt prompt;
    shelltest::RecordingLauncher launcher;
    m_plan->simulationResult = 1;
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({.file = m_script}));
    ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
    EXPECT_EQ(m_record->simulations.load(), 1);
    EXPECT_EQ(m_record->experiments.load(), 0);
    EXPECT_EQ(m_record->showLogs.load(), 1);
    // The log went to the text viewer.
    const auto started = launcher.Started();
    ASSERT_EQ(started.size(), 1u);
    ASSERT_FALSE(started[0].empty());
    EXPECT_EQ(started[0].back(), LogExperiment::GetInstance()->GetPath());
    EXPECT_NE(started[0].back().find("ZandrelExperiment.log"), std::string::npos);
    EXPECT_FALSE(SExpeDoc::IsThreadRunning(app->GetDocument()->GetVerificationThread()));
    EXPECT_FALSE(app->GetDocument()->IsExperimentStarted());
    EXPECT_EQ(app->GetExitCode(), 1);
}

TEST_F(SExpeAppTest, SuccessfulVerificationRunsTheExperimentThenCloses) {
    shelltest::RecordingPrompt prompt;
    shelltest::RecordingLauncher launcher;
    m_plan->progress = {{PROGRESS_CHECKING_SCRIPT, PROGRESS_CHECKING_SCRIPT}, {0, 3}, {1, 3}, {2, 3}};
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({.file = m_script}));
    SExpeView* view = app->GetActiveView();
    ASSERT_TRUE(WaitFor([&] { return m_record->experiments.load() == 1; }));
    ASSERT_TRUE(WaitFor([&] { return view->GetProgressPos() == 3; }));
    EXPECT_EQ(view->GetProgressMaximum(), 3);
    EXPECT_EQ(view->GetStatusText(), "Checking the script");
    // The strip stays a moment after the run before the program ends.
    EXPECT_FALSE(app->HasEnded());
    ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
    EXPECT_EQ(m_record->simulations.load(), 1);
    EXPECT_EQ(m_record->showLogs.load(), 0);
    EXPECT_TRUE(launcher.Started().empty());
    EXPECT_EQ(app->GetExitCode(), 0);
    // The two passes never overlapped: the run's engine was built after the
    // verification's was gone.
    EXPECT_EQ(m_record->maxAlive.load(), 1);
    EXPECT_EQ(m_record->engines.load(), 2);
    std::lock_guard lock(m_record->mutex);
    EXPECT_EQ(m_record->logHeaders, (std::vector<bool>{true, false}));
    EXPECT_EQ(m_record->scriptPaths, (std::vector<std::string>{m_script, m_script}));
}

// A runner with its own experiment procedure (the web-page runner's): the
// verification is still the shell's pass with the factory's engine, the run
// is the procedure's, and its ID_EXPERIMENT_ABORTED closes the program
// without showing the log. The exit status tells a run that went to its end
// (the run-completed event set before the command) from one that did not.
TEST_F(SExpeAppTest, ARunnersOwnExperimentProcedureRunsAfterTheVerification) {
    struct Case {
        bool completed;
        int exitCode;
    } cases[] = {{false, 1}, {true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.completed ? "run went to its end" : "run left before its end");
        m_plan = std::make_shared<FakePlan>();
        m_record = std::make_shared<FakeRecord>();
        shelltest::RecordingPrompt prompt;
        shelltest::RecordingLauncher launcher;
        std::atomic<int> runs{0};
        std::string scriptSeen;
        bool verificationOver = false;
        auto app = std::make_unique<SExpeApp>(RunnerIdentity::Morvath(), FakeEngine::Factory(m_plan, m_record), false);
        app->SetExperimentProc([&](EXPE_THREAD_PARAM* block) {
            verificationOver = m_record->simulations.load() == 1 && m_record->alive.load() == 0;
            scriptSeen = block->scriptPath;
            ++runs;
            if (c.completed) block->runCompleted->Set();
            block->mainWindow->PostCommand(ID_EXPERIMENT_ABORTED);
            block->threadRegularKilled->Set();
            return EXPERIMENT_THREAD_RESULT;
        });
        ASSERT_TRUE(app->InitInstance({.file = m_script}));
        ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
        EXPECT_EQ(runs.load(), 1);
        EXPECT_TRUE(verificationOver);
        EXPECT_EQ(scriptSeen, m_script);
        EXPECT_EQ(m_record->simulations.load(), 1);
        EXPECT_EQ(m_record->experiments.load(), 0);
        EXPECT_EQ(m_record->engines.load(), 1);
        EXPECT_EQ(m_record->showLogs.load(), 0);
        EXPECT_TRUE(launcher.Started().empty());
        EXPECT_TRUE(prompt.Boxes().empty());
        EXPECT_TRUE(app->GetDocument()->IsExperimentStarted());
        EXPECT_EQ(app->GetExitCode(), c.exitCode);
    }
}

TEST_F(SExpeAppTest, EscapeStopsTheRunningPassAndTheRunnerCloses) {
    struct Case {
        bool duringVerification;
        int experiments;
    } cases[] = {{true, 0}, {false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.duringVerification ? "during verification" : "during the run");
        shelltest::RecordingPrompt prompt;
        shelltest::RecordingLauncher launcher;
        m_plan = std::make_shared<FakePlan>();
        m_record = std::make_shared<FakeRecord>();
        m_plan->simulationWaitsForStop = c.duringVerification;
        m_plan->experimentWaitsForStop = !c.duringVerification;
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({.file = m_script}));
        ASSERT_TRUE(WaitFor([&] {
            return c.duringVerification ? m_record->simulations.load() == 1 : m_record->experiments.load() == 1;
        }));
        app->OnExpeProgress(PROGRESS_SHOW_ESC, PROGRESS_SHOW_ESC);
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(app->GetMainFrame(), &escape);
        ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
        EXPECT_TRUE(m_record->stoppedBySignal.load());
        EXPECT_EQ(m_record->experiments.load(), c.experiments);
        EXPECT_EQ(app->GetExitCode(), 1);
        EXPECT_EQ(m_record->showLogs.load(), 1);
        // The status keeps its last text.
        EXPECT_EQ(app->GetActiveView()->GetStatusText(), "[esc]");
        // Both stop events stay set: a run that followed would stop at once.
        EXPECT_TRUE(app->GetDocument()->GetThreadParam().stopVerif->IsSet());
        EXPECT_TRUE(app->GetDocument()->GetThreadParam().stopRegular->IsSet());
    }
}

TEST_F(SExpeAppTest, ClosingWhileTheRunWaitsForABoxAnswersItAndEnds) {
    shelltest::RecordingLauncher launcher;
    m_plan->experimentAsks = true;
    m_plan->experimentWaitsForStop = true;
    auto app = MakeApp(true);
    QtPrompt* prompt = app->GetPrompt();
    ASSERT_NE(prompt, nullptr);
    bool shown = false;
    QObject::connect(prompt, &QtPrompt::boxShown, [&](QMessageBox*) { shown = true; });
    ASSERT_TRUE(app->InitInstance({.file = m_script}));
    ASSERT_TRUE(WaitFor([&] { return shown; }));
    EXPECT_EQ(prompt->PendingCount(), 1);
    app->GetMainFrame()->close();
    ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }, 5000));
    EXPECT_EQ(m_record->answer.load(), platform::IDNO);
    EXPECT_TRUE(m_record->stoppedBySignal.load());
    EXPECT_FALSE(SExpeDoc::IsThreadRunning(app->GetDocument()->GetExperimentThread()));
}

// Told to end by a signal (kill, Ctrl+C, the session closing), the runner
// ends as after Escape whichever pass runs, without anybody at it: the box a
// pass waits on is answered, the log names the signal and is not opened,
// the exit status is 1.
TEST_F(SExpeAppTest, ASignalEndsTheRunnerAsEscapeDoes) {
    struct Case {
        const char* name;
        int signal;
        bool duringVerification;
        bool asks;
        int experiments;
    } cases[] = {
        {"SIGTERM during the verification", SIGTERM, true, false, 0},
        {"SIGINT during the run", SIGINT, false, false, 1},
        {"SIGHUP while the run waits for an answer", SIGHUP, false, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        shelltest::RecordingLauncher launcher;
        m_plan = std::make_shared<FakePlan>();
        m_record = std::make_shared<FakeRecord>();
        m_plan->simulationWaitsForStop = c.duringVerification;
        m_plan->experimentWaitsForStop = !c.duringVerification;
        m_plan->experimentAsks = c.asks;
        auto app = MakeApp(true);
        bool shown = false;
        QObject::connect(app->GetPrompt(), &QtPrompt::boxShown, [&](QMessageBox*) { shown = true; });
        ASSERT_TRUE(app->InitInstance({.file = m_script}));
        ASSERT_TRUE(WaitFor([&] {
            if (c.duringVerification) return m_record->simulations.load() == 1;
            return m_record->experiments.load() == 1 && (!c.asks || shown);
        }));
        ASSERT_EQ(::kill(::getpid(), c.signal), 0);
        ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
        EXPECT_EQ(app->GetSignal(), c.signal);
        EXPECT_EQ(app->GetExitCode(), 1);
        EXPECT_TRUE(m_record->stoppedBySignal.load());
        EXPECT_EQ(m_record->experiments.load(), c.experiments);
        if (c.asks) {
            EXPECT_EQ(m_record->answer.load(), platform::IDNO);
        }
        EXPECT_TRUE(app->GetDocument()->GetThreadParam().endRun->IsSet());
        EXPECT_EQ(m_record->showLogs.load(), 0);
        EXPECT_TRUE(launcher.Started().empty());
        const std::string log = testsupport::ReadAll(LogExperiment::GetInstance()->GetPath());
        EXPECT_NE(log.find("!! @IDS_RUN_ENDED_BY_SIGNAL@ " + RunnerSignals::Name(c.signal) + " !!\r\n"),
                  std::string::npos)
            << log;
    }
}

// A signal while a pass shows a box (a syntax error, a refused response
// file, the replace question): the pass ends on the box's answer and must
// find the run already ended then, or it would open the log in a viewer.
// Checked where the box goes, before the pass can even wake, so the old
// order (answer first, end after) fails whatever the threads' timing.
TEST_F(SExpeAppTest, ASignalDuringABoxEndsTheRunBeforeTheBoxIsAnswered) {
    for (const RunnerIdentity& identity : {RunnerIdentity::Zandrel(), RunnerIdentity::Morvath()}) {
        SCOPED_TRACE(identity.programName);
        shelltest::RecordingLauncher launcher;
        m_plan = std::make_shared<FakePlan>();
        m_record = std::make_shared<FakeRecord>();
        m_plan->simulationShowsError = true;
        m_plan->simulationResult = 1;
        auto app = std::make_unique<SExpeApp>(identity, FakeEngine::Factory(m_plan, m_record), true);
        QPointer<QMessageBox> box;
        int endedWhenAnswered = -1;
        QObject::connect(app->GetPrompt(), &QtPrompt::boxShown, [&](QMessageBox* shown) {
            box = shown;
            QObject::connect(shown, &QDialog::finished,
                             [&] { endedWhenAnswered = app->GetDocument()->GetThreadParam().endRun->IsSet() ? 1 : 0; });
        });
        ASSERT_TRUE(app->InitInstance({.file = m_script}));
        ASSERT_TRUE(WaitFor([&] { return !box.isNull(); }));
        ASSERT_EQ(::kill(::getpid(), SIGTERM), 0);
        ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
        EXPECT_EQ(endedWhenAnswered, 1);
        EXPECT_EQ(m_record->showLogs.load(), 0);
        EXPECT_TRUE(launcher.Started().empty()) << "no viewer is called";
        EXPECT_EQ(m_record->experiments.load(), 0);
        EXPECT_EQ(app->GetExitCode(), 1);
    }
}

// Escape on a box of the run or on the strip's menu closes that box or menu
// and nothing else: the run goes on until Escape comes to the strip itself.
TEST_F(SExpeAppTest, EscapeInABoxOrAMenuOnlyClosesIt) {
    shelltest::RecordingLauncher launcher;
    m_plan->experimentAsks = true;
    m_plan->experimentWaitsForStop = true;
    auto app = MakeApp(true);
    QtPrompt* prompt = app->GetPrompt();
    ASSERT_NE(prompt, nullptr);
    QPointer<QMessageBox> box;
    QObject::connect(prompt, &QtPrompt::boxShown, [&](QMessageBox* shown) { box = shown; });
    ASSERT_TRUE(app->InitInstance({.file = m_script}));
    ASSERT_TRUE(WaitFor([&] { return !box.isNull() && box->isVisible(); }));
    QKeyEvent boxEscape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(box.data(), &boxEscape);
    // Answered as its No button would be.
    ASSERT_TRUE(WaitFor([&] { return m_record->answer.load() == platform::IDNO; }));
    const EXPE_THREAD_PARAM& param = app->GetDocument()->GetThreadParam();
    EXPECT_FALSE(param.stopRegular->IsSet());

    // The strip's right-click menu, closed by Escape while it is open.
    bool menuSeen = false;
    QTimer finder;
    QObject::connect(&finder, &QTimer::timeout, [&] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            menuSeen = qobject_cast<QMenu*>(popup) != nullptr;
            finder.stop();
            QKeyEvent menuEscape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(popup, &menuEscape);
        }
    });
    finder.start(10);
    SExpeMainFrm* frame = app->GetMainFrame();
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5), frame->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(frame, &menuEvent);
    finder.stop();
    EXPECT_TRUE(menuSeen);
    shelltest::Spin(100);
    EXPECT_FALSE(param.stopRegular->IsSet());
    EXPECT_FALSE(app->HasEnded());

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(frame, &escape);
    ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
    EXPECT_TRUE(m_record->stoppedBySignal.load());
}

TEST_F(SExpeAppTest, StoppingTheThreadsKeepsTheEventLoopRunning) {
    shelltest::RecordingPrompt prompt;
    shelltest::RecordingLauncher launcher;
    platform::ManualResetEvent gate;
    m_plan->simulationGate = &gate;
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({.file = m_script}));
    ASSERT_TRUE(WaitFor([&] { return m_record->simulations.load() == 1; }));
    // The simulation ignores its stop event for now; the close waits for it
    // without blocking the GUI: queued work still runs meanwhile.
    app->GetMainFrame()->close();
    bool ran = false;
    QMetaObject::invokeMethod(
        app.get(), [&] { ran = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(WaitFor([&] { return ran; }, 2000));
    shelltest::Spin(300);
    EXPECT_FALSE(app->HasEnded());
    gate.Set();
    ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
    EXPECT_EQ(m_record->experiments.load(), 0);
}

TEST_F(SExpeAppTest, SettingsAreReadOnceWhenTheDocumentOpens) {
    shelltest::RecordingPrompt prompt;
    shelltest::RecordingLauncher launcher;
    new LibRegistry("ZandrelPackage", "ORVIKdev");  // becomes the process-wide registry
    ASSERT_TRUE(LibRegistry::GetInstance()->WriteUserString("SubjectCode", "S01"));
    platform::ManualResetEvent gate;
    m_plan->simulationGate = &gate;
    auto app = MakeApp();
    ASSERT_TRUE(app->InitInstance({.file = m_script}));
    ASSERT_TRUE(WaitFor([&] { return m_record->simulations.load() == 1; }));
    // The configuration program chooses another subject during the check.
    ASSERT_TRUE(LibRegistry::GetInstance()->WriteUserString("SubjectCode", "S02"));
    gate.Set();
    ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
    std::lock_guard lock(m_record->mutex);
    EXPECT_EQ(m_record->subjects, (std::vector<std::string>{"S01", "S01"}));
}

TEST_F(SExpeAppTest, EachRunnerKeepsItsOwnLogAndWindowPlacement) {
    shelltest::RecordingPrompt prompt;
    // A settings store of its own: the placement an earlier case of this
    // program left (a web-page runner's) must not count as this one's.
    testsupport::TempDir settings;
    struct SettingsFolder {
        std::string previous;
        explicit SettingsFolder(const std::string& folder) : previous(std::getenv("XDG_CONFIG_HOME")) {
            ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
        }
        ~SettingsFolder() { ::setenv("XDG_CONFIG_HOME", previous.c_str(), 1); }
    } folder(settings.path().string());
    const std::string zandrelKey = "Software\\ORVIKdev\\SZandrelExperiment\\Workspace\\WindowPlacement";
    const std::string morvathKey = "Software\\ORVIKdev\\MorvathExpe\\Workspace\\WindowPlacement";
    // The identity decides, not the title: a renamed web-page runner stays one.
    RunnerIdentity renamed = RunnerIdentity::Morvath();
    renamed.title = "Zandrel Experiment";
    struct Case {
        RunnerIdentity identity;
        const char* log;
        const std::string& key;
    } cases[] = {
        {RunnerIdentity::Zandrel(), "ZandrelExperiment.log", zandrelKey},
        {renamed, "MorvathExperiment.log", morvathKey},
    };
    for (const auto& c : cases) {
        SExpeApp app(c.identity, FakeEngine::Factory(m_plan, m_record), false);
        ASSERT_TRUE(app.InitInstance({}));
        const std::string log = LogExperiment::GetInstance()->GetPath();
        EXPECT_EQ(log.substr(log.rfind('/') + 1), c.log);
        EXPECT_TRUE(LibRegistry::GetInstance()->DwordValueExists(HKEY_CURRENT_USER, c.key.c_str(), "Flags"));
        if (&c.key == &zandrelKey) {
            EXPECT_FALSE(LibRegistry::GetInstance()->DwordValueExists(HKEY_CURRENT_USER, morvathKey.c_str(), "Flags"));
        }
        app.GetMainFrame()->close();
        ASSERT_TRUE(WaitFor([&] { return app.HasEnded(); }));
    }
}

// The runner's start writes the values it reads and does not find with
// their defaults, in one save of the settings file, however many there are:
// a fresh store, one the configuration program wrote a run's ten values
// into, and one a start has filled already.
TEST_F(SExpeAppTest, TheStartSavesTheSettingsOnceAtMost) {
    shelltest::RecordingPrompt prompt;
    const std::string saved = std::getenv("XDG_CONFIG_HOME");
    const std::string folder = Env().scripts + "settings-once";
    const std::string hive = folder + "/ORVIKdev/registry.ini";
    const std::string runValues =
        "[Software\\ORVIKdev\\ZandrelPackage]\r\nDirStimuli=sz:\"/s\"\r\nDirResponse=sz:\"/r\"\r\n"
        "SubjectCode=sz:\"S01\"\r\nSubjectGroup=sz:\"1\"\r\nFirstName=sz:\"A\"\r\nLastName=sz:\"B\"\r\n"
        "SubjectInfo=sz:\"?\"\r\nJoystick=dword:0x00000000\r\nKeyboard=dword:0x00000001\r\n"
        "AuthoriseResponseOverwriting=dword:0x00000000\r\n";
    struct Case {
        const char* name;
        const char* before;  // nullptr: no settings file at all
        int saves;
    } cases[] = {
        {"a fresh store", nullptr, 1},
        {"the values of a run only", runValues.c_str(), 1},
        {"filled by an earlier start", "", 0},
    };
    ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!c.before) std::filesystem::remove_all(folder);
        if (c.before && *c.before) {
            std::filesystem::create_directories(folder + "/ORVIKdev");
            testsupport::WriteAll(hive, c.before);
        }
        int saves = 0;
        {
            testsupport::RecordingReplaceSteps steps;
            auto app = MakeApp();
            ASSERT_TRUE(app->InitInstance({.file = m_script}));
            for (const auto& call : steps.Calls())
                if (call.step == "rename" && call.to == hive) ++saves;
            app->GetMainFrame()->close();
            ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
        }
        EXPECT_EQ(saves, c.saves);
        // Whatever the start reads is there afterwards.
        const std::string text = testsupport::ReadAll(hive);
        for (const char* value : {"SubjectCode=", "FirstName=", "Language=", "MainWindowRect="})
            EXPECT_NE(text.find(value), std::string::npos) << value << " in\n" << text;
    }
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

TEST_F(SExpeAppTest, NoPlaceForTheSingleInstanceLockEndsTheProgramWithABox) {
    shelltest::RecordingPrompt prompt;
    // Neither the settings folder (a file stands where it would be made),
    // nor the runtime folder, nor the private temp folder can be used: the
    // latter is a file here too.
    const std::string saved[] = {std::getenv("XDG_RUNTIME_DIR"), std::getenv("TMPDIR"), std::getenv("XDG_CONFIG_HOME")};
    const std::string badTmp = Env().scripts + "badtmp";
    std::filesystem::create_directories(badTmp);
    testsupport::WriteAll(badTmp + "/zandrel-" + std::to_string(::getuid()), "");
    testsupport::WriteAll(badTmp + "/ORVIKdev", "");
    ::setenv("XDG_RUNTIME_DIR", (badTmp + "/none").c_str(), 1);
    ::setenv("TMPDIR", badTmp.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", badTmp.c_str(), 1);
    auto app = MakeApp();
    const bool started = app->InitInstance({.file = m_script});
    ::setenv("XDG_RUNTIME_DIR", saved[0].c_str(), 1);
    ::setenv("TMPDIR", saved[1].c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", saved[2].c_str(), 1);
    EXPECT_FALSE(started);
    EXPECT_FALSE(app->HandedOver());
    EXPECT_EQ(m_record->engines.load(), 0);
    const auto boxes = prompt.Boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, "Failed to register window class!");
}

TEST_F(SExpeAppTest, MissingLanguageFileShowsItsPathAndEndsBeforeAnyWindow) {
    shelltest::RecordingPrompt prompt;
    platform::SetProgramFolderForTests(Env().emptyFolder);
    auto app = MakeApp();
    EXPECT_FALSE(app->InitInstance({.file = m_script}));
    EXPECT_FALSE(app->HandedOver());
    EXPECT_EQ(app->GetMainFrame(), nullptr);
    EXPECT_EQ(m_record->engines.load(), 0);
    const auto boxes = prompt.Boxes();
    ASSERT_FALSE(boxes.empty());
    const std::string expected = "Ressource file not found " + Env().emptyFolder + "PackageString";
    EXPECT_EQ(boxes.back().text.rfind(expected, 0), 0u) << boxes.back().text;
    EXPECT_EQ(boxes.back().icon, platform::PromptIcon::Error);
}

TEST_F(SExpeAppTest, QtsOwnButtonsSpeakTheLanguageOfTheTextsWhileTheRunnerLives) {
    // A box's Yes and No as Qt writes them, mnemonic mark aside.
    const auto yesNo = [] {
        QMessageBox box(QMessageBox::Question, "c", "t", QMessageBox::Yes | QMessageBox::No);
        return QString(box.button(QMessageBox::Yes)->text() + "/" + box.button(QMessageBox::No)->text()).remove('&');
    };
    EXPECT_EQ(yesNo().toStdString(), "Yes/No");
    shelltest::RecordingPrompt prompt;
    {
        // The program folder holds the French texts only.
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({}));
        const QString shown = yesNo();
        app->GetMainFrame()->close();
        ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
        if (shown == "Yes/No") GTEST_SKIP() << "Qt's French catalogue (qtbase_fr.qm) is not installed";
        EXPECT_EQ(shown.toStdString(), "Oui/Non");
    }
    EXPECT_EQ(yesNo().toStdString(), "Yes/No");
}

// The box, and the same in the runner's log, where a lab looks after the
// session: in both runners.
TEST_F(SExpeAppTest, ScriptThatCannotBeReadEndsTheProgramWithABoxAndALogLine) {
    for (const RunnerIdentity& identity : {RunnerIdentity::Zandrel(), RunnerIdentity::Morvath()}) {
        SCOPED_TRACE(identity.programName);
        shelltest::RecordingPrompt prompt;
        m_record = std::make_shared<FakeRecord>();
        auto app = std::make_unique<SExpeApp>(identity, FakeEngine::Factory(m_plan, m_record), false);
        const std::string missing = Env().scripts + "missing.spt";
        EXPECT_FALSE(app->InitInstance({.file = missing}));
        EXPECT_EQ(m_record->engines.load(), 0);
        const auto boxes = prompt.Boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_NE(boxes[0].text.find("Cannot open the file"), std::string::npos);
        EXPECT_NE(boxes[0].text.find(missing), std::string::npos);
        const std::string log = testsupport::ReadAll(LogExperiment::GetInstance()->GetPath());
        EXPECT_NE(LogExperiment::GetInstance()->GetPath().find(identity.logName), std::string::npos);
        EXPECT_NE(log.find("!! Cannot open the file : " + missing + " !!\r\n"), std::string::npos) << log;
    }
}

TEST(SExpeAppCommandLine, OptionsAreAnsweredAndUnknownOnesRefused) {
    using Kind = ProgramStart::Request::Kind;
    const RunnerIdentity identity = RunnerIdentity::Zandrel();
    struct Case {
        std::vector<std::string> args;
        Kind action;
        std::string path;
        std::string error;
    } cases[] = {
        {{}, Kind::Go, "", ""},
        {{"a.spt"}, Kind::Go, "a.spt", ""},
        {{"my scripts/a b.spt"}, Kind::Go, "my scripts/a b.spt", ""},
        {{"--", "-style"}, Kind::Go, "-style", ""},
        {{"--", "--help"}, Kind::Go, "--help", ""},
        {{"-"}, Kind::Go, "-", ""},
        {{"--help"}, Kind::Help, "", ""},
        {{"-h"}, Kind::Help, "", ""},
        {{"a.spt", "--version"}, Kind::Version, "", ""},
        {{"--version"}, Kind::Version, "", ""},
        {{"-style"}, Kind::Refused, "", "unknown option '-style'"},
        {{"--verbose", "a.spt"}, Kind::Refused, "", "unknown option '--verbose'"},
        {{"a.spt", "b.spt"}, Kind::Refused, "", "one script path only, 'b.spt' is one too many"},
        {{"--", "a.spt", "b.spt"}, Kind::Refused, "", "one script path only, 'b.spt' is one too many"},
    };
    for (const auto& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += "[" + a + "]";
        SCOPED_TRACE(shown);
        const ProgramStart::Request line = ProgramStart::Read(c.args, SExpeApp::StartCommandLine(identity));
        EXPECT_EQ(line.kind, c.action);
        EXPECT_EQ(line.file, c.path);
        EXPECT_EQ(line.error, c.error);
    }
    const std::string usage = SExpeApp::Usage("SZandrelExperiment");
    EXPECT_EQ(usage.rfind("Usage: SZandrelExperiment [--] [SCRIPT]\n", 0), 0u) << usage;
}

TEST_F(SExpeAppTest, ScriptPathIsOneArgumentTakenWhole) {
    struct Case {
        std::vector<std::string> args;
        std::string path;
    } cases[] = {
        {{}, ""},
        {{"plain.spt"}, "plain.spt"},
        {{"my scripts/a b.spt"}, "my scripts/a b.spt"},
        {{"\"quoted\".spt"}, "\"quoted\".spt"},
        {{"--", "-style"}, "-style"},
        {{"--", "-platform"}, "-platform"},
        {{"--"}, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgramStart::Read(c.args, SExpeApp::StartCommandLine(RunnerIdentity::Zandrel())).file, c.path);

    // Such paths reach the engines unchanged, however long.
    const std::string deep = Env().scripts + std::string(120, 'd') + "/" + std::string(120, 'e') + "/";
    std::filesystem::create_directories(deep);
    const std::string paths[] = {Env().scripts + "-x \"a b\" %s.spt", deep + std::string(100, 'f') + ".spt"};
    ASSERT_GT(paths[1].size(), 360u);
    for (const std::string& path : paths) {
        testsupport::WriteAll(path, "[INFORMATION]\r\n");
        m_record = std::make_shared<FakeRecord>();
        m_plan->simulationResult = 1;
        shelltest::RecordingPrompt prompt;
        shelltest::RecordingLauncher launcher;
        auto app = MakeApp();
        ASSERT_TRUE(app->InitInstance({.file = path}));
        ASSERT_TRUE(WaitFor([&] { return app->HasEnded(); }));
        std::lock_guard lock(m_record->mutex);
        EXPECT_EQ(m_record->scriptPaths, (std::vector<std::string>{path}));
    }
}

}  // namespace
