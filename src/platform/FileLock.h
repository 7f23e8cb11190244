#pragma once
// A lock that one process holds on a lock file, for as long as it holds the
// object or lives: the kernel lets go of it when the process ends, however
// it ends, so a lock left by a killed program never stands in the way of the
// next one. The lock file is made when missing and removed again when the
// lock is released; a file that a killed holder left is simply taken over.
// Any user who may see the file may lock it (it is made readable by all, and
// a lock needs no right to write it), so processes of several users keep
// each other out too.
//
// Only a regular file with no other name, opened without following a link,
// is ever locked. Anything else at the path (a link of any kind, a folder, a
// pipe, a socket, a device, a file this user may not open) refuses the lock
// and is left as it was: treated as "no lock here", one stray entry in a
// shared folder would turn the guard off for good. The lock goes without a
// guard only where the file system itself cannot lock the regular file that
// was opened (see Decide).
#include <sys/stat.h>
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
        // The file system cannot lock the regular file opened here: nothing
        // keeps two holders apart at this place. The reason is in Error().
        NoLocks,
        // What lies at the path is no lock file this process can hold, or
        // none can be made or locked there: Found() says what lies there,
        // Error() why (0 when what lies there says it all). Nothing was made
        // or changed.
        Refused,
    };

    // What lies at a lock path, seen without following a link.
    enum class Entry {
        Nothing,
        File,
        // A regular file that has another name too (a hard link): its mode
        // is not this lock's to set.
        LinkedFile,
        Link,
        Folder,
        Fifo,
        Socket,
        Device,
        Other,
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
    // Why the last TryLock gave NoLocks or Refused (an errno value; 0 for a
    // refusal that what lies there explains).
    int Error() const { return m_error; }
    // What the last TryLock found at the path.
    Entry Found() const { return m_found; }
    // The lock file's device and number while held, to tell two names of
    // one file apart from two files.
    bool SameFile(dev_t device, ino_t inode) const;

    // The kind of entry a status (lstat's, or fstat's of the opened file)
    // describes.
    static Entry EntryOf(const struct stat& status);
    // The one decision of a lock attempt, from what lies at the path, the
    // error of its look or open (0: opened, or not yet tried) and that of
    // the lock call (0: locked, or not yet tried):
    // - anything but nothing or a lone regular file: Refused;
    // - a look or an open that failed (no right, no folder, a read-only
    //   file system, a link put there meanwhile): Refused;
    // - the lock taken by another (EWOULDBLOCK): Busy;
    // - a file system that cannot lock a file (ENOLCK: no lock service, as
    //   NFS without its lock daemon; EOPNOTSUPP/ENOTSUP and ENOSYS: no flock
    //   at all; EINVAL: flock refused by some network and FUSE file
    //   systems): NoLocks, the one case that goes on without a guard;
    // - any other error of the lock call (EIO, ...): Refused;
    // - otherwise Held.
    static Result Decide(Entry entry, int openError, int lockError);

    // The lock call (flock) from now on, and the one it replaces (null: the
    // real one): a test plays a file system without locks (ENOLCK), or acts
    // between the open of the file and the setting of its mode.
    using LockCall = int (*)(int fd, int operation);
    static LockCall SetLockCallForTests(LockCall call);

private:
    Result Refuse(Entry entry, int error);

    std::string m_path;
    int m_fd = -1;
    int m_error = 0;
    Entry m_found = Entry::Nothing;
};

}  // namespace platform
