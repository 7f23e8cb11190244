#include "ResponseFileEnd.h"

#include <sys/stat.h>
#include <unistd.h>

namespace responsefileend {

namespace {

std::mutex g_mutex;
std::string g_path;
dev_t g_device = 0;
ino_t g_inode = 0;
bool g_created = false;

}  // namespace

void Created(const std::string& path) {
    struct stat st {};
    std::lock_guard<std::mutex> lock(g_mutex);
    // Known by its device and number: a file another program put in its
    // place since is not this start's.
    g_created = ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
    g_path = path;
    g_device = st.st_dev;
    g_inode = st.st_ino;
}

void Settled() {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_created = false;
}

std::mutex& LineLock() {
    // Never destroyed: the end holds it while the process goes.
    static std::mutex* const lock = new std::mutex;
    return *lock;
}

bool HoldLinesAndRemoveEmptyFile() {
    LineLock().lock();
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_created) return false;
    struct stat st {};
    if (::lstat(g_path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_dev != g_device || st.st_ino != g_inode ||
        st.st_size != 0)
        return false;
    g_created = false;
    return ::unlink(g_path.c_str()) == 0;
}

}  // namespace responsefileend
