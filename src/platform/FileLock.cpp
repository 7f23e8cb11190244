#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

// Opens the lock file, made when missing (created then says so). A file of
// another user that this one may not write is locked through a descriptor
// for reading. Never through a link, never waiting (a pipe put in its
// place).
int OpenLockFile(const std::string& path, bool& created) {
    constexpr int flags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;
    created = false;
    for (;;) {
        int fd = ::open(path.c_str(), O_RDWR | flags);
        if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | flags);
        if (fd >= 0 || errno != ENOENT) return fd;
        fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | flags, 0644);
        if (fd >= 0) created = true;
        // Made by another meanwhile: opened as it stands.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
}

int RealLock(int fd, int operation) { return ::flock(fd, operation); }

std::atomic<FileLock::LockCall> g_lockCall{&RealLock};

}  // namespace

FileLock::LockCall FileLock::SetLockCallForTests(LockCall call) {
    const LockCall previous = g_lockCall.exchange(call ? call : &RealLock);
    return previous == &RealLock ? nullptr : previous;
}

FileLock::Result FileLock::ResultOfLockError(int error) {
    return error == EWOULDBLOCK || error == EAGAIN ? Result::Busy : Result::Unsupported;
}

FileLock::Result FileLock::TryLock(const std::string& path) {
    Release();
    m_path = path;
    m_error = 0;
    // Each turn meets a holder that let go, and removed the file, between
    // this open and this lock; a few turns always find the file that stays.
    for (int attempt = 0; attempt < 100; ++attempt) {
        bool created = false;
        const int fd = OpenLockFile(path, created);
        if (fd < 0) {
            m_error = errno;
            return Result::Unsupported;
        }
        struct stat locked {};
        const bool status = ::fstat(fd, &locked) == 0;
        if (!status || !S_ISREG(locked.st_mode)) {
            // Something else in its place (a pipe, a folder) holds no lock.
            m_error = status ? EINVAL : errno;
            ::close(fd);
            return Result::Unsupported;
        }
        int result = 0;
        while ((result = g_lockCall.load()(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        if (result != 0) {
            const int error = errno;
            const Result outcome = ResultOfLockError(error);
            // A file made for a lock this place cannot give would be left
            // in the folder at every start.
            if (outcome == Result::Unsupported && created) (void)::unlink(path.c_str());
            ::close(fd);
            if (outcome == Result::Unsupported) m_error = error;
            return outcome;
        }
        struct stat named {};
        if (::stat(path.c_str(), &named) != 0 || named.st_dev != locked.st_dev || named.st_ino != locked.st_ino) {
            ::close(fd);
            continue;
        }
        // Readable by whoever may see it, whatever the umask: another user's
        // run must be able to lock it to be kept out.
        if (locked.st_uid == ::geteuid() && (locked.st_mode & 0444) != 0444) (void)::fchmod(fd, 0644);
        m_fd = fd;
        return Result::Held;
    }
    m_error = EAGAIN;
    return Result::Unsupported;
}

void FileLock::Release() {
    if (m_fd < 0) return;
    // The name goes while the lock is still ours: whoever opened the file
    // meanwhile finds, once it has the lock, that the name is gone, and
    // takes a new file. A name that holds another file now is left alone.
    struct stat held {
    }, named{};
    if (::fstat(m_fd, &held) == 0 && ::stat(m_path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
        named.st_ino == held.st_ino)
        (void)::unlink(m_path.c_str());
    ::close(m_fd);
    m_fd = -1;
}

bool FileLock::SameFile(dev_t device, ino_t inode) const {
    struct stat held {};
    return m_fd >= 0 && ::fstat(m_fd, &held) == 0 && held.st_dev == device && held.st_ino == inode;
}

}  // namespace platform
