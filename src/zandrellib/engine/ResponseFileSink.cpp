#include "ResponseFileSink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Fills error with the step that failed and the system's reason; false, for
// the caller to return.
bool Failed(ResponseSinkError& error, const char* step, int err, bool fileUnchanged) {
    error.text = std::string(step) + ": " + std::strerror(err);
    error.number = err;
    error.fileUnchanged = fileUnchanged;
    return false;
}

// Writes all of bytes, going on after a short write; false with errno set when
// the system refuses. written counts what went through.
bool WriteWhole(int fd, const char* data, size_t size, size_t& written) {
    written = 0;
    while (size > 0) {
        ssize_t done = ::write(fd, data, size);
        if (done < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (done == 0) {
            errno = EIO;
            return false;
        }
        data += done;
        size -= static_cast<size_t>(done);
        written += static_cast<size_t>(done);
    }
    return true;
}

// Makes the creation of a file survive a crash of the machine: the name lives
// in the folder, so the folder is synced too. File systems that cannot sync a
// folder say so with EINVAL; the file itself is still fine then.
void SyncParentFolder(const std::string& path) {
    std::string folder = ".";
    auto slash = path.find_last_of('/');
    if (slash == 0)
        folder = "/";
    else if (slash != std::string::npos)
        folder = path.substr(0, slash);
    int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool ResponseFileSink::Create(const std::string& path, ResponseSinkError& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return Failed(error, "open", errno, true);
    if (::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return Failed(error, "fsync", err, false);
    }
    if (::close(fd) != 0) return Failed(error, "close", errno, false);
    SyncParentFolder(path);
    return true;
}

bool ResponseFileSink::Append(const std::string& path, const std::string& bytes, ResponseSinkError& error) {
    // No O_CREAT: a response file removed during the run is a failure, not a
    // fresh file holding only the later trials.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) return Failed(error, "open", errno, true);
    struct stat before {};
    bool sized = ::fstat(fd, &before) == 0;
    size_t written = 0;
    if (!WriteWhole(fd, bytes.data(), bytes.size(), written)) {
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

ResponseFileSink& ResponseFileSink::Default() {
    static ResponseFileSink sink;
    return sink;
}
