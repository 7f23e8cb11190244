#include "ResponseFileSink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReplace.h"
#include "ResponseFileEnd.h"

namespace {

// Fills error with the step that failed and the system's reason; false, for
// the caller to return.
bool Failed(ResponseSinkError& error, const char* step, int err, bool fileUnchanged) {
    error.text = std::string(step) + ": " + std::strerror(err);
    error.number = err;
    error.fileUnchanged = fileUnchanged;
    return false;
}

// The lines would go where nobody keeps them (a device, a pipe), or the
// file's place would be taken by a plain one: refused, the path as it was.
bool NotRegular(ResponseSinkError& error, platform::SaveTarget kind) {
    error.notRegularFile = platform::SaveTargetName(kind);
    Failed(error, "open", platform::SaveTargetError(kind), true);
    error.text = "open: " + error.notRegularFile + ", not a regular file";
    return false;
}

// Opens the response file for writing with flags; -1 (error filled) when it
// cannot be, or is, or links to, anything but a regular file. A pipe is
// never opened: its open would wait for a reader.
int OpenRegular(const std::string& path, int flags, ResponseSinkError& error) {
    const platform::SaveTarget kind = platform::SaveTargetAt(path);
    if (!platform::MayReplace(kind)) {
        NotRegular(error, kind);
        return -1;
    }
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        Failed(error, "open", errno, true);
        return -1;
    }
    // Made a pipe or a device since the look above.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && !S_ISREG(st.st_mode)) {
        ::close(fd);
        NotRegular(error, platform::SaveTargetOf(st));
        return -1;
    }
    return fd;
}

}  // namespace

bool ResponseFileSink::Create(const std::string& path, ResponseSinkError& error) {
    // An earlier file is not emptied here: until the run's first line takes
    // its place, it stays the subject's earlier data.
    int fd = OpenRegular(path, O_WRONLY, error);
    if (fd >= 0) {
        if (::close(fd) != 0) return Failed(error, "close", errno, true);
        return true;
    }
    if (error.number != ENOENT) return false;
    error = ResponseSinkError{};
    fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return Failed(error, "open", errno, true);
    // A file that is there now and gone after a crash of the machine would
    // take the subject's lines with it: its name is made lasting too, and a
    // folder that fails to keep it (EIO) fails the file as any save.
    const char* step = nullptr;
    int err = 0;
    if (::fsync(fd) != 0) {
        step = "fsync";
        err = errno;
    }
    if (::close(fd) != 0 && !step) {
        step = "close";
        err = errno;
    }
    if (!step && !platform::SyncFolderOf(path)) {
        step = "fsync folder";
        err = errno;
    }
    if (!step) return true;
    // The run does not start: the file goes, so that the next start finds
    // none of this one's making.
    return Failed(error, step, err, ::unlink(path.c_str()) == 0);
}

bool ResponseFileSink::Append(const std::string& path, const std::string& bytes, ResponseSinkError& error) {
    // An end of the process at once waits for the line to be whole.
    std::lock_guard<std::mutex> line(responsefileend::LineLock());
    // No O_CREAT: a response file removed during the run is a failure, not a
    // fresh file holding only the later trials.
    int fd = OpenRegular(path, O_WRONLY | O_APPEND, error);
    if (fd < 0) return false;
    struct stat before {};
    bool sized = ::fstat(fd, &before) == 0;
    size_t written = 0;
    if (!platform::WriteThroughSteps(fd, bytes, -1, &written)) {
        int err = errno;
        // A line cut by a full disk would glue itself to whatever is written
        // next; take the partial bytes back out.
        const bool restored = written == 0 || (sized && ::ftruncate(fd, before.st_size) == 0);
        ::close(fd);
        return Failed(error, "write", err, restored);
    }
    // Past the write the line may be in the file, synced or not: it counts
    // as written, so the file is never taken for empty.
    if (::fdatasync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return Failed(error, "fdatasync", err, false);
    }
    if (::close(fd) != 0) return Failed(error, "close", errno, false);
    return true;
}

bool ResponseFileSink::Replace(const std::string& path, const std::string& bytes, ResponseSinkError& error) {
    std::lock_guard<std::mutex> line(responsefileend::LineLock());
    // As an append, never a fresh file where the earlier one was removed.
    int fd = OpenRegular(path, O_WRONLY, error);
    if (fd < 0) return false;
    ::close(fd);
    platform::ReplaceOutcome outcome;
    if (!platform::ReplaceFile(path, bytes, -1, nullptr, &outcome)) {
        if (outcome.refused != platform::SaveTarget::None) return NotRegular(error, outcome.refused);
        return Failed(error, "replace", errno, !outcome.targetChanged);
    }
    return true;
}

ResponseFileSink& ResponseFileSink::Default() {
    static ResponseFileSink sink;
    return sink;
}
