#pragma once
// A lock that one process holds on a lock file, for as long as it holds the
// object or lives: the kernel lets go of it when the process ends, however
// it ends, so a lock left by a killed program never stands in the way of the
// next one. The lock file is made when missing and removed again when the
// lock is released; a file that a killed holder left is simply taken over.
// Any user who may see the file may lock it (it is made readable by all, and
// a lock needs no right to write it), so processes of several users keep
// each other out too.
#include <sys/types.h>

#include <string>

namespace platform {

class FileLock {
public:
    enum class Result {
        // The lock is this object's.
        Held,
        // Another holder, in this process or another, has it.
        Busy,
        // This file system or folder cannot give a lock here (no lock
        // service, no right to make the file, a link in its place): the
        // reason is in Error().
        Unsupported,
    };

    FileLock() = default;
    ~FileLock() { Release(); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

    // Takes the lock of path without waiting. A holder that releases it
    // meanwhile removes its file first; the file found then is locked
    // instead.
    Result TryLock(const std::string& path);
    // Removes the lock file and lets go; nothing when not held.
    void Release();

    bool IsHeld() const { return m_fd >= 0; }
    const std::string& GetPath() const { return m_path; }
    // Why the last TryLock gave Unsupported (an errno value).
    int Error() const { return m_error; }
    // The lock file's device and number while held, to tell two names of
    // one file apart from two files.
    bool SameFile(dev_t device, ino_t inode) const;

    // Which outcome an error of the lock call gives: Busy only when the lock
    // is taken (EWOULDBLOCK); every other error says that the lock cannot
    // be had here at all.
    static Result ResultOfLockError(int error);

    // The lock call (flock) from now on, and the one it replaces (null: the
    // real one): a test plays a file system without locks (ENOLCK).
    using LockCall = int (*)(int fd, int operation);
    static LockCall SetLockCallForTests(LockCall call);

private:
    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
};

}  // namespace platform
