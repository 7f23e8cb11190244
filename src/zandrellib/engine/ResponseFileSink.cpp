#include "ResponseFileSink.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string SystemText(const char* step, int err) {
    std::string text(step);
    text += ": ";
    text += std::strerror(err);
    return text;
}

// Writes all of bytes, going on after a short write; false with errno set when
// the system refuses.
bool WriteWhole(int fd, const char* data, size_t size) {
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

bool ResponseFileSink::Create(const std::string& path, std::string& error) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = SystemText("open", errno);
        return false;
    }
    if (::fsync(fd) != 0) {
        error = SystemText("fsync", errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        error = SystemText("close", errno);
        return false;
    }
    SyncParentFolder(path);
    return true;
}

bool ResponseFileSink::Append(const std::string& path, const std::string& bytes, std::string& error) {
    // No O_CREAT: a response file removed during the run is a failure, not a
    // fresh file holding only the later trials.
    int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    if (fd < 0) {
        error = SystemText("open", errno);
        return false;
    }
    struct stat before {};
    bool sized = ::fstat(fd, &before) == 0;
    if (!WriteWhole(fd, bytes.data(), bytes.size())) {
        int err = errno;
        // A line cut by a full disk would glue itself to whatever is written
        // next; take the partial bytes back out.
        if (sized) (void)!::ftruncate(fd, before.st_size);
        ::close(fd);
        error = SystemText("write", err);
        return false;
    }
    if (::fdatasync(fd) != 0) {
        error = SystemText("fdatasync", errno);
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        error = SystemText("close", errno);
        return false;
    }
    return true;
}

ResponseFileSink& ResponseFileSink::Default() {
    static ResponseFileSink sink;
    return sink;
}
