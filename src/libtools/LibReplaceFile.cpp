#include "LibReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

namespace {

std::atomic<unsigned> g_counter{0};

}  // namespace

LibReplaceFile::~LibReplaceFile() { Abandon(); }

bool LibReplaceFile::Open(const char* path) {
    Abandon();
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    m_target = path;
    const std::size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    struct stat existing {};
    const bool exists = ::stat(path, &existing) == 0 && S_ISREG(existing.st_mode);
    for (int attempt = 0; attempt < 100; ++attempt) {
        m_temp = folder + "." + name + "." + std::to_string(::getpid()) + "." + std::to_string(++g_counter) + "~";
        const int fd = ::open(m_temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            m_temp.clear();
            return false;
        }
        if (exists) (void)::fchmod(fd, existing.st_mode & 07777);
        m_file = ::fdopen(fd, "wb");
        if (!m_file) {
            const int error = errno;
            ::close(fd);
            ::unlink(m_temp.c_str());
            m_temp.clear();
            errno = error;
            return false;
        }
        return true;
    }
    m_temp.clear();
    errno = EEXIST;
    return false;
}

bool LibReplaceFile::Commit() {
    if (!m_file) {
        errno = EBADF;
        return false;
    }
    bool ok = std::fflush(m_file) == 0 && ::fsync(fileno(m_file)) == 0;
    int error = ok ? 0 : errno;
    if (std::fclose(m_file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    m_file = nullptr;
    if (ok && ::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(m_temp.c_str());
        errno = error;
    }
    m_temp.clear();
    return ok;
}

void LibReplaceFile::Abandon() {
    if (m_file) {
        std::fclose(m_file);
        m_file = nullptr;
    }
    if (!m_temp.empty()) {
        const int error = errno;
        ::unlink(m_temp.c_str());
        errno = error;
        m_temp.clear();
    }
}
