#include "ResponseFileLock.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <mutex>
#include <vector>

namespace {

using platform::FileLock;

std::mutex g_mutex;
// The locks this process holds; few (one per start), so a list does.
std::vector<std::unique_ptr<FileLock>> g_locks;
// The lock files this process found unlockable, so that the run's pass does
// not say it again after the verification's.
std::vector<std::string> g_unguarded;

}  // namespace

std::string ResponseFileLock::LockPathOf(const std::string& responsePath) {
    const std::size_t slash = responsePath.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : responsePath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? responsePath : responsePath.substr(slash + 1);
    return folder + "." + name + ".lock";
}

ResponseFileLock::Result ResponseFileLock::Take(const std::string& responsePath) {
    Result result;
    result.lockPath = LockPathOf(responsePath);
    std::lock_guard<std::mutex> lock(g_mutex);
    // Taken by an earlier pass of this process, under this name or another
    // name of the same file (the folder reached through a link). The lock
    // file's own name is not followed: a link there leads to no lock of
    // this process.
    struct stat named {};
    const bool exists = ::lstat(result.lockPath.c_str(), &named) == 0 && S_ISREG(named.st_mode);
    for (const auto& held : g_locks) {
        if (held->GetPath() == result.lockPath || (exists && held->SameFile(named.st_dev, named.st_ino))) {
            result.outcome = Outcome::Held;
            return result;
        }
    }
    auto fileLock = std::make_unique<FileLock>();
    switch (fileLock->TryLock(result.lockPath)) {
        case FileLock::Result::Held:
            result.outcome = Outcome::Held;
            g_locks.push_back(std::move(fileLock));
            break;
        case FileLock::Result::Busy:
            result.outcome = Outcome::Busy;
            break;
        case FileLock::Result::NoLocks:
            result.outcome = Outcome::NotLocked;
            result.error = fileLock->Error();
            result.toldBefore = std::find(g_unguarded.begin(), g_unguarded.end(), result.lockPath) != g_unguarded.end();
            if (!result.toldBefore) g_unguarded.push_back(result.lockPath);
            break;
        case FileLock::Result::Refused:
            result.outcome = Outcome::Refused;
            result.error = fileLock->Error();
            result.found = fileLock->Found();
            break;
    }
    return result;
}

void ResponseFileLock::ReleaseAll() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_locks.clear();
    g_unguarded.clear();
}

const char* ResponseFileLock::FoundKey(const Result& result) {
    switch (result.found) {
        case FileLock::Entry::Link:
            return "IDS_LOCK_FOUND_LINK";
        case FileLock::Entry::Folder:
            return "IDS_LOCK_FOUND_FOLDER";
        case FileLock::Entry::Fifo:
            return "IDS_LOCK_FOUND_FIFO";
        case FileLock::Entry::Socket:
            return "IDS_LOCK_FOUND_SOCKET";
        case FileLock::Entry::Device:
            return "IDS_LOCK_FOUND_DEVICE";
        case FileLock::Entry::Other:
            return "IDS_LOCK_FOUND_OTHER";
        case FileLock::Entry::LinkedFile:
            return "IDS_LOCK_FOUND_LINKED_FILE";
        case FileLock::Entry::File:
            // Opened, or not: a file of another user closed to this one, or
            // one that its file system would not lock.
            return result.error == EACCES || result.error == EPERM ? "IDS_LOCK_FOUND_CLOSED_FILE"
                                                                   : "IDS_LOCK_FOUND_UNLOCKABLE_FILE";
        case FileLock::Entry::Nothing:
            break;
    }
    return "IDS_LOCK_CANNOT_MAKE";
}
