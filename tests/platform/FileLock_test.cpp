#include "FileLock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "SpecialFiles.h"
#include "TestSupport.h"

namespace {

using platform::FileLock;
using testsupport::TempDir;

bool Exists(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The longest a lock attempt may take before the test calls it a wait: a
// lock taken without waiting answers in a few milliseconds, even on a busy
// machine; one that waits never answers.
constexpr int kAnswerWithinMs = 5000;

char Letter(FileLock::Result result) {
    switch (result) {
        case FileLock::Result::Held:
            return 'H';
        case FileLock::Result::Busy:
            return 'B';
        case FileLock::Result::NoLocks:
            return 'N';
        case FileLock::Result::Refused:
            return 'R';
    }
    return '?';
}

// A holder in a process of its own: it takes the lock (as another user when
// uid is given and this process is root), says 'H' (held), 'B' (busy), 'N'
// (no locks here) or 'R' (refused) and keeps the lock until it is killed.
// Every attempt that should find the lock taken is made here, never in the
// test's own process: a lock that waits instead of answering fails the test
// within seconds (Said gives 'T') instead of hanging it.
class OtherProcess {
public:
    explicit OtherProcess(const std::string& path, uid_t uid = 0) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            if (uid != 0 && (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0)) _exit(90);
            FileLock lock;
            const char said = Letter(lock.TryLock(path));
            (void)!::write(fds[1], &said, 1);
            for (;;) ::pause();
        }
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~OtherProcess() { Kill(); }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;
    // What it said; 0 when it ended without a word, 'T' when it had said
    // nothing after kAnswerWithinMs (it is killed then).
    char Said() {
        pollfd ready{m_out, POLLIN, 0};
        int n = 0;
        while ((n = ::poll(&ready, 1, kAnswerWithinMs)) < 0 && errno == EINTR) {
        }
        if (n == 0) {
            ADD_FAILURE() << "the lock attempt did not answer within " << kAnswerWithinMs << " ms: it waits";
            Kill();
            return 'T';
        }
        char c = 0;
        return ::read(m_out, &c, 1) == 1 ? c : 0;
    }
    void Kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        ::close(m_out);
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_out = -1;
};

TEST(FileLock, OneHolderAtATimeAndTheLockGoesWithItsProcess) {
    TempDir dir;
    const std::string path = dir.file(".words_AB121.rsp.lock");
    {
        FileLock first;
        ASSERT_EQ(first.TryLock(path), FileLock::Result::Held);
        EXPECT_TRUE(first.IsHeld());
        EXPECT_TRUE(Exists(path));
        // Another holder: another process (a copy of this one, which has
        // the first's descriptor too, opens the file anew as a second
        // holder of this process would).
        OtherProcess other(path);
        ASSERT_EQ(other.Said(), 'B');
        // Released: its file goes with it, and the next one takes a new one.
        first.Release();
        EXPECT_FALSE(Exists(path));
        FileLock second;
        EXPECT_EQ(second.TryLock(path), FileLock::Result::Held);
    }
    EXPECT_FALSE(Exists(path)) << "the object's end releases it";

    // A holder killed outright leaves its file, which locks nobody out.
    OtherProcess killed(path);
    ASSERT_EQ(killed.Said(), 'H');
    {
        OtherProcess next(path);
        ASSERT_EQ(next.Said(), 'B');
    }
    killed.Kill();
    EXPECT_TRUE(Exists(path));
    FileLock next;
    EXPECT_EQ(next.TryLock(path), FileLock::Result::Held);
    next.Release();
    EXPECT_FALSE(Exists(path));
}

// A holder that lets go between another's open and its lock: the other must
// not keep a lock on the file that went, beside a new file that a third
// would lock too.
FileLock* g_leaving = nullptr;
int LockAfterTheHolderLeft(int fd, int operation) {
    if (g_leaving) {
        g_leaving->Release();
        g_leaving = nullptr;
    }
    return ::flock(fd, operation);
}

TEST(FileLock, AHolderThatLeavesMeanwhileLeavesTheLockToOneOnly) {
    TempDir dir;
    const std::string path = dir.file(".f.lock");
    FileLock leaving;
    ASSERT_EQ(leaving.TryLock(path), FileLock::Result::Held);
    g_leaving = &leaving;
    FileLock::SetLockCallForTests(&LockAfterTheHolderLeft);
    FileLock taker;
    EXPECT_EQ(taker.TryLock(path), FileLock::Result::Held);
    FileLock::SetLockCallForTests(nullptr);
    EXPECT_FALSE(leaving.IsHeld());
    EXPECT_TRUE(Exists(path)) << "the taker holds the file that has the name";
    OtherProcess third(path);
    ASSERT_EQ(third.Said(), 'B');
}

// The one decision of a lock attempt: only a lone regular file is locked;
// only a file system that cannot lock such a file lets the caller go on
// without a guard; everything else at the path refuses.
TEST(FileLock, WhatLiesAtThePathDecidesTheLock) {
    using E = FileLock::Entry;
    using R = FileLock::Result;
    const E others[] = {E::LinkedFile, E::Link, E::Folder, E::Fifo, E::Socket, E::Device, E::Other};
    const int lockErrors[] = {0, EWOULDBLOCK, ENOLCK, EOPNOTSUPP, EINVAL, ENOSYS, EIO, EBADF, EPERM};
    // Anything but nothing or a lone regular file, whatever the calls said.
    for (E entry : others) {
        for (int lockError : lockErrors) {
            EXPECT_EQ(FileLock::Decide(entry, 0, lockError), R::Refused) << int(entry) << " " << lockError;
            EXPECT_EQ(FileLock::Decide(entry, EACCES, lockError), R::Refused) << int(entry) << " " << lockError;
        }
    }
    // A path that cannot be looked at, made or opened.
    for (E entry : {E::Nothing, E::File}) {
        for (int openError : {EACCES, EPERM, ENOENT, ENOTDIR, EROFS, ELOOP, ENXIO, EISDIR, ENOSPC}) {
            EXPECT_EQ(FileLock::Decide(entry, openError, 0), R::Refused) << int(entry) << " " << openError;
        }
    }
    // The lock call on the regular file that was opened.
    struct Case {
        int lockError;
        R result;
    } cases[] = {
        {0, R::Held},         {EWOULDBLOCK, R::Busy},   {EAGAIN, R::Busy},
        {ENOLCK, R::NoLocks}, {EOPNOTSUPP, R::NoLocks}, {ENOTSUP, R::NoLocks},
        {ENOSYS, R::NoLocks}, {EINVAL, R::NoLocks},     {EIO, R::Refused},
        {EBADF, R::Refused},  {EPERM, R::Refused},      {ENOMEM, R::Refused},
    };
    for (const Case& c : cases) EXPECT_EQ(FileLock::Decide(E::File, 0, c.lockError), c.result) << c.lockError;
}

int NoLocksHere(int, int) {
    errno = ENOLCK;
    return -1;
}

int LockFails(int, int) {
    errno = EIO;
    return -1;
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// Every name in a folder, with what Describe says of it.
std::string Listing(const std::string& folder) {
    std::string text;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        text += entry.path().filename().string() + ": " + testsupport::Describe(entry.path().string()) + "\n";
    return text;
}

// Whatever lies at the lock path that is no lone regular file refuses the
// lock, names itself, is never opened (a pipe, a device) or followed (a
// link), and is left as it was; nothing is made beside it. Only a file
// system without locks lets the caller go on without one.
TEST(FileLock, WhatLiesAtThePathIsRefusedAndLeftAsItWas) {
    using testsupport::SpecialKind;
    using E = FileLock::Entry;
    struct Case {
        const char* name;
        // Plants what lies at path, in the folder dir (whose "gone" sub-folder
        // does not exist).
        std::function<bool(const std::string& path, const std::string& dir)> plant;
        FileLock::Result result;
        E found;
        int error;
    } cases[] = {
        {"a link to a private file",
         [](const std::string& path, const std::string& dir) {
             testsupport::WriteAll(dir + "/private", "secret");
             return ::chmod((dir + "/private").c_str(), 0600) == 0 &&
                    ::symlink((dir + "/private").c_str(), path.c_str()) == 0;
         },
         FileLock::Result::Refused, E::Link, 0},
        {"a link to a folder",
         [](const std::string& path, const std::string&) {
             return testsupport::MakeSpecial(path, SpecialKind::Folder, true);
         },
         FileLock::Result::Refused, E::Link, 0},
        {"a link to a pipe",
         [](const std::string& path, const std::string&) {
             return testsupport::MakeSpecial(path, SpecialKind::Fifo, true);
         },
         FileLock::Result::Refused, E::Link, 0},
        {"a link to nothing",
         [](const std::string& path, const std::string& dir) {
             return ::symlink((dir + "/elsewhere").c_str(), path.c_str()) == 0;
         },
         FileLock::Result::Refused, E::Link, 0},
        {"a pipe",
         [](const std::string& path, const std::string&) {
             return testsupport::MakeSpecial(path, SpecialKind::Fifo, false);
         },
         FileLock::Result::Refused, E::Fifo, 0},
        {"a folder",
         [](const std::string& path, const std::string&) {
             return testsupport::MakeSpecial(path, SpecialKind::Folder, false);
         },
         FileLock::Result::Refused, E::Folder, 0},
        {"a socket",
         [](const std::string& path, const std::string&) {
             return testsupport::MakeSpecial(path, SpecialKind::Socket, false);
         },
         FileLock::Result::Refused, E::Socket, 0},
        {"a device (made by root only)",
         [](const std::string& path, const std::string&) {
             return testsupport::MakeSpecial(path, SpecialKind::Device, false);
         },
         FileLock::Result::Refused, E::Device, 0},
        {"a file with another name too",
         [](const std::string& path, const std::string& dir) {
             testsupport::WriteAll(dir + "/private", "secret");
             return ::chmod((dir + "/private").c_str(), 0600) == 0 &&
                    ::link((dir + "/private").c_str(), path.c_str()) == 0;
         },
         FileLock::Result::Refused, E::LinkedFile, 0},
        {"a folder that is gone", [](const std::string&, const std::string&) { return true; },
         FileLock::Result::Refused, E::Nothing, ENOENT},
        {"a file system that fails the lock",
         [](const std::string&, const std::string&) {
             FileLock::SetLockCallForTests(&LockFails);
             return true;
         },
         FileLock::Result::Refused, E::File, EIO},
        {"a lock file that the file system fails",
         [](const std::string& path, const std::string&) {
             testsupport::WriteAll(path, "");
             FileLock::SetLockCallForTests(&LockFails);
             return true;
         },
         FileLock::Result::Refused, E::File, EIO},
        {"a file system without locks",
         [](const std::string&, const std::string&) {
             FileLock::SetLockCallForTests(&NoLocksHere);
             return true;
         },
         FileLock::Result::NoLocks, E::File, ENOLCK},
    };
    std::string notTried;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string folder = dir.path().string();
        const std::string path = c.found == E::Nothing ? dir.file("gone/.f.lock") : dir.file(".f.lock");
        if (!c.plant(path, folder)) {
            notTried += std::string(c.name) + " (cannot be made here); ";
            continue;
        }
        const std::string before = Listing(folder);
        testsupport::FifoGuard guard(path);
        FileLock lock;
        EXPECT_EQ(lock.TryLock(path), c.result);
        FileLock::SetLockCallForTests(nullptr);
        EXPECT_EQ(lock.Found(), c.found);
        EXPECT_EQ(lock.Error(), c.error);
        EXPECT_FALSE(lock.IsHeld());
        lock.Release();
        EXPECT_EQ(Listing(folder), before) << "nothing made, changed or taken away";
    }
    if (!notTried.empty()) std::printf("not tried: %s\n", notTried.c_str());
}

// The lock file's mode is set on the file that was opened, never through its
// name: between the open and the mode the name may come to lead elsewhere (a
// link to a private file of the runner's user put in its place), and a mode
// set through it would open that file to every user.
std::string g_swapPath, g_victim;
int LockAfterTheNameWasSwapped(int fd, int operation) {
    if (!g_swapPath.empty()) {
        (void)::rename(g_swapPath.c_str(), (g_swapPath + ".moved").c_str());
        (void)::symlink(g_victim.c_str(), g_swapPath.c_str());
        g_swapPath.clear();
    }
    return ::flock(fd, operation);
}

TEST(FileLock, TheModeIsSetOnTheOpenFileNeverThroughItsName) {
    TempDir dir;
    const std::string path = dir.file(".f.lock");
    g_victim = dir.file("private");
    testsupport::WriteAll(g_victim, "secret");
    ASSERT_EQ(::chmod(g_victim.c_str(), 0600), 0);
    // A umask that leaves the new lock file readable by its owner alone.
    const mode_t umask = ::umask(077);
    {
        FileLock plain;
        EXPECT_EQ(plain.TryLock(path), FileLock::Result::Held);
        EXPECT_EQ(ModeOf(path), 0644u) << "readable by all, whatever the umask";
    }
    g_swapPath = path;
    FileLock::SetLockCallForTests(&LockAfterTheNameWasSwapped);
    FileLock lock;
    const FileLock::Result result = lock.TryLock(path);
    FileLock::SetLockCallForTests(nullptr);
    ::umask(umask);
    EXPECT_EQ(ModeOf(g_victim), 0600u) << "the mode went through the name to the file it now leads to";
    EXPECT_EQ(testsupport::ReadAll(g_victim), "secret");
    EXPECT_EQ(ModeOf(path + ".moved"), 0644u) << "the file that was opened is the one made readable";
    // The link found at the name on the next look refuses the lock.
    EXPECT_EQ(result, FileLock::Result::Refused);
    EXPECT_EQ(lock.Found(), FileLock::Entry::Link);
}

// Users who share a folder keep each other out, whatever the holder's umask:
// the lock file is readable by all, and a lock needs no right to write.
TEST(FileLock, AnotherUserIsKeptOutToo) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can run a process as another user";
    if (!testsupport::OthersMayReach("/tmp")) GTEST_SKIP() << "/tmp is closed to other users here";
    // A folder every user reaches (a test's own temporary folder may be
    // closed to them), shared as a lab's response folder is.
    char shared[] = "/tmp/zandrel-lock-test-XXXXXX";
    ASSERT_NE(::mkdtemp(shared), nullptr);
    ::chmod(shared, 0777);
    const std::string path = std::string(shared) + "/.words_AB121.rsp.lock";
    {
        const mode_t umask = ::umask(077);
        FileLock mine;
        const FileLock::Result result = mine.TryLock(path);
        ::umask(umask);
        ASSERT_EQ(result, FileLock::Result::Held);
        OtherProcess other(path, 65534);
        ASSERT_EQ(other.Said(), 'B');
    }
    // A private file of another user in the lock file's place: refused,
    // never taken as a place without locks.
    {
        testsupport::WriteAll(path, "");
        ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
        OtherProcess other(path, 65534);
        EXPECT_EQ(other.Said(), 'R');
        ASSERT_EQ(::unlink(path.c_str()), 0);
    }
    // The other way round.
    {
        OtherProcess other(path, 65534);
        EXPECT_EQ(other.Said(), 'H');
        OtherProcess mine(path);
        ASSERT_EQ(mine.Said(), 'B');
    }
    std::filesystem::remove_all(shared);
}

}  // namespace
