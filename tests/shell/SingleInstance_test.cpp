#include <gtest/gtest.h>

#include <QLocalServer>
#include <QLockFile>
#include <QProcess>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <unistd.h>

#include "FakeEngine.h"
#include "SExpeApp.h"
#include "SExpeMainFrm.h"
#include "ShellTestSupport.h"
#include "SingleInstance.h"

namespace {

using shelltest::Env;
using shelltest::WaitFor;

class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { Env(); }
    static QString FakeRunner() { return QCoreApplication::applicationDirPath() + "/shell_fake_runner"; }
};

TEST_F(SingleInstanceTest, SecondCopyAsksTheFirstToComeForwardAndTheLockOutlivesNoOne) {
    auto first = std::make_unique<SingleInstance>("LockProbe");
    EXPECT_EQ(first->GetName(), "LockProbe-" + std::to_string(::getuid()));
    ASSERT_TRUE(first->Register());
    int raised = 0;
    QObject::connect(first.get(), &SingleInstance::raiseRequested, [&] { ++raised; });

    SingleInstance second("LockProbe");
    EXPECT_FALSE(second.Register());
    EXPECT_FALSE(second.Failed());
    ASSERT_TRUE(WaitFor([&] { return raised == 1; }));

    // Another program is not another copy.
    SingleInstance other("OtherProbe");
    EXPECT_TRUE(other.Register());

    // The lock goes with its holder.
    first.reset();
    SingleInstance third("LockProbe");
    EXPECT_TRUE(third.Register());
}

// Sets XDG_CONFIG_HOME, the settings' folder and with it the lock's, for the
// life of the object.
class SettingsFolder {
public:
    explicit SettingsFolder(const std::string& folder) {
        if (const char* value = std::getenv("XDG_CONFIG_HOME")) m_previous = value;
        std::filesystem::create_directories(folder);
        ::setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    }
    ~SettingsFolder() { ::setenv("XDG_CONFIG_HOME", m_previous.c_str(), 1); }

private:
    std::string m_previous;
};

TEST_F(SingleInstanceTest, ALongSettingsFolderStillLetsTheSecondCopyRaiseTheFirst) {
    // Far beyond the 107 bytes of a socket file's address.
    std::string folder = Env().scripts + "a-settings-folder-with-a-long-name";
    while (folder.size() < 140) folder += "/and-deeper";
    SettingsFolder settings(folder);
    ASSERT_EQ(SingleInstance::Folder(), folder + "/ORVIKdev/");

    SingleInstance first("LongProbe");
    ASSERT_TRUE(first.Register());
    EXPECT_EQ(first.ServerProblem(), "");
    EXPECT_LT(first.ServerName().size(), 64);
    int raised = 0;
    QObject::connect(&first, &SingleInstance::raiseRequested, [&] { ++raised; });
    SingleInstance second("LongProbe");
    EXPECT_FALSE(second.Register());
    EXPECT_FALSE(second.Failed());
    EXPECT_TRUE(WaitFor([&] { return raised == 1; }));
}

TEST_F(SingleInstanceTest, AServerThatCannotListenLeavesTheCopyRunningAloneAndSaysWhy) {
    SettingsFolder settings(Env().scripts + "taken");
    SingleInstance probe("TakenProbe");
    // Another process of the machine holds the name already.
    QLocalServer squatter;
    squatter.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    ASSERT_TRUE(squatter.listen(probe.ServerName()));
    EXPECT_TRUE(probe.Register());
    EXPECT_FALSE(probe.Failed());
    EXPECT_NE(probe.ServerProblem().find("a later copy cannot bring this one forward"), std::string::npos)
        << probe.ServerProblem();
    // The lock still makes it the only copy.
    SingleInstance second("TakenProbe");
    EXPECT_FALSE(second.Register());
    EXPECT_FALSE(second.Failed());
}

// The runner keeps a log: the start-up's word on the lock goes there, not to
// a standard error a lab's script may never show.
TEST_F(SingleInstanceTest, ARunnerThatCannotListenSaysWhyInItsLog) {
    SettingsFolder settings(Env().scripts + "taken-runner");
    platform::SetProgramFolderForTests(Env().programFolder);
    shelltest::RecordingPrompt prompt;
    QLocalServer squatter;
    squatter.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    ASSERT_TRUE(squatter.listen(SingleInstance(RunnerIdentity::Zandrel().programName).ServerName()));
    auto plan = std::make_shared<FakePlan>();
    auto record = std::make_shared<FakeRecord>();
    SExpeApp app(RunnerIdentity::Zandrel(), FakeEngine::Factory(plan, record), false);
    ASSERT_TRUE(app.InitInstance({}));
    const std::string log = testsupport::ReadAll(LogExperiment::GetInstance()->GetPath());
    EXPECT_NE(log.find("a later copy cannot bring this one forward"), std::string::npos) << log;
    app.GetMainFrame()->close();
    ASSERT_TRUE(WaitFor([&] { return app.HasEnded(); }));
    platform::SetProgramFolderForTests("");
}

TEST_F(SingleInstanceTest, SecondRunnerRaisesTheFirstAndEndsWithoutTouchingItsLog) {
    platform::SetProgramFolderForTests(Env().programFolder);
    shelltest::RecordingPrompt prompt;
    auto plan = std::make_shared<FakePlan>();
    auto record = std::make_shared<FakeRecord>();
    SExpeApp app(RunnerIdentity::Zandrel(), FakeEngine::Factory(plan, record), false);
    ASSERT_TRUE(app.InitInstance({}));
    LogExperiment* log = LogExperiment::GetInstance();
    ASSERT_TRUE(log->IsCreated());
    log->Write("!%s", "line of the running copy");
    const std::string before = testsupport::ReadAll(log->GetPath());
    ASSERT_NE(before.find("line of the running copy"), std::string::npos);

    const std::string script = Env().scripts + "second.spt";
    testsupport::WriteAll(script, "[INFORMATION]\r\n");
    const std::string recordFile = Env().scripts + "second.record";
    QProcess second;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("FAKE_RUNNER_RECORD", QString::fromStdString(recordFile));
    second.setProcessEnvironment(environment);
    second.start(FakeRunner(), {QString::fromStdString(script)});
    ASSERT_TRUE(second.waitForStarted(5000));
    // The first copy keeps running its event loop while the second hands over.
    ASSERT_TRUE(WaitFor([&] { return second.state() == QProcess::NotRunning && app.GetRaiseCount() == 1; }));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    // Nothing ran: a lab's script must not read the hand-over as a run.
    EXPECT_EQ(second.exitCode(), 1);
    EXPECT_EQ(second.readAllStandardError().toStdString(),
              "SZandrelExperiment: another copy is running; it was brought to the front and this one ends.\n");
    EXPECT_EQ(testsupport::ReadAll(log->GetPath()), before);
    EXPECT_EQ(testsupport::ReadAll(recordFile), "");
    EXPECT_FALSE(app.HasEnded());

    app.GetMainFrame()->close();
    ASSERT_TRUE(WaitFor([&] { return app.HasEnded(); }));
    platform::SetProgramFolderForTests("");
}

// The one copy per user holds whatever the later copy's session: one
// started with another temporary folder and no runtime folder (cron, su,
// ssh, a second login) reads the same settings, the same subject, and hands
// over as one of the same session does. One that reads other settings is
// another user's copy as far as the guard goes, and runs (the response
// file's own lock keeps two runs of one subject apart).
TEST_F(SingleInstanceTest, ALaterCopyHandsOverWhateverItsTemporaryAndRuntimeFolders) {
    platform::SetProgramFolderForTests(Env().programFolder);
    shelltest::RecordingPrompt prompt;
    auto plan = std::make_shared<FakePlan>();
    auto record = std::make_shared<FakeRecord>();
    SExpeApp app(RunnerIdentity::Zandrel(), FakeEngine::Factory(plan, record), false);
    ASSERT_TRUE(app.InitInstance({}));
    const std::string script = Env().scripts + "later.spt";
    testsupport::WriteAll(script, "[INFORMATION]\r\n");
    const std::string other = Env().scripts + "other-session";
    std::filesystem::create_directories(other + "/tmp");
    std::filesystem::create_directories(other + "/config");
    struct Case {
        const char* name;
        std::function<void(QProcessEnvironment&)> session;
        bool handsOver;
    } cases[] = {
        {"the same session", [](QProcessEnvironment&) {}, true},
        {"another TMPDIR, no XDG_RUNTIME_DIR",
         [&](QProcessEnvironment& e) {
             e.insert("TMPDIR", QString::fromStdString(other + "/tmp"));
             e.remove("XDG_RUNTIME_DIR");
         },
         true},
        {"other settings",
         [&](QProcessEnvironment& e) { e.insert("XDG_CONFIG_HOME", QString::fromStdString(other + "/config")); },
         false},
    };
    int raised = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string recordFile = Env().scripts + "later.record";
        std::filesystem::remove(recordFile);
        QProcess later;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FAKE_RUNNER_RECORD", QString::fromStdString(recordFile));
        c.session(environment);
        later.setProcessEnvironment(environment);
        later.start(FakeRunner(), {QString::fromStdString(script)});
        ASSERT_TRUE(later.waitForStarted(5000));
        if (c.handsOver) ++raised;
        ASSERT_TRUE(
            WaitFor([&] { return later.state() == QProcess::NotRunning && app.GetRaiseCount() == raised; }, 30000));
        EXPECT_EQ(later.exitCode(), c.handsOver ? 1 : 0) << later.readAllStandardError().toStdString();
        // Nothing ran in a copy that handed over; the other ran its passes.
        EXPECT_EQ(testsupport::ReadAll(recordFile), c.handsOver ? "" : script + "\n" + script + "\n");
    }
    app.GetMainFrame()->close();
    ASSERT_TRUE(WaitFor([&] { return app.HasEnded(); }));
    platform::SetProgramFolderForTests("");
}

TEST_F(SingleInstanceTest, RunnerTakesAScriptPathThatLooksLikeAnOptionWhole) {
    // "-platform" would be an option of the GUI toolkit; after "--" it is a
    // file. Alone it is an option the runner does not know: refused.
    {
        QProcess runner;
        runner.start(FakeRunner(), {"-platform"});
        ASSERT_TRUE(runner.waitForFinished(15000));
        EXPECT_EQ(runner.exitCode(), 2);
        EXPECT_NE(runner.readAllStandardError().toStdString().find("unknown option '-platform'"), std::string::npos);
    }
    struct Case {
        QStringList args;
        std::string file;
    } cases[] = {
        {{"--", "-platform"}, "-platform"},
        {{"--", "-style x.spt"}, "-style x.spt"},
        {{"a \"b\" c.spt"}, "a \"b\" c.spt"},
    };
    for (const auto& c : cases) {
        const std::string folder = Env().scripts;
        testsupport::WriteAll(folder + c.file, "[INFORMATION]\r\n");
        const std::string recordFile = folder + "odd.record";
        std::remove(recordFile.c_str());
        QProcess runner;
        runner.setWorkingDirectory(QString::fromStdString(folder));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("FAKE_RUNNER_RECORD", QString::fromStdString(recordFile));
        runner.setProcessEnvironment(environment);
        runner.start(FakeRunner(), c.args);
        ASSERT_TRUE(runner.waitForFinished(15000)) << c.file;
        EXPECT_EQ(runner.exitCode(), 0) << c.file << runner.readAllStandardError().toStdString();
        // Verification and run both got the path unchanged.
        EXPECT_EQ(testsupport::ReadAll(recordFile), c.file + "\n" + c.file + "\n") << c.file;
    }
}

TEST_F(SingleInstanceTest, CopyThatDiedLeavesNoLockBehind) {
    // A runner without script stays on screen until closed; it is killed instead.
    QProcess crashed;
    crashed.start(FakeRunner(), {});
    ASSERT_TRUE(crashed.waitForStarted(5000));
    const std::string name = RunnerIdentity::Zandrel().programName;
    // The copy holds the lock once its process id is in the file: the file
    // exists a moment before that, and a copy killed in between leaves a lock
    // that names no one (a busy machine can stretch that moment).
    const QString lockPath = QString::fromStdString(SingleInstance(name).LockPath());
    ASSERT_TRUE(WaitFor(
        [&] {
            qint64 pid = 0;
            QString host, application;
            return QLockFile(lockPath).getLockInfo(&pid, &host, &application) && pid == crashed.processId();
        },
        15000));
    {
        SingleInstance probe(name);
        EXPECT_FALSE(probe.Register()) << "the running copy holds the lock";
    }
    crashed.kill();
    ASSERT_TRUE(crashed.waitForFinished(5000));
    SingleInstance next(name);
    EXPECT_TRUE(next.Register());
}

}  // namespace
