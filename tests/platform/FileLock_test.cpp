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

// A holder in a process of its own: it takes the lock (as another user when
// uid is given and this process is root), says 'H' (held), 'B' (busy) or
// 'U' (unsupported) and keeps the lock until it is killed.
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
            const FileLock::Result result = lock.TryLock(path);
            const char said = result == FileLock::Result::Held ? 'H' : result == FileLock::Result::Busy ? 'B' : 'U';
            (void)!::write(fds[1], &said, 1);
            for (;;) ::pause();
        }
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~OtherProcess() { Kill(); }
    OtherProcess(const OtherProcess&) = delete;
    OtherProcess& operator=(const OtherProcess&) = delete;
    // What it said; 0 when it ended without a word.
    char Said() {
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
        // Another holder of the same process, and another process.
        FileLock second;
        EXPECT_EQ(second.TryLock(path), FileLock::Result::Busy);
        EXPECT_FALSE(second.IsHeld());
        OtherProcess other(path);
        EXPECT_EQ(other.Said(), 'B');
        // Released: its file goes with it, and the next one takes a new one.
        first.Release();
        EXPECT_FALSE(Exists(path));
        EXPECT_EQ(second.TryLock(path), FileLock::Result::Held);
    }
    EXPECT_FALSE(Exists(path)) << "the object's end releases it";

    // A holder killed outright leaves its file, which locks nobody out.
    OtherProcess killed(path);
    ASSERT_EQ(killed.Said(), 'H');
    FileLock next;
    EXPECT_EQ(next.TryLock(path), FileLock::Result::Busy);
    killed.Kill();
    EXPECT_TRUE(Exists(path));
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
    FileLock third;
    EXPECT_EQ(third.TryLock(path), FileLock::Result::Busy);
}

// Only a lock that is taken makes a holder wait its turn; every other error
// of the lock call says that this place gives no lock at all.
TEST(FileLock, WhichErrorsMeanTheLockIsTaken) {
    struct Case {
        int error;
        FileLock::Result result;
    } cases[] = {
        {EWOULDBLOCK, FileLock::Result::Busy},       {ENOLCK, FileLock::Result::Unsupported},
        {EOPNOTSUPP, FileLock::Result::Unsupported}, {ENOSYS, FileLock::Result::Unsupported},
        {EBADF, FileLock::Result::Unsupported},      {EINVAL, FileLock::Result::Unsupported},
        {EIO, FileLock::Result::Unsupported},
    };
    for (const Case& c : cases) EXPECT_EQ(FileLock::ResultOfLockError(c.error), c.result) << c.error;
}

int NoLocksHere(int, int) {
    errno = ENOLCK;
    return -1;
}

// A place that cannot give a lock says why, waits in nothing and leaves
// whatever was there.
TEST(FileLock, APlaceWithoutLocksSaysWhy) {
    using testsupport::SpecialKind;
    struct Case {
        const char* name;
        std::function<void(const std::string&)> make;
        int error;
    } cases[] = {
        {"a file system without locks", [](const std::string&) { FileLock::SetLockCallForTests(&NoLocksHere); },
         ENOLCK},
        {"a link in the lock file's place",
         [](const std::string& path) { ::symlink((path + ".elsewhere").c_str(), path.c_str()); }, ELOOP},
        {"a pipe in the lock file's place",
         [](const std::string& path) { ASSERT_TRUE(testsupport::MakeSpecial(path, SpecialKind::Fifo, false)); },
         EINVAL},
        {"a folder in the lock file's place",
         [](const std::string& path) { ASSERT_TRUE(testsupport::MakeSpecial(path, SpecialKind::Folder, false)); },
         EISDIR},
        {"a folder that is gone", [](const std::string&) {}, ENOENT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = c.error == ENOENT ? dir.file("gone/.f.lock") : dir.file(".f.lock");
        c.make(path);
        const std::string before = testsupport::Describe(path);
        testsupport::FifoGuard guard(path);
        FileLock lock;
        EXPECT_EQ(lock.TryLock(path), FileLock::Result::Unsupported);
        FileLock::SetLockCallForTests(nullptr);
        EXPECT_EQ(lock.Error(), c.error);
        EXPECT_FALSE(lock.IsHeld());
        lock.Release();
        EXPECT_EQ(testsupport::Describe(path), before);
        EXPECT_FALSE(Exists(path + ".elsewhere"));
    }
}

// Users who share a folder keep each other out, whatever the holder's umask:
// the lock file is readable by all, and a lock needs no right to write.
TEST(FileLock, AnotherUserIsKeptOutToo) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can run a process as another user";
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
        EXPECT_EQ(other.Said(), 'B');
    }
    // The other way round.
    {
        OtherProcess other(path, 65534);
        EXPECT_EQ(other.Said(), 'H');
        FileLock mine;
        EXPECT_EQ(mine.TryLock(path), FileLock::Result::Busy);
    }
    std::filesystem::remove_all(shared);
}

}  // namespace
