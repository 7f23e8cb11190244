#include "FileReplace.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "FileWrite.h"

namespace platform {

namespace {

std::atomic<unsigned> g_counter{0};

FileReplaceSteps g_realSteps;
std::atomic<FileReplaceSteps*> g_steps{&g_realSteps};
std::atomic<SaveReport> g_report{nullptr};

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

void Report(const std::string& line) {
    if (SaveReport report = g_report.load())
        report(line.c_str());
    else
        std::fprintf(stderr, "%s\n", line.c_str());
}

// A new file beside the target, under a name no other save takes; its name
// goes to temp. -1 with errno set when the folder refuses it.
int CreateTemp(FileReplaceSteps& steps, const std::string& target, std::string& temp) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temp = folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++g_counter) + "~";
        const int fd = steps.CreateNew(temp.c_str());
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

// The file's first size bytes, where the descriptor may be read.
bool ReadAt(int fd, off_t size, std::string& bytes) {
    bytes.assign(static_cast<std::size_t>(size), '\0');
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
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

// A reservation the file system does not offer, as against one it refused
// for want of room (ENOSPC, EDQUOT) or beyond the file-size limit (EFBIG).
bool NoReservation(int error) { return error == EOPNOTSUPP || error == ENOSYS || error == EINVAL; }

bool RewriteThrough(int fd, std::string_view content, struct stat* written, ReplaceOutcome& outcome) {
    FileReplaceSteps& steps = *g_steps.load();
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    const off_t oldSize = st.st_size;
    const off_t newSize = static_cast<off_t>(content.size());
    // The old text, to put back if a write over it fails; a descriptor open
    // for writing only goes without.
    std::string old;
    const bool haveOld = ReadAt(fd, oldSize, old);
    // Room first: a file that may not grow fails here, its old text whole.
    std::size_t head = content.size();
    if (newSize > oldSize && steps.Reserve(fd, newSize) != 0) {
        if (!NoReservation(errno)) return false;
        // No reservation on this file system: the tail beyond the old end
        // goes first, so the growth is proven before an old byte is touched.
        if (!WriteThroughSteps(fd, content.substr(static_cast<std::size_t>(oldSize)), oldSize)) {
            const int error = errno;
            (void)!::ftruncate(fd, oldSize);
            errno = error;
            return false;
        }
        head = static_cast<std::size_t>(oldSize);
    }
    // The whole new text goes over the old before the length is cut, so a
    // crash between the two never leaves an empty file.
    if (!WriteThroughSteps(fd, content.substr(0, head), 0)) {
        const int error = errno;
        const bool restored = haveOld && WriteThroughSteps(fd, old, 0) && ::ftruncate(fd, oldSize) == 0;
        outcome.targetChanged = !restored;
        errno = error;
        return false;
    }
    outcome.targetChanged = true;
    return ::ftruncate(fd, newSize) == 0 && steps.SyncData(fd) == 0 && (!written || ::fstat(fd, written) == 0);
}

bool RewriteInPlace(const std::string& target, std::string_view content, int heldFd, struct stat* written,
                    ReplaceOutcome& outcome) {
    outcome.inPlace = true;
    int fd = heldFd;
    if (fd < 0) {
        fd = ::open(target.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0 && errno == EACCES) fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    }
    bool ok = fd >= 0 && RewriteThrough(fd, content, written, outcome);
    int error = errno;
    if (fd >= 0 && heldFd < 0 && ::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    // A lab that finds the file later should know it was not replaced whole.
    if (ok)
        Report("File rewritten in place, its folder refuses new files: " + target);
    else
        Report("File not rewritten in place (" + std::string(std::strerror(error)) + "), " +
               (outcome.targetChanged ? "it may hold part of the new text: " : "its old text is whole: ") + target);
    errno = error;
    return ok;
}

// Says why a target is left alone, naming the path as given and, for a
// link, where it leads; errno tells the caller.
void Refuse(const std::string& path, const std::string& target, SaveTarget kind) {
    std::string line = "File not saved, " + path;
    if (target != path) line += " (a link to " + target + ")";
    if (kind == SaveTarget::DanglingLink || kind == SaveTarget::LinkLoop)
        line += std::string(" is ") + SaveTargetName(kind) + ": the link is left as it is";
    else
        line += std::string(" is ") + SaveTargetName(kind) + ", not a regular file: a save replaces regular files only";
    Report(line);
    errno = SaveTargetError(kind);
}

}  // namespace

SaveTarget SaveTargetOf(const struct stat& st) {
    if (S_ISREG(st.st_mode)) return SaveTarget::Regular;
    if (S_ISDIR(st.st_mode)) return SaveTarget::Folder;
    if (S_ISFIFO(st.st_mode)) return SaveTarget::Fifo;
    if (S_ISCHR(st.st_mode)) return SaveTarget::CharDevice;
    if (S_ISBLK(st.st_mode)) return SaveTarget::BlockDevice;
    if (S_ISSOCK(st.st_mode)) return SaveTarget::Socket;
    return SaveTarget::Other;
}

SaveTarget SaveTargetAt(const std::string& path) {
    struct stat st {};
    // stat, not open: the open of a pipe waits for its other end.
    if (::stat(path.c_str(), &st) != 0) return SaveTarget::None;
    return SaveTargetOf(st);
}

SaveTarget LinkTroubleAt(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return SaveTarget::None;
    if (::stat(path.c_str(), &st) == 0) return SaveTarget::None;
    return errno == ELOOP ? SaveTarget::LinkLoop : SaveTarget::DanglingLink;
}

bool MayReplace(SaveTarget target) { return target == SaveTarget::None || target == SaveTarget::Regular; }

const char* SaveTargetName(SaveTarget target) {
    switch (target) {
        case SaveTarget::None:
        case SaveTarget::Regular:
            return "";
        case SaveTarget::Folder:
            return "a folder";
        case SaveTarget::Fifo:
            return "a named pipe (FIFO)";
        case SaveTarget::CharDevice:
            return "a character device";
        case SaveTarget::BlockDevice:
            return "a block device";
        case SaveTarget::Socket:
            return "a socket";
        case SaveTarget::DanglingLink:
            return "a link whose target does not exist or cannot be reached";
        case SaveTarget::LinkLoop:
            return "a loop of links";
        case SaveTarget::Other:
            break;
    }
    return "a special file";
}

int SaveTargetError(SaveTarget target) {
    if (MayReplace(target)) return 0;
    if (target == SaveTarget::DanglingLink) return ENOENT;
    if (target == SaveTarget::LinkLoop) return ELOOP;
    return target == SaveTarget::Folder ? EISDIR : EINVAL;
}

SaveFailure SaveFailureOf(SaveTarget target) {
    switch (target) {
        case SaveTarget::None:
        case SaveTarget::Regular:
            return SaveFailure::Unknown;
        case SaveTarget::Folder:
            return SaveFailure::Folder;
        case SaveTarget::Fifo:
            return SaveFailure::Fifo;
        case SaveTarget::CharDevice:
            return SaveFailure::CharDevice;
        case SaveTarget::BlockDevice:
            return SaveFailure::BlockDevice;
        case SaveTarget::Socket:
            return SaveFailure::Socket;
        case SaveTarget::DanglingLink:
            return SaveFailure::DanglingLink;
        case SaveTarget::LinkLoop:
            return SaveFailure::LinkLoop;
        case SaveTarget::Other:
            break;
    }
    return SaveFailure::SpecialFile;
}

SaveFailure WhySaveFailed(const std::string& path, int error) {
    if (!path.empty()) {
        const SaveTarget trouble = LinkTroubleAt(path);
        if (trouble != SaveTarget::None) return SaveFailureOf(trouble);
        const SaveTarget kind = SaveTargetAt(path);
        if (!MayReplace(kind)) return SaveFailureOf(kind);
    }
    switch (error) {
        case ENOSPC:
        case EDQUOT:
            return SaveFailure::DiskFull;
        case EACCES:
        case EPERM:
            return SaveFailure::NoRight;
        case EROFS:
            return SaveFailure::ReadOnly;
        case ENOENT:
        case ENOTDIR:
            return SaveFailure::NoFolder;
        case EFBIG:
            return SaveFailure::TooLarge;
        default:
            return SaveFailure::Unknown;
    }
}

const char* SaveFailureKey(SaveFailure failure) {
    switch (failure) {
        case SaveFailure::Unknown:
            return nullptr;
        case SaveFailure::Folder:
            return "IDS_SAVE_REFUSED_FOLDER";
        case SaveFailure::Fifo:
            return "IDS_SAVE_REFUSED_FIFO";
        case SaveFailure::CharDevice:
            return "IDS_SAVE_REFUSED_CHAR_DEVICE";
        case SaveFailure::BlockDevice:
            return "IDS_SAVE_REFUSED_BLOCK_DEVICE";
        case SaveFailure::Socket:
            return "IDS_SAVE_REFUSED_SOCKET";
        case SaveFailure::SpecialFile:
            return "IDS_SAVE_REFUSED_SPECIAL_FILE";
        case SaveFailure::DanglingLink:
            return "IDS_SAVE_REFUSED_DANGLING_LINK";
        case SaveFailure::LinkLoop:
            return "IDS_SAVE_REFUSED_LINK_LOOP";
        case SaveFailure::DiskFull:
            return "IDS_SAVE_FAILED_DISK_FULL";
        case SaveFailure::NoRight:
            return "IDS_SAVE_FAILED_NO_RIGHT";
        case SaveFailure::ReadOnly:
            return "IDS_SAVE_FAILED_READ_ONLY";
        case SaveFailure::NoFolder:
            return "IDS_SAVE_FAILED_NO_FOLDER";
        case SaveFailure::TooLarge:
            return "IDS_SAVE_FAILED_TOO_LARGE";
    }
    return nullptr;
}

bool CheckSaveTarget(const std::string& path) {
    const SaveTarget trouble = LinkTroubleAt(path);
    if (trouble != SaveTarget::None) {
        Refuse(path, path, trouble);
        return false;
    }
    const SaveTarget kind = SaveTargetAt(path);
    if (MayReplace(kind)) return true;
    Refuse(path, ReplaceTargetOf(path), kind);
    return false;
}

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

int FileReplaceSteps::CreateNew(const char* path) {
    return ::open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int FileReplaceSteps::Reserve(int fd, off_t length) { return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, length); }

ssize_t FileReplaceSteps::Write(int fd, const char* data, size_t size, off_t offset) {
    return offset < 0 ? ::write(fd, data, size) : ::pwrite(fd, data, size, offset);
}

bool WriteThroughSteps(int fd, std::string_view bytes, off_t offset, std::size_t* written) {
    FileReplaceSteps& steps = *g_steps.load();
    return WriteAll(
        [&steps, fd](const char* data, std::size_t size, off_t at) { return steps.Write(fd, data, size, at); }, bytes,
        offset, written);
}

FileReplaceSteps* SetFileReplaceStepsForTests(FileReplaceSteps* steps) {
    FileReplaceSteps* previous = g_steps.exchange(steps ? steps : &g_realSteps);
    return previous == &g_realSteps ? nullptr : previous;
}

void SetSaveReport(SaveReport report) { g_report.store(report); }

bool SyncFolderOf(const std::string& path) {
    return g_steps.load()->SyncFolder(FolderOf(path).c_str()) == 0 || CannotSyncFolder(errno);
}

bool ReplaceFile(const std::string& path, std::string_view content, int heldFd, struct stat* written,
                 ReplaceOutcome* outcome) {
    ReplaceOutcome local;
    ReplaceOutcome& result = outcome ? *outcome : local;
    result = ReplaceOutcome{};
    if (path.empty()) {
        errno = ENOENT;
        return false;
    }
    FileReplaceSteps& steps = *g_steps.load();
    // A link that leads nowhere would be replaced by a plain file, and its
    // target never made.
    if (heldFd < 0) {
        const SaveTarget trouble = LinkTroubleAt(path);
        if (trouble != SaveTarget::None) {
            result.refused = trouble;
            Refuse(path, path, trouble);
            return false;
        }
    }
    const std::string target = ReplaceTargetOf(path);
    struct stat old {};
    const bool exists = (heldFd >= 0 ? ::fstat(heldFd, &old) : ::stat(target.c_str(), &old)) == 0;
    if (exists && !S_ISREG(old.st_mode)) {
        result.refused = SaveTargetOf(old);
        Refuse(path, target, result.refused);
        return false;
    }
    std::string temp;
    const int fd = CreateTemp(steps, target, temp);
    if (fd < 0) {
        if (exists && RefusesNewFiles(errno)) return RewriteInPlace(target, content, heldFd, written, result);
        return false;
    }
    if (exists) {
        // The owner first: a change of owner may clear the set-id bits that
        // the mode then gives back.
        if (old.st_uid != ::geteuid() || old.st_gid != ::getegid()) (void)!::fchown(fd, old.st_uid, old.st_gid);
        (void)::fchmod(fd, old.st_mode & 07777);
    }
    bool ok = WriteThroughSteps(fd, content, 0) && steps.SyncData(fd) == 0 && (!written || ::fstat(fd, written) == 0);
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
    result.targetChanged = true;
    // The new name lives in the folder: unsynced, a crash of the machine may
    // bring the old file back.
    return SyncFolderOf(target);
}

}  // namespace platform
