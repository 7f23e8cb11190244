// Two runners started on one subject's response file: the first holds the
// file from the check of its start to the end of its run, and a second one,
// from any environment or any user who may write the file, is refused before
// it asks anything; the first run's lines stay whole. A first runner that was
// killed holds nothing, and the second then runs; a folder that cannot hold
// a lock is said in the log, and the second start goes on as it always did
// (the question about the existing file, here answered No) after a box that
// says so. Anything else at the lock file's place refuses every runner with
// a box that names it, before anything is asked. Every wait on a runner is
// bounded: a lock that waits instead of refusing fails the test, never
// hangs it.
#include <gtest/gtest.h>

#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "FileLock.h"
#include "ResponseFileLock.h"
#include "SpecialFiles.h"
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

// The longest a runner's start may take here before the test calls it a
// wait: a start refused at its lock answers in well under a second, and a
// whole run of these few trials in a few seconds, even on a busy machine.
constexpr auto kAnswerWithin = std::chrono::seconds(30);

// Reads what a child says, up to max bytes or the end of its pipe, for at
// most kAnswerWithin; timedOut tells a child that still waits (in a lock
// that should have refused at once) from one that said all.
std::string ReadWithin(int fd, size_t max, bool& timedOut) {
    const auto deadline = std::chrono::steady_clock::now() + kAnswerWithin;
    std::string text;
    timedOut = false;
    while (text.size() < max) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{fd, POLLIN, 0};
        const int n = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (n < 0 && errno == EINTR) continue;
        if (n == 0) {
            timedOut = true;
            ADD_FAILURE() << "a runner said nothing for " << kAnswerWithin.count() << " s: it waits";
            break;
        }
        char buffer[4096];
        const ssize_t got = ::read(fd, buffer, std::min(sizeof buffer, max - text.size()));
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
    }
    return text;
}

// One byte from a child; 0 when it ended without one, 'T' when it still
// said nothing at the bound.
char ReadByte(int fd) {
    bool timedOut = false;
    const std::string text = ReadWithin(fd, 1, timedOut);
    return timedOut ? 'T' : text.empty() ? 0 : text[0];
}

// The runners' processes: whatever a failed check leaves running is killed.
class Children {
public:
    ~Children() {
        for (pid_t pid : m_pids) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, nullptr, 0);
        }
    }
    pid_t Fork() {
        const pid_t pid = ::fork();
        if (pid > 0) m_pids.push_back(pid);
        return pid;
    }
    // Waits for a child's end (after it said it ends); its status.
    int Wait(pid_t pid) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        std::erase(m_pids, pid);
        return status;
    }
    void Kill(pid_t pid) {
        ::kill(pid, SIGKILL);
        Wait(pid);
    }

private:
    std::vector<pid_t> m_pids;
};

// The second runner, in a process of its own: it answers the boxes that ask
// with answer, and reports its result and the texts of its boxes. environment
// and uid: its own world (uid 0: this process's user).
std::string SecondStart(Children& children, EngineSandbox& box, const Folders& folders, int answer,
                        const std::function<void()>& environment = {}, uid_t uid = 0) {
    int report[2];
    if (::pipe(report) != 0) return "no pipe";
    const pid_t second = children.Fork();
    if (second < 0) return "no process";
    if (second == 0) {
        ::close(report[0]);
        if (environment) environment();
        if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) _exit(90);
        box.prompt.Clear();
        box.prompt.Script({answer});
        const int result = WholeStart(box, folders, "second");
        std::string text = std::to_string(result) + "\n";
        for (const std::string& shown : box.prompt.Texts()) text += shown + "\n";
        (void)!::write(report[1], text.data(), text.size());
        _exit(0);
    }
    ::close(report[1]);
    bool timedOut = false;
    const std::string text = ReadWithin(report[0], std::string::npos, timedOut);
    ::close(report[0]);
    if (timedOut) {
        children.Kill(second);
        return "no answer";
    }
    const int status = children.Wait(second);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    return text;
}

// Folders that every user reaches (a test's own temporary folder may be
// closed to them), the script written there: a shared lab folder, made
// writable by all. Empty when this machine's temporary folder is closed to
// other users.
Folders SharedFolders(char* shared) {
    if (!testsupport::OthersMayReach("/tmp") || !::mkdtemp(shared)) return {};
    const std::string root = shared;
    for (const char* sub : {"/stimuli", "/responses", "/scripts"}) std::filesystem::create_directories(root + sub);
    for (const std::string& folder : {root, root + "/stimuli", root + "/responses", root + "/scripts"})
        ::chmod(folder.c_str(), 0777);
    testsupport::WriteAll(root + "/scripts/two.spt", Script());
    testsupport::WriteAll(root + "/scripts/two.txt", "Press a key.\r\n");
    return {root + "/stimuli", root + "/responses", root + "/scripts/two.spt"};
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
         "@IDS_RESPONSE_FILE_NOT_LOCKED@ : '", "first"},
    };
    std::string notTried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUser && !testsupport::RunningAsRoot()) {
            notTried += std::string(c.name) + " (only root runs a process as another user); ";
            continue;
        }
        EngineSandbox box;
        box.WriteScript("two.spt", Script());
        Folders folders{box.stimuli, box.responses, box.scripts + "/two.spt"};
        // Another user must reach the folders and may write the file.
        char shared[] = "/tmp/zandrel-two-runs-XXXXXX";
        if (c.otherUser) {
            folders = SharedFolders(shared);
            if (folders.script.empty()) {
                notTried += std::string(c.name) + " (/tmp is closed to other users here); ";
                continue;
            }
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
        Children children;
        int said[2], go[2];
        ASSERT_EQ(::pipe(said), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t first = children.Fork();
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
        if (c.killFirst) children.Kill(first);

        // The second runner; it answers Yes to a question about the
        // existing file, but in the folder that cannot lock (where it would
        // mix its lines into the first run's) No.
        const std::string text = SecondStart(
            children, box, secondFolders, c.noLocks ? platform::IDNO : platform::IDYES,
            [&] { c.second(box.dir.path().string()); }, c.otherUser ? 65534 : 0);
        EXPECT_EQ(text.substr(0, 2), c.secondRuns ? "0\n" : "1\n") << text;
        const std::string firstBox = text.substr(text.find('\n') + 1);
        EXPECT_EQ(firstBox.rfind(c.box, 0), 0u) << text;
        // Refused before it asked: no question came after the refusal.
        if (std::string(c.box) == "@IDS_RESPONSE_FILE_IN_USE@") {
            EXPECT_EQ(firstBox, "@IDS_RESPONSE_FILE_IN_USE@ : '" + secondPath + "'\n") << text;
        }
        // Unguarded: said before anything is asked, then the question.
        if (c.noLocks) {
            EXPECT_EQ(firstBox, "@IDS_RESPONSE_FILE_NOT_LOCKED@ : '" + ResponseFileLock::LockPathOf(secondPath) +
                                    "'\n@IDS_RESPONSE_FILE_AVAILABLE@. @IDS_DO_YOU_WANT_TO_REPLACE@ : '" + secondPath +
                                    "' ?\n")
                << text;
        }

        // The first run goes on to its end.
        if (!c.killFirst) {
            (void)!::write(go[1], "g", 1);
            EXPECT_EQ(ReadByte(said[0]), 'D');
            children.Wait(first);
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
    if (!notTried.empty()) std::printf("not tried: %s\n", notTried.c_str());
}

namespace {

// Every name in a folder with what lies there, to see it left as it was.
std::string Listing(const std::string& folder) {
    std::string text;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        text += entry.path().filename().string() + ": " + testsupport::Describe(entry.path().string()) + "\n";
    return text;
}

}  // namespace

// Anything at the lock file's place that is no lock file of a run (a link
// of any kind, a pipe, a folder, a socket, another user's private file)
// once turned the lock off without a word, and two runs mixed their lines.
// Now every runner is refused with a box that names the place and what lies
// there, before anything is asked, with nothing made or changed: planted
// before any run, and planted while a first run holds the lock (its file
// taken away), where the second is refused and the first run's lines stay
// whole.
TEST(EngineTwoRuns, AnythingButALockFileAtItsPlaceRefusesEveryRunner) {
    using testsupport::SpecialKind;
    struct Case {
        const char* name;
        // Plants the entry at the lock path, in the response folder.
        std::function<bool(const std::string& lockPath, const std::string& folder)> plant;
        const char* found;
        bool otherUser;  // the runners run as another user, the entry is root's
    } cases[] = {
        {"a link to a private file",
         [](const std::string& lock, const std::string& folder) {
             testsupport::WriteAll(folder + "/../private", "secret");
             return ::chmod((folder + "/../private").c_str(), 0600) == 0 &&
                    ::symlink((folder + "/../private").c_str(), lock.c_str()) == 0;
         },
         "@IDS_LOCK_FOUND_LINK@", false},
        {"a link to a folder",
         [](const std::string& lock, const std::string& folder) {
             return ::symlink(folder.c_str(), lock.c_str()) == 0;
         },
         "@IDS_LOCK_FOUND_LINK@", false},
        {"a link to a pipe",
         [](const std::string& lock, const std::string& folder) {
             return (::mkfifo((folder + "/../pipe").c_str(), 0644) == 0 || errno == EEXIST) &&
                    ::symlink((folder + "/../pipe").c_str(), lock.c_str()) == 0;
         },
         "@IDS_LOCK_FOUND_LINK@", false},
        {"a link to nothing",
         [](const std::string& lock, const std::string& folder) {
             return ::symlink((folder + "/../nothing").c_str(), lock.c_str()) == 0;
         },
         "@IDS_LOCK_FOUND_LINK@", false},
        {"a pipe", [](const std::string& lock, const std::string&) { return ::mkfifo(lock.c_str(), 0644) == 0; },
         "@IDS_LOCK_FOUND_FIFO@", false},
        {"a folder", [](const std::string& lock, const std::string&) { return ::mkdir(lock.c_str(), 0755) == 0; },
         "@IDS_LOCK_FOUND_FOLDER@", false},
        {"a socket",
         [](const std::string& lock, const std::string&) {
             return testsupport::MakeSpecial(lock, SpecialKind::Socket, false);
         },
         "@IDS_LOCK_FOUND_SOCKET@", false},
        {"another user's private file",
         [](const std::string& lock, const std::string&) {
             testsupport::WriteAll(lock, "");
             return ::chmod(lock.c_str(), 0600) == 0;
         },
         "@IDS_LOCK_FOUND_CLOSED_FILE@", true},
    };
    std::string notTried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.otherUser && !testsupport::RunningAsRoot()) {
            notTried += std::string(c.name) + " (only root runs a process as another user); ";
            continue;
        }
        EngineSandbox box;
        box.WriteScript("two.spt", Script());
        Folders folders{box.stimuli, box.responses, box.scripts + "/two.spt"};
        char shared[] = "/tmp/zandrel-two-runs-XXXXXX";
        if (c.otherUser) {
            folders = SharedFolders(shared);
            if (folders.script.empty()) {
                notTried += std::string(c.name) + " (/tmp is closed to other users here); ";
                continue;
            }
        }
        const uid_t runner = c.otherUser ? 65534 : 0;
        const std::string path = folders.responses + "/two_AB121.rsp";
        const std::string lockPath = ResponseFileLock::LockPathOf(path);
        const std::string refused = "1\n@IDS_RESPONSE_FILE_LOCK_REFUSED@ : '" + lockPath + "'\n" + c.found;
        Children children;

        // Planted before any run, beside the subject's earlier file: each
        // runner is refused with its one box, and nothing changes.
        testsupport::WriteAll(path, Lines("earlier"));
        ::chmod(path.c_str(), 0666);
        ASSERT_TRUE(c.plant(lockPath, folders.responses));
        const std::string before = Listing(folders.responses);
        for (int start = 0; start < 2; ++start) {
            testsupport::FifoGuard guard(lockPath, std::chrono::seconds(30));
            const std::string text = SecondStart(children, box, folders, platform::IDYES, {}, runner);
            EXPECT_EQ(text.rfind(refused, 0), 0u) << text;
            EXPECT_EQ(text.find('\n', refused.size()), text.size() - 1) << "one box, no question after it\n" << text;
        }
        EXPECT_EQ(Listing(folders.responses), before) << "nothing made, changed or taken away";
        EXPECT_EQ(ReadAll(path), Lines("earlier"));
        // Another user's runner cannot write this sandbox's private log: its
        // box above is what it said.
        if (!c.otherUser) {
            EXPECT_NE(box.LogText().find("@IDS_RESPONSE_FILE_LOCK_REFUSED@ : '" + lockPath + "'"), std::string::npos);
        }

        // Planted while a first run holds the lock (its file's name taken
        // away): the second is refused, the first ends its run, and the
        // file holds its lines alone.
        std::filesystem::remove_all(lockPath);
        std::filesystem::remove(path);
        int said[2], go[2];
        ASSERT_EQ(::pipe(said), 0);
        ASSERT_EQ(::pipe(go), 0);
        const pid_t first = children.Fork();
        ASSERT_GE(first, 0);
        if (first == 0) {
            if (runner != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(runner) != 0 || ::setuid(runner) != 0))
                _exit(90);
            ::umask(0);
            const int result = WholeStart(box, folders, "first", [&] {
                (void)!::write(said[1], "W", 1);
                char b = 0;
                (void)!::read(go[0], &b, 1);
            });
            (void)!::write(said[1], result == 0 ? "D" : "F", 1);
            _exit(0);
        }
        ::close(said[1]);
        ::close(go[0]);
        ASSERT_EQ(ReadByte(said[0]), 'W');
        ASSERT_EQ(::unlink(lockPath.c_str()), 0);
        ASSERT_TRUE(c.plant(lockPath, folders.responses));
        {
            testsupport::FifoGuard guard(lockPath, std::chrono::seconds(30));
            const std::string text = SecondStart(children, box, folders, platform::IDYES, {}, runner);
            EXPECT_EQ(text.rfind(refused, 0), 0u) << text;
        }
        (void)!::write(go[1], "g", 1);
        EXPECT_EQ(ReadByte(said[0]), 'D');
        children.Wait(first);
        ::close(go[1]);
        ::close(said[0]);
        EXPECT_EQ(ReadAll(path), Lines("first")) << "the lines of one run, whole";
        struct stat planted {};
        EXPECT_EQ(::lstat(lockPath.c_str(), &planted), 0) << "what was planted is left to the lab";
        if (c.otherUser) std::filesystem::remove_all(shared);
    }
    if (!notTried.empty()) std::printf("not tried: %s\n", notTried.c_str());
}
