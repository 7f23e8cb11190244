#include "ResponseFileLock.h"

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <vector>

#include "FileLock.h"

namespace {

std::mutex g_mutex;
// The locks this process holds; few (one per start), so a list does.
std::vector<std::unique_ptr<platform::FileLock>> g_locks;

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
    // name of the same file.
    struct stat named {};
    const bool exists = ::stat(result.lockPath.c_str(), &named) == 0;
    for (const auto& held : g_locks) {
        if (held->GetPath() == result.lockPath || (exists && held->SameFile(named.st_dev, named.st_ino))) {
            result.outcome = Outcome::Held;
            return result;
        }
    }
    auto fileLock = std::make_unique<platform::FileLock>();
    switch (fileLock->TryLock(result.lockPath)) {
        case platform::FileLock::Result::Held:
            result.outcome = Outcome::Held;
            g_locks.push_back(std::move(fileLock));
            break;
        case platform::FileLock::Result::Busy:
            result.outcome = Outcome::Busy;
            break;
        case platform::FileLock::Result::Unsupported:
            result.outcome = Outcome::NotLocked;
            result.error = fileLock->Error();
            break;
    }
    return result;
}

void ResponseFileLock::ReleaseAll() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_locks.clear();
}
