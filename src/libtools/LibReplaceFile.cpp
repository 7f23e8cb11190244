#include "LibReplaceFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>

namespace {

std::atomic<unsigned> g_counter{0};

LibReplaceFile::Steps g_realSteps;
std::atomic<LibReplaceFile::Steps*> g_steps{&g_realSteps};

// The file a save replaces: where a symbolic link points, so the link stays.
// A link that leads nowhere is replaced itself.
std::string TargetOf(const char* path) {
    struct stat st {};
    if (::lstat(path, &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char* real = ::realpath(path, nullptr);
    if (!real) return path;
    std::string target(real);
    std::free(real);
    return target;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

int LibReplaceFile::Steps::SyncData(int fd) { return ::fsync(fd); }

int LibReplaceFile::Steps::Rename(const char* from, const char* to) { return ::rename(from, to); }

int LibReplaceFile::Steps::SyncFolder(const char* folder) {
    const int fd = ::open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return -1;
    const int result = ::fsync(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return result;
}

LibReplaceFile::Steps* LibReplaceFile::SetStepsForTests(Steps* steps) {
    Steps* previous = g_steps.exchange(steps ? steps : &g_realSteps);
    return previous == &g_realSteps ? nullptr : previous;
}

LibReplaceFile::~LibReplaceFile() { Abandon(); }

bool LibReplaceFile::Open(const char* path) {
    Abandon();
    if (!path || !*path) {
        errno = ENOENT;
        return false;
    }
    m_target = TargetOf(path);
    const std::size_t slash = m_target.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : m_target.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? m_target : m_target.substr(slash + 1);
    struct stat existing {};
    const bool exists = ::stat(m_target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode);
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

bool LibReplaceFile::Write(std::string_view bytes) {
    if (!m_file) {
        errno = EBADF;
        return false;
    }
    if (bytes.empty()) return true;
    return std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size();
}

bool LibReplaceFile::Commit() {
    if (!m_file) {
        errno = EBADF;
        return false;
    }
    Steps& steps = *g_steps.load();
    // A write refused earlier leaves its mark on the stream even when the
    // bytes still buffered flush well.
    bool ok = !std::ferror(m_file);
    int error = ok ? 0 : EIO;
    if (ok && (std::fflush(m_file) != 0 || steps.SyncData(fileno(m_file)) != 0)) {
        ok = false;
        error = errno;
    }
    if (std::fclose(m_file) != 0 && ok) {
        ok = false;
        error = errno;
    }
    m_file = nullptr;
    if (ok && steps.Rename(m_temp.c_str(), m_target.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(m_temp.c_str());
        m_temp.clear();
        errno = error;
        return false;
    }
    m_temp.clear();
    // The new name lives in the folder: synced, a crash of the machine cannot
    // bring the old file back. The file is in place and whole either way, so
    // a folder the file system cannot sync is no failure of the save.
    (void)steps.SyncFolder(FolderOf(m_target).c_str());
    return true;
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
