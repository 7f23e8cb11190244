#include "FileLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace platform {

namespace {

constexpr int kOpenFlags = O_CLOEXEC | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK;

// Opens the lock file: made (exclusively) when create says nothing is there,
// else opened as it stands; created then says which. A file of another user
// that this one may not write is locked through a descriptor for reading.
// Never through a link, never waiting (a pipe put in its place meanwhile).
int OpenLockFile(const std::string& path, bool create, bool& created) {
    created = false;
    if (create) {
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | kOpenFlags, 0644);
        created = fd >= 0;
        return fd;
    }
    int fd = ::open(path.c_str(), O_RDWR | kOpenFlags);
    if (fd < 0 && errno == EACCES) fd = ::open(path.c_str(), O_RDONLY | kOpenFlags);
    return fd;
}

bool SameEntry(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Removes the name of the file open at fd, if the name still leads to it (and
// not through a link): a name that holds another entry now is not ours.
void UnlinkIfStill(const std::string& path, int fd) {
    struct stat held {
    }, named{};
    if (::fstat(fd, &held) == 0 && ::lstat(path.c_str(), &named) == 0 && SameEntry(held, named))
        (void)::unlink(path.c_str());
}

int RealLock(int fd, int operation) { return ::flock(fd, operation); }

std::atomic<FileLock::LockCall> g_lockCall{&RealLock};

}  // namespace

FileLock::LockCall FileLock::SetLockCallForTests(LockCall call) {
    const LockCall previous = g_lockCall.exchange(call ? call : &RealLock);
    return previous == &RealLock ? nullptr : previous;
}

FileLock::Entry FileLock::EntryOf(const struct stat& status) {
    const mode_t mode = status.st_mode;
    if (S_ISREG(mode)) return status.st_nlink > 1 ? Entry::LinkedFile : Entry::File;
    if (S_ISLNK(mode)) return Entry::Link;
    if (S_ISDIR(mode)) return Entry::Folder;
    if (S_ISFIFO(mode)) return Entry::Fifo;
    if (S_ISSOCK(mode)) return Entry::Socket;
    if (S_ISCHR(mode) || S_ISBLK(mode)) return Entry::Device;
    return Entry::Other;
}

FileLock::Result FileLock::Decide(Entry entry, int openError, int lockError) {
    if (entry != Entry::Nothing && entry != Entry::File) return Result::Refused;
    if (openError != 0) return Result::Refused;
    if (lockError == 0) return Result::Held;
    if (lockError == EWOULDBLOCK || lockError == EAGAIN) return Result::Busy;
    // ENOTSUP is EOPNOTSUPP on Linux; both named for the systems where not.
    if (lockError == ENOLCK || lockError == EOPNOTSUPP || lockError == ENOTSUP || lockError == ENOSYS ||
        lockError == EINVAL)
        return Result::NoLocks;
    return Result::Refused;
}

FileLock::Result FileLock::Refuse(Entry entry, int error) {
    m_found = entry;
    m_error = error;
    return Result::Refused;
}

FileLock::Result FileLock::TryLock(const std::string& path) {
    Release();
    m_path = path;
    m_error = 0;
    m_found = Entry::Nothing;
    // Each turn meets a holder that let go, and removed the file, between
    // this open and this lock; a few turns always find the file that stays.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Looked at before anything is opened: a device, a pipe or a link
        // is never opened at all, only named.
        struct stat seen {};
        Entry entry = Entry::Nothing;
        if (::lstat(path.c_str(), &seen) == 0)
            entry = EntryOf(seen);
        else if (errno != ENOENT)
            return Refuse(Entry::Nothing, errno);
        if (Decide(entry, 0, 0) == Result::Refused) return Refuse(entry, 0);

        bool created = false;
        const int fd = OpenLockFile(path, entry == Entry::Nothing, created);
        if (fd < 0) {
            const int error = errno;
            // Gone since the look (its holder let go) or made since by
            // another: looked at again.
            if ((error == ENOENT && entry == Entry::File) || (error == EEXIST && entry == Entry::Nothing)) continue;
            return Refuse(entry, error);
        }
        struct stat opened {};
        if (::fstat(fd, &opened) != 0) {
            const int error = errno;
            if (created) UnlinkIfStill(path, fd);
            ::close(fd);
            return Refuse(entry, error);
        }
        // Another entry put there between the look and the open.
        entry = EntryOf(opened);
        if (Decide(entry, 0, 0) == Result::Refused) {
            if (created) UnlinkIfStill(path, fd);
            ::close(fd);
            return Refuse(entry, 0);
        }

        int result = 0;
        while ((result = g_lockCall.load()(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
        }
        const int lockError = result == 0 ? 0 : errno;
        const Result outcome = Decide(entry, 0, lockError);
        if (outcome != Result::Held) {
            // A file made for a lock that is not had here would be left in
            // the folder at every start. One that another holder took
            // between its making and this lock is that holder's now.
            if (created && outcome != Result::Busy) UnlinkIfStill(path, fd);
            ::close(fd);
            m_found = entry;
            if (outcome != Result::Busy) m_error = lockError;
            return outcome;
        }
        // Readable by whoever may see it, whatever the umask: another user's
        // run must be able to lock it to be kept out. Set on the open file,
        // never through its name: by now the name may lead elsewhere.
        if (opened.st_uid == ::geteuid() && (opened.st_mode & 0444) != 0444)
            (void)::fchmod(fd, (opened.st_mode & 0777) | 0444);
        struct stat named {};
        if (::lstat(path.c_str(), &named) != 0 || !SameEntry(named, opened)) {
            ::close(fd);
            continue;
        }
        m_found = entry;
        m_fd = fd;
        return Result::Held;
    }
    return Refuse(Entry::File, EAGAIN);
}

void FileLock::Release() {
    if (m_fd < 0) return;
    // The name goes while the lock is still ours: whoever opened the file
    // meanwhile finds, once it has the lock, that the name is gone, and
    // takes a new file. A name that holds another entry now is left alone.
    UnlinkIfStill(m_path, m_fd);
    ::close(m_fd);
    m_fd = -1;
}

bool FileLock::SameFile(dev_t device, ino_t inode) const {
    struct stat held {};
    return m_fd >= 0 && ::fstat(m_fd, &held) == 0 && held.st_dev == device && held.st_ino == inode;
}

}  // namespace platform
