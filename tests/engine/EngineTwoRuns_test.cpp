// Two runners started on one subject's response file: the first holds the
// file from the check of its start to the end of its run, and a second one,
// from any environment or any user who may write the file, is refused before
// it asks anything; the first run's lines stay whole. A first runner that was
// killed holds nothing, and the second then runs; a folder that cannot hold
// a lock is said in the log, and the second start goes on as it always did
// (the question about the existing file, here answered No).
#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "FileLock.h"
#include "ResponseFileLock.h"
#include "TestEngine.h"

using namespace enginetest;
using testsupport::ReadAll;

namespace {

constexpr int kRows = 5;

std::string Script() {
    std::string text = "[INFORMATION]\r\nTITLE=Two runs\r\n\r\n[TRIAL_DATA]\r\nFIELDS=<WORD>\r\n";
    for (int r = 1; r <= kRows; ++r) text += "TRIAL" + std::to_string(r) + "=<w" + std::to_string(r) + ">\r\n";
    text += "\r\n[SETTINGS_GROUP1]\r\nTRIAL_ORDER=<1-" + std::to_string(kRows) +
            ">\r\nINPUT=<left CK_F>\r\nCORRECT=<#WORD>\r\nRESPONSE_FORMAT=<$TRIAL><$RESPONSE>\r\n\r\n"
            "[TRIAL_EVENTS]\r\nX10=DISPLAY_TEXT<#WORD>\r\nX20=GET_INPUT<DELAY 2000>\r\n";
    return text;
}

// The first `rows` lines of the run of a subject who answers `answer`.
std::string Lines(const std::string& answer, int rows = kRows) {
    std::string text;
    for (int r = 1; r <= rows; ++r) text += std::to_string(r) + "\t" + answer + "\t\r\n";
    return text;
}

int NoLocksHere(int, int) {
    errno = ENOLCK;
    return -1;
}

// Where the runs take their files: the sandbox's folders, or folders every
// user reaches (a test's own temporary folder may be closed to them).
struct Folders {
    std::string stimuli, responses, script;
};

// One start of a runner as the shell makes it: the verification, then the
// run on another engine, the lock held by the process in between. answer:
// what the subject answers; onLine2: called when the run has written two
// lines (the first runner waits there). 0 when the run went to its end.
int WholeStart(EngineSandbox& box, const Folders& folders, const std::string& answer,
               const std::function<void()>& onLine2 = {}) {
    const auto configure = [&](TestEngine& engine) {
        box.Configure(engine, folders.script);
        engine.GetConfig().SetDirStimuli(folders.stimuli.c_str(), false);
        engine.GetConfig().SetDirResponse(folders.responses.c_str(), false);
        engine.GetConfig().SetAuthoriseResponseOverwriting(1);
    };
    {
        TestEngine verification;
        configure(verification);
        if (verification.RunSimulation() != 0) return 1;
    }
    TestEngine run;
    configure(run);
    for (int r = 0; r < kRows; ++r) run.testAnswers.push_back({answer, 300});
    run.onResponseWindow = [&](int index, bool training) {
        if (!training && index == 2 && onLine2) onLine2();
    };
    const int result = run.RunExperiment();
    // As the runner's document does once both passes are over.
    ResponseFileLock::ReleaseAll();
    return result;
}

// Waits for one byte from a child; 0 when it ended without one.
char ReadByte(int fd) {
    char c = 0;
    return ::read(fd, &c, 1) == 1 ? c : 0;
}

}  // namespace

TEST(EngineTwoRuns, ASecondRunnerOnTheSameFileIsRefusedBeforeItAsksAnything) {
    struct Case {
        const char* name;
        // The second runner's own world, set up in its process.
        std::function<void(const std::string& dir)> second;
        bool otherUser;          // the second runs as another user (root only)
        bool throughLink;        // the second reaches the response folder through a link to it
        bool killFirst;          // the first runner is killed after its second line
        bool noLocks;            // the folder's file system gives no lock
        bool secondRuns;         // the second start goes to its end
        const char* box;         // the second runner's first box
        const char* afterwards;  // the file at the end: the first's lines, or the second's
    } cases[] = {
        {"same environment", [](const std::string&) {}, false, false, false, false, false, "@IDS_RESPONSE_FILE_IN_USE@",
         "first"},
        {"another TMPDIR, no XDG_RUNTIME_DIR",
         [](const std::string& dir) {
             std::filesystem::create_directories(dir + "/other-tmp");
             ::setenv("TMPDIR", (dir + "/other-tmp").c_str(), 1);
             ::unsetenv("XDG_RUNTIME_DIR");
         },
         false, false, false, false, false, "@IDS_RESPONSE_FILE_IN_USE@", "first"},
        {"another user who may write the file", [](const std::string&) {}, true, false, false, false, false,
         "@IDS_RESPONSE_FILE_IN_USE@", "first"},
        // The same folder under another name: the lock file is found in it
        // by either name.
        {"the response folder through a link to it", [](const std::string&) {}, false, true, false, false, false,
         "@IDS_RESPONSE_FILE_IN_USE@", "first"},
        {"the first runner killed", [](const std::string&) {}, false, false, true, false, true,
         "@IDS_RESPONSE_FILE_AVAILABLE@. @IDS_DO_YOU_WANT_TO_REPLACE@", "second"},
        {"a folder that cannot lock", [](const std::string&) {}, false, false, false, true, false,
         "@IDS_RESPONSE_FILE_AVAILABLE@. @IDS_DO_YOU_WANT_TO_REPLACE@", "first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUser && !testsupport::RunningAsRoot()) continue;
        EngineSandbox box;
        box.WriteScript("two.spt", Script());
        Folders folders{box.stimuli, box.responses, box.scripts + "/two.spt"};
        // Another user must reach the folders and may write the file: a
        // shared lab folder, files made writable by the group and others.
        char shared[] = "/tmp/zandrel-two-runs-XXXXXX";
        if (c.otherUser) {
            ASSERT_NE(::mkdtemp(shared), nullptr);
            const std::string root = shared;
            for (const char* sub : {"/stimuli", "/responses", "/scripts"})
                std::filesystem::create_directories(root + sub);
            for (const std::string& folder : {root, root + "/stimuli", root + "/responses", root + "/scripts"})
                ::chmod(folder.c_str(), 0777);
            folders = {root + "/stimuli", root + "/responses", root + "/scripts/two.spt"};
            testsupport::WriteAll(folders.script, Script());
            testsupport::WriteAll(root + "/scripts/two.txt", "Press a key.\r\n");
        }
        if (c.noLocks) platform::FileLock::SetLockCallForTests(&NoLocksHere);
        const std::string path = folders.responses + "/two_AB121.rsp";
        Folders secondFolders = folders;
        if (c.throughLink) {
            secondFolders.responses = box.dir.path().string() + "/responses-link";
            std::filesystem::create_directory_symlink(folders.responses, secondFolders.responses);
        }
        const std::string secondPath = secondFolders.responses + "/two_AB121.rsp";

        // The first runner, in a process of its own: it says 'W' with two
        // lines written, waits for a byte, ends its run and says 'D' or 'F'.
        int said[2], go[2];
        ASSERT_EQ(::pipe(said), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t first = ::fork();
        ASSERT_GE(first, 0);
        if (first == 0) {
            ::umask(0);
            const int result = WholeStart(box, folders, "first", [&] {
                (void)!::write(said[1], "W", 1);
                char c = 0;
                (void)!::read(go[0], &c, 1);
            });
            (void)!::write(said[1], result == 0 ? "D" : "F", 1);
            _exit(0);
        }
        ::close(said[1]);
        ::close(go[0]);
        ASSERT_EQ(ReadByte(said[0]), 'W');
        EXPECT_EQ(ReadAll(path), Lines("first", 2));
        if (c.killFirst) {
            ::kill(first, SIGKILL);
            ::waitpid(first, nullptr, 0);
        }

        // The second runner, in a process of its own; it answers Yes to a
        // question about the existing file, but in the folder that cannot
        // lock (where it would mix its lines into the first run's) No.
        int report[2];
        ASSERT_EQ(::pipe(report), 0);
        const pid_t second = ::fork();
        ASSERT_GE(second, 0);
        if (second == 0) {
            ::close(report[0]);
            c.second(box.dir.path().string());
            if (c.otherUser && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                _exit(90);
            box.prompt.Clear();
            box.prompt.Script({c.noLocks ? platform::IDNO : platform::IDYES});
            const int result = WholeStart(box, secondFolders, "second");
            std::string text = std::to_string(result) + "\n";
            for (const std::string& shown : box.prompt.Texts()) text += shown + "\n";
            (void)!::write(report[1], text.data(), text.size());
            _exit(0);
        }
        ::close(report[1]);
        std::string text;
        char buffer[4096];
        for (ssize_t n; (n = ::read(report[0], buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(n));
        ::close(report[0]);
        int status = 0;
        ::waitpid(second, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(text.substr(0, 2), c.secondRuns ? "0\n" : "1\n") << text;
        const std::string firstBox = text.substr(text.find('\n') + 1);
        EXPECT_EQ(firstBox.rfind(c.box, 0), 0u) << text;
        // Refused before it asked: no question came after the refusal.
        if (std::string(c.box) == "@IDS_RESPONSE_FILE_IN_USE@") {
            EXPECT_EQ(firstBox, "@IDS_RESPONSE_FILE_IN_USE@ : '" + secondPath + "'\n") << text;
        }

        // The first run goes on to its end.
        if (!c.killFirst) {
            (void)!::write(go[1], "g", 1);
            EXPECT_EQ(ReadByte(said[0]), 'D');
            ::waitpid(first, nullptr, 0);
        }
        ::close(go[1]);
        ::close(said[0]);
        EXPECT_EQ(ReadAll(path), Lines(c.afterwards)) << "the lines of one run, whole";
        const std::string log = box.LogText();
        EXPECT_EQ(log.find("@IDS_RESPONSE_FILE_NOT_LOCKED@") != std::string::npos, c.noLocks) << log;
        // No lock file outlives the runs (a killed runner's is taken over
        // and removed by the next).
        EXPECT_FALSE(std::filesystem::exists(ResponseFileLock::LockPathOf(path)));
        platform::FileLock::SetLockCallForTests(nullptr);
        if (c.otherUser) std::filesystem::remove_all(shared);
    }
}
