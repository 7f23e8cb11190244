#include "FileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace platform {

namespace {

std::atomic<unsigned> g_counter{0};

FileReplaceSteps g_realSteps;
std::atomic<FileReplaceSteps*> g_steps{&g_realSteps};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A new file beside the target, under a name no other save takes; its name
// goes to temp. -1 with errno set when the folder refuses it.
int CreateTemp(const std::string& target, std::string& temp) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++g_counter) + "~";
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// Writes all of content at the file's start (positional, whatever the
// descriptor's offset) or at its offset.
bool WriteAll(int fd, std::string_view content, bool atStart) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t n = atStart ? ::pwrite(fd, content.data() + done, content.size() - done, static_cast<off_t>(done))
                                  : ::write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// The errors of a folder's sync that say it cannot be synced at all, rather
// than that a sync failed: the file system has no such sync (EINVAL, ENOTSUP),
// the folder is on a read-only one, or the process may not open it.
bool CannotSyncFolder(int error) { return error == EINVAL || error == ENOTSUP || error == EROFS || error == EACCES; }

// A folder that refuses a new file, where a file that exists may still be
// written in place.
bool RefusesNewFiles(int error) { return error == EACCES || error == EPERM || error == EROFS; }

bool RewriteInPlace(const std::string& target, std::string_view content, int heldFd, struct stat* written) {
    FileReplaceSteps& steps = *g_steps.load();
    const int fd = heldFd >= 0 ? heldFd : ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    // The whole new text goes over the old before the length is cut, so a
    // crash between the two never leaves an empty file.
    bool ok = WriteAll(fd, content, true) && ::ftruncate(fd, static_cast<off_t>(content.size())) == 0 &&
              steps.SyncData(fd) == 0 && (!written || ::fstat(fd, written) == 0);
    int error = errno;
    if (heldFd < 0 && ::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    errno = error;
    return ok;
}

}  // namespace

std::string ReplaceTargetOf(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string target(real);
    std::free(real);
    return target;
}

int FileReplaceSteps::SyncData(int fd) { return ::fsync(fd); }

int FileReplaceSteps::Rename(const char* from, const char* to) { return ::rename(from, to); }

int FileReplaceSteps::SyncFolder(const char* folder) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

FileReplaceSteps* SetFileReplaceStepsForTests(FileReplaceSteps* steps) {
    FileReplaceSteps* previous = g_steps.exchange(steps ? steps : &g_realSteps);
    return previous == &g_realSteps ? nullptr : previous;
}

bool ReplaceFile(const std::string& path, std::string_view content, int heldFd, struct stat* written) {
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    FileReplaceSteps& steps = *g_steps.load();
    const std::string target = ReplaceTargetOf(path);
    struct stat old {};
    const bool exists =
        (heldFd >= 0 ? ::fstat(heldFd, &old) : ::stat(target.c_str(), &old)) == 0 && S_ISREG(old.st_mode);
    std::string temp;
    const int fd = CreateTemp(target, temp);
    if (fd < 0) {
        if (exists && RefusesNewFiles(errno)) return RewriteInPlace(target, content, heldFd, written);
        return false;
    }
    if (exists) {
        // The owner first: a change of owner may clear the set-id bits that
        // the mode then gives back.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)!::fchown(fd, old.st_uid, old.st_gid);
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    bool ok = WriteAll(fd, content, false) && steps.SyncData(fd) == 0 && (!written || ::fstat(fd, written) == 0);
    int error = errno;
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && steps.Rename(temp.c_str(), target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temp.c_str());
        errno = error;
        return false;
    }
    // The new name lives in the folder: unsynced, a crash of the machine may
    // bring the old file back.
    if (steps.SyncFolder(FolderOf(target).c_str()) != 0 && !CannotSyncFolder(errno)) return false;
    return true;
}

}  // namespace platform
