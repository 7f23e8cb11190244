/*
 * Tests the experiment log, whose files land in a private logs folder and whose error boxes use
 * the texts of a small table. The tests cover several areas: where Create puts a file and with
 * which rights, how Write formats, cuts, filters and flushes lines, and which log GetInstance
 * hands out. They also cover how ShowLog reports a viewer that fails, and whether boxes work from
 * a worker thread. Some tests fork so that a killed or ending process can be checked from outside.
 * Tests that change TMPDIR restore it before their first assertion.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ConfigTestSupport.h"
#include "FileReplace.h"
#include "LibResourceString.h"
#include "LogExperiment.h"
#include "Process.h"
#include "RecordingReplaceSteps.h"

namespace {

using testsupport::ReadAll;
using testsupport::RecordingPrompt;
using testsupport::TempDir;
using testsupport::WriteAll;

// These are the texts the log's boxes are built from; the tests compare captions and texts against
// them. IDS_CANNOT_SHOW_LOG keeps its %s, and the ShowLog test expects that %s unexpanded in the
// box.
const char* kTexts =
    "[STRING_USUAL]\r\n"
    "IDS_SYSTEM_ERROR=System failure\r\n"
    "IDS_CANNOT_CREATE_FILE=Cannot create\r\n"
    "IDS_CONFIG_ERROR=Config failure\r\n"
    "IDS_CANNOT_SHOW_LOG=No viewer %s\r\n"
    "IDS_LOG_FILE=Experiment log\r\n";

class LogExperimentTest : public ::testing::Test {
protected:
    // The texts must be loaded before any log raises a box. The folder override must be set before
    // any Create, because Create places the file in that folder.
    void SetUp() override {
        WriteAll(m_dir.file("texts.ini"), kTexts);
        ASSERT_TRUE(m_texts.Init("STRING_USUAL", m_dir.file("texts.ini").c_str()));
        std::filesystem::create_directories(m_dir.path() / "logs");
        LogExperiment::SetFolderOverride(m_dir.file("logs"));
    }
    // Clears the override so a later test does not write into a folder removed along with m_dir.
    void TearDown() override { LogExperiment::SetFolderOverride(""); }

    // This is where a log named ZandrelExperiment.log is expected to land, whatever folder the
    // caller's name carries.
    std::string LogFile() const { return m_dir.file("logs") + "/ZandrelExperiment.log"; }

    TempDir m_dir;
    LibResourceString m_texts;
};

// A save that had to rewrite its file in place (its folder refuses new
// files) is no longer replaced whole at once: the program's log says so.
TEST_F(LogExperimentTest, AnInPlaceSaveIsSaidInTheLog) {
    LogExperiment log;
    ASSERT_TRUE(log.Create("ZandrelExperiment.log", true));
    const std::string file = m_dir.file("script.spt");
    WriteAll(file, "TITLE=Old\r\n");
    {
        testsupport::RecordingReplaceSteps steps;
        // Failing the create step with EACCES makes ReplaceFile rewrite the file in place. It
        // reports this in outcome.inPlace and, while a log exists, as a log line naming the file.
        steps.FailAt("create", EACCES);
        platform::ReplaceOutcome outcome;
        ASSERT_TRUE(platform::ReplaceFile(file, "TITLE=New\r\n", -1, nullptr, &outcome));
        EXPECT_TRUE(outcome.inPlace);
    }
    EXPECT_NE(ReadAll(LogFile()).find("in place, its folder refuses new files: " + file), std::string::npos)
        << ReadAll(LogFile());
    // Resets the save report to none so the next tests start without one.
    platform::SetSaveReport(nullptr);
}

TEST_F(LogExperimentTest, CreateEmptiesTheLogInTheLogFolder) {
    // The old content is there to show that Create with true truncates an existing log.
    WriteAll(LogFile(), "old run\r\n");
    LogExperiment log;
    // The folder part of the name is dropped and only the file name is kept in the log folder. The
    // backslash-separated name below behaves the same way.
    EXPECT_TRUE(log.Create("some/folder/ZandrelExperiment.log", true));
    EXPECT_TRUE(log.IsCreated());
    EXPECT_EQ(log.GetPath(), LogFile());
    EXPECT_EQ(ReadAll(LogFile()), "");
    struct stat st {};
    ASSERT_EQ(::stat(LogFile().c_str(), &st), 0);
    // The new log is readable and writable by its owner only.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    EXPECT_TRUE(log.Create("C:\\Windows\\Temp\\MorvathExperiment.log", true));
    EXPECT_EQ(log.GetPath(), m_dir.file("logs") + "/MorvathExperiment.log");
}

TEST_F(LogExperimentTest, LineFormatAndVerbosity) {
    struct Case {
        bool verbose;
        const char* message;
        const char* written;  // null: not written
    };
    // With verbose on, a plain line gets a leading tab; with it off, a plain line is dropped. A
    // line whose first character is ! is written in both modes and without a tab. A leading space
    // makes a line plain.
    const Case cases[] = {
        {true, "!Missing key", "!Missing key\r\n"},
        {false, "!Missing key", "!Missing key\r\n"},
        {true, "Trial 3", "\tTrial 3\r\n"},
        {false, "Trial 3", nullptr},
        {true, " !not an error", "\t !not an error\r\n"},
        {false, " !not an error", nullptr},
        {true, "", "\t\r\n"},
        // Line breaks inside a message are CR LF like the line's end.
        {true, "\n== heading ==\n", "\t\r\n== heading ==\r\n\r\n"},
        {true, "a\r\nb", "\ta\r\nb\r\n"},
        {false, "!x\ny", "!x\r\ny\r\n"},
    };
    // Each case gets a fresh log, and Create truncates, so the file holds only that case's output.
    for (const Case& c : cases) {
        LogExperiment log;
        ASSERT_TRUE(log.Create("ZandrelExperiment.log", true));
        log.SetVerbose(c.verbose);
        EXPECT_EQ(log.IsVerbose(), c.verbose);
        // The message is passed through %s, so its own characters are never read as a format.
        log.Write("%s", c.message);
        EXPECT_EQ(ReadAll(LogFile()), c.written ? c.written : "") << c.message << " verbose " << c.verbose;
    }
}

// The first error since the log was created or told to forget: the reason a
// box of the engine names.
TEST_F(LogExperimentTest, FirstErrorIsKeptUntilForgotten) {
    // GetFirstError holds the first ! line, marks included, since Create or ForgetErrors. Plain
    // lines and later errors leave it unchanged.
    LogExperiment log;
    ASSERT_TRUE(log.Create("ZandrelExperiment.log", true));
    EXPECT_EQ(log.GetFirstError(), "");
    log.Write("%s", "fine");
    log.SetVerbose(false);
    log.Write("%s", "!! first !!");
    log.Write("%s", "!! second !!");
    EXPECT_EQ(log.GetFirstError(), "!! first !!");
    log.ForgetErrors();
    EXPECT_EQ(log.GetFirstError(), "");
    log.Write("%s", "!! third !!");
    EXPECT_EQ(log.GetFirstError(), "!! third !!");
    // A new Create also clears the kept error.
    ASSERT_TRUE(log.Create("ZandrelExperiment.log", true));
    EXPECT_EQ(log.GetFirstError(), "");
}

TEST_F(LogExperimentTest, MessagesAreFormattedAndCut) {
    LogExperiment log;
    ASSERT_TRUE(log.Create("ZandrelExperiment.log", true));
    // Only the format is expanded, and %% gives a single %. The argument text 100 %d %s is copied
    // as it stands.
    log.Write("%d%% of %s", 50, "100 %d %s");
    std::string longText(3000, 'x');
    log.Write("!%s", longText.c_str());
    // The 3000-x error comes out as ! plus MAX_MESSAGE - 1 x's, which is MAX_MESSAGE characters
    // before CR LF.
    std::string expected = "\t50% of 100 %d %s\r\n!" + std::string(LogExperiment::MAX_MESSAGE - 1, 'x') + "\r\n";
    EXPECT_EQ(ReadAll(LogFile()), expected);
}

TEST_F(LogExperimentTest, WithoutCreateLinesGoOnlyToAnExistingFile) {
    LogExperiment log;
    // With false, Create opens no new file and returns false, so the line that follows has nowhere
    // to go.
    EXPECT_FALSE(log.Create("ZandrelExperiment.log", false));
    log.Write("lost");
    EXPECT_FALSE(std::filesystem::exists(LogFile()));

    WriteAll(LogFile(), "kept\r\n");
    // Create still returns false, yet the existing file now receives the error line after its old
    // content.
    EXPECT_FALSE(log.Create("ZandrelExperiment.log", false));
    log.Write("!appended");
    EXPECT_EQ(ReadAll(LogFile()), "kept\r\n!appended\r\n");
}

// The file stays open between lines, yet every line is in the file as soon
// as Write returns: a run killed right after keeps all of them. A log file
// removed meanwhile is not written into unseen.
TEST_F(LogExperimentTest, OpenLogKeepsEveryLineOfAKilledRunAndFollowsARemovedFile) {
    LogExperiment log;
    ASSERT_TRUE(log.Create("ZandrelExperiment.log", true));
    // The child writes 100 error lines through the log it inherited, then kills itself with
    // SIGKILL, so no destructor or flush runs. The parent then expects every line in the file,
    // which shows each Write reaches the file before it returns.
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        for (int i = 0; i < 100; ++i) log.Write("!line %d", i);
        ::kill(::getpid(), SIGKILL);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // WIFSIGNALED shows the child died by the signal rather than through _exit.
    ASSERT_TRUE(WIFSIGNALED(status));
    std::string expected;
    for (int i = 0; i < 100; ++i) expected += "!line " + std::to_string(i) + "\r\n";
    EXPECT_EQ(ReadAll(LogFile()), expected);

    log.Write("!before");
    // The file is replaced by a new one with the same name. The next line must go into the new
    // file, and !before, written into the old one, is gone with it.
    std::filesystem::remove(LogFile());
    WriteAll(LogFile(), "new\r\n");
    log.Write("!after");
    EXPECT_EQ(ReadAll(LogFile()), "new\r\n!after\r\n");

    // With the file removed and not recreated, Write must not create it again.
    std::filesystem::remove(LogFile());
    log.Write("!lost");
    EXPECT_FALSE(std::filesystem::exists(LogFile()));
}

TEST_F(LogExperimentTest, ThreadsLoseAndMixNoLine) {
    LogExperiment log;
    ASSERT_TRUE(log.Create("ZandrelExperiment.log", true));
    // 8 threads times 1000 lines means the file must hold exactly 8000 lines.
    constexpr int kThreads = 8;
    constexpr int kLines = 1000;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&log, t] {
            for (int i = 0; i < kLines; ++i)
                log.Write("thread %d line %d %s", t, i, "padding padding padding padding padding");
        });
    }
    for (std::thread& thread : threads) thread.join();

    std::istringstream in(ReadAll(LogFile()));
    std::vector<int> next(kThreads, 0);
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        int t = -1;
        int i = -1;
        char padding[64] = {};
        // getline stops at LF, so each line keeps its CR. The scan checks the shape, and the exact
        // comparison below rules out text mixed from two threads.
        ASSERT_EQ(std::sscanf(line.c_str(), "\tthread %d line %d %63[a-z ]\r", &t, &i, padding), 3) << line;
        ASSERT_EQ(line, "\tthread " + std::to_string(t) + " line " + std::to_string(i) +
                            " padding padding padding padding padding\r");
        ASSERT_GE(t, 0);
        ASSERT_LT(t, kThreads);
        // Each thread's lines arrive in the order it wrote them.
        ASSERT_EQ(i, next[static_cast<size_t>(t)]) << "thread " << t;
        ++next[static_cast<size_t>(t)];
    }
    EXPECT_EQ(count, kThreads * kLines);
}

// A symbolic link planted where the log goes must make Create fail instead of truncating the
// link's target. The victim file keeps its text, and exactly one box names the log path.
TEST_F(LogExperimentTest, PlantedLinkIsNeverFollowed) {
    std::string victim = m_dir.file("victim.txt");
    WriteAll(victim, "precious");
    std::filesystem::create_symlink(victim, LogFile());
    RecordingPrompt prompt;
    LogExperiment log;
    EXPECT_FALSE(log.Create("ZandrelExperiment.log", true));
    log.Write("!error");
    EXPECT_EQ(ReadAll(victim), "precious");
    ASSERT_EQ(prompt.Boxes().size(), 1u);
    EXPECT_EQ(prompt.Boxes()[0].caption, "System failure");
    // The box text joins IDS_CANNOT_CREATE_FILE, the word Log and the quoted full path.
    EXPECT_EQ(prompt.Boxes()[0].text, "Cannot create Log '" + LogFile() + "'");
    EXPECT_EQ(prompt.Boxes()[0].icon, platform::PromptIcon::Error);
}

TEST_F(LogExperimentTest, DefaultFolderIsTheUsersPrivateTempFolder) {
    // Without the override, the log goes into a per-user folder, zandrel- followed by the uid,
    // under TMPDIR. That folder is created with rights 0700.
    LogExperiment::SetFolderOverride("");
    std::filesystem::create_directories(m_dir.path() / "tmp");
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", m_dir.file("tmp").c_str(), 1);
    LogExperiment log;
    bool created = log.Create("ZandrelExperiment.log", true);
    // TMPDIR is restored before the first assertion, because a failed ASSERT returns from the test
    // and would leave it changed.
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ASSERT_TRUE(created);
    std::string folder = m_dir.file("tmp") + "/zandrel-" + std::to_string(::getuid()) + "/";
    EXPECT_EQ(log.GetPath(), folder + "ZandrelExperiment.log");
    struct stat st {};
    ASSERT_EQ(::stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// A per-user folder that already exists with all rights open to everyone is refused. Create fails,
// no file is made, the following Write is lost, and the box names only the file name.
TEST_F(LogExperimentTest, TempFolderOpenToOthersIsRefused) {
    LogExperiment::SetFolderOverride("");
    std::string folder = m_dir.file("tmp") + "/zandrel-" + std::to_string(::getuid());
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::all);
    const char* old = std::getenv("TMPDIR");
    std::string saved = old ? old : "";
    ::setenv("TMPDIR", m_dir.file("tmp").c_str(), 1);
    RecordingPrompt prompt;
    LogExperiment log;
    bool created = log.Create("ZandrelExperiment.log", true);
    log.Write("!lost");
    if (old)
        ::setenv("TMPDIR", saved.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    EXPECT_FALSE(created);
    EXPECT_FALSE(std::filesystem::exists(folder + "/ZandrelExperiment.log"));
    ASSERT_EQ(prompt.Boxes().size(), 1u);
    EXPECT_EQ(prompt.Boxes()[0].text, "Cannot create Log 'ZandrelExperiment.log'");
}

TEST_F(LogExperimentTest, LastConstructedLogIsTheInstance) {
    {
        LogExperiment first;
        LogExperiment second;
        // Each newly constructed log becomes the instance, so the later of two live logs wins.
        EXPECT_EQ(LogExperiment::GetInstance(), &second);
    }
    // Without a live log, one without a path is made: its lines go nowhere.
    LogExperiment* made = LogExperiment::GetInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetPath(), "");
    made->Write("!nowhere");
    EXPECT_EQ(LogExperiment::GetInstance(), made);
    // A log made and gone again hands the lines back to that same one.
    { LogExperiment passing; }
    // Constructing and destroying another log does not replace the made one as the instance.
    EXPECT_EQ(LogExperiment::GetInstance(), made);
}

// A line that reaches the process's log after its owner has gone (a Qt
// message as the application ends, a device's late report) goes to the
// same file, and nothing is said on the standard error. Each case runs in a
// process of its own.
TEST_F(LogExperimentTest, ALineAfterTheLogsEndStillReachesItsFileSilently) {
    // Each case forks so the child's stderr can be sent to a file and checked empty. The lines
    // written after the log object is gone land in a file the parent then inspects.
    struct Case {
        const char* name;
        bool createFile;
        const char* file;  // nullptr: none is made
    } cases[] = {
        {"after the end of a log with its file", true, "!before\r\n!after\r\n\tverbose after\r\n"},
        {"after the end of a log without a file", false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(LogFile());
        const std::string err = m_dir.file("stderr");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // File descriptor 2 is redirected into this file, so anything the log writes to
            // standard error shows up in it.
            const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(fd, 2);
            {
                LogExperiment log;
                // In the second case the file was removed, and Create with false makes none, so
                // the later lines must not create it.
                log.Create("ZandrelExperiment.log", c.createFile);
                log.Write("!before");
            }
            // The log above is destroyed. GetInstance still hands lines to the same file, and the
            // expected text has a tab before verbose after, so verbose stays on.
            LogExperiment::GetInstance()->Write("!after");
            LogExperiment::GetInstance()->Write("verbose after");
            // _exit keeps the child from returning into the test runner it copied at the fork.
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_EQ(ReadAll(err), "");
        if (c.file) {
            EXPECT_EQ(ReadAll(LogFile()), c.file);
        } else {
            EXPECT_FALSE(std::filesystem::exists(LogFile()));
        }
    }
}

TEST_F(LogExperimentTest, ShowLogStartsTheViewerOnThePath) {
    ::setenv("ZANDREL_TEXT_VIEWER", "my-viewer", 1);
    std::vector<std::vector<std::string>> started;
    bool launchWorks = true;
    int viewerStatus = 0;
    // The hook stands in for starting the viewer. It records argv, reports viewerStatus as the
    // exit code and returns launchWorks as whether the start succeeded.
    platform::SetLauncherForTests([&](const std::vector<std::string>& argv, bool, int* code) {
        started.push_back(argv);
        if (code) *code = viewerStatus;
        return launchWorks;
    });
    RecordingPrompt prompt;
    LogExperiment log;
    // Create fails here, yet the log path is still passed to the viewer.
    log.Create("ZandrelExperiment.log", false);  // no file: the viewer says so itself
    EXPECT_TRUE(log.ShowLog());
    ASSERT_EQ(started.size(), 1u);
    // The viewer named in ZANDREL_TEXT_VIEWER is argv[0], and the log path is the last argument.
    EXPECT_EQ(started[0].front(), "my-viewer");
    EXPECT_EQ(started[0].back(), LogFile());
    EXPECT_TRUE(prompt.Boxes().empty());

    launchWorks = false;
    EXPECT_FALSE(log.ShowLog());
    ASSERT_EQ(prompt.Boxes().size(), 1u);
    // Named after the log, not after an error: the run may have ended by
    // an Escape.
    EXPECT_EQ(prompt.Boxes()[0].caption, "Experiment log");
    // Shown as it stands, with where the log is.
    EXPECT_EQ(prompt.Boxes()[0].text, "No viewer %s\n" + LogFile());

    // A viewer that starts and then finds nothing to show text with: the
    // same box, whether the caller waits for its verdict or not.
    launchWorks = true;
    // With status 3 the start succeeds, so ShowLog returns true, but a box is still raised.
    viewerStatus = 3;
    for (bool wait : {false, true}) {
        EXPECT_TRUE(log.ShowLog(wait));
        EXPECT_EQ(prompt.Boxes().back().text, "No viewer %s\n" + LogFile()) << wait;
    }
    // One box from the failed start plus one for each wait mode makes three.
    EXPECT_EQ(prompt.Boxes().size(), 3u);
    // The hook and the variable are reset so later tests use the real launcher.
    platform::SetLauncherForTests(nullptr);
    ::unsetenv("ZANDREL_TEXT_VIEWER");
}

TEST_F(LogExperimentTest, BoxesWorkFromAWorkerThread) {
    // The recorded prompt answers the boxes in order: yes, then no, then OK.
    RecordingPrompt prompt({platform::IDYES, platform::IDNO, platform::IDOK});
    int answers[3] = {};
    std::thread worker([&answers] {
        // AskYesNo works both as a static call and through the instance. Its argument a%sb.rsp is
        // inserted as it stands and not read as a format.
        answers[0] = LogExperiment::AskYesNo("Question", "Replace %s?", "a%sb.rsp");
        answers[1] = LogExperiment::GetInstance()->AskYesNo("Question", "%s", "again");
        answers[2] = LogExperiment::ShowError("Error", "code %d", 7);
    });
    worker.join();
    EXPECT_EQ(answers[0], platform::IDYES);
    EXPECT_EQ(answers[1], platform::IDNO);
    EXPECT_EQ(answers[2], platform::IDOK);
    std::vector<testsupport::Box> boxes = prompt.Boxes();
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_EQ(boxes[0].text, "Replace a%sb.rsp?");
    EXPECT_EQ(boxes[0].buttons, platform::PromptButtons::YesNo);
    EXPECT_EQ(boxes[0].icon, platform::PromptIcon::Question);
    EXPECT_EQ(boxes[2].text, "code 7");
    EXPECT_EQ(boxes[2].buttons, platform::PromptButtons::Ok);
    EXPECT_EQ(boxes[2].icon, platform::PromptIcon::Error);
}

}  // namespace
