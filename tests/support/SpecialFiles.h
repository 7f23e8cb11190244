#pragma once
// What may lie where a program writes a file of its own, made for a test: a
// regular file, a folder, a named pipe, a device node, a socket, each where
// the path names it or behind a symbolic link; and a guard that keeps a test
// from hanging in the open of a pipe that the code under test should never
// have opened.
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "TestSupport.h"

namespace testsupport {

enum class SpecialKind { Regular, Folder, Fifo, Device, Socket };

// Makes kind at path; with throughLink, at path + ".target" and a symbolic
// link to it at path. A regular file holds contents. The device node has
// /dev/null's numbers, in the test's own folder (only root may make one:
// false where it cannot be made).
inline bool MakeSpecial(const std::string& path, SpecialKind kind, bool throughLink,
                        const std::string& contents = "old") {
    const std::string at = throughLink ? path + ".target" : path;
    bool made = false;
    switch (kind) {
        case SpecialKind::Regular:
            WriteAll(at, contents);
            made = true;
            break;
        case SpecialKind::Folder:
            made = ::mkdir(at.c_str(), 0755) == 0;
            break;
        case SpecialKind::Fifo:
            made = ::mkfifo(at.c_str(), 0644) == 0;
            break;
        case SpecialKind::Device:
            made = ::mknod(at.c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
            break;
        case SpecialKind::Socket: {
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            if (at.size() >= sizeof address.sun_path) return false;
            std::memcpy(address.sun_path, at.c_str(), at.size() + 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            made = fd >= 0 && ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
            if (fd >= 0) ::close(fd);
            break;
        }
    }
    return made && (!throughLink || ::symlink(at.c_str(), path.c_str()) == 0);
}

// What a path is, to see it left as it was: its own kind and file, and for
// a link where it leads and what lies there.
inline std::string Describe(const std::string& path) {
    struct stat own {
    }, target{};
    if (::lstat(path.c_str(), &own) != 0) return "nothing";
    std::string text = std::to_string(own.st_mode) + "/" + std::to_string(own.st_ino);
    if (S_ISLNK(own.st_mode)) {
        char to[4096];
        const ssize_t n = ::readlink(path.c_str(), to, sizeof to - 1);
        text += " -> " + std::string(to, n > 0 ? static_cast<std::size_t>(n) : 0);
        if (::stat(path.c_str(), &target) == 0)
            text += " " + std::to_string(target.st_mode) + "/" + std::to_string(target.st_ino);
    }
    if (S_ISREG(own.st_mode) || (S_ISLNK(own.st_mode) && S_ISREG(target.st_mode))) text += " " + ReadAll(path);
    return text;
}

// True when every folder on the way to folder (itself included) lets other
// users through: a test that runs a process as another user needs one such.
inline bool OthersMayReach(const std::string& folder) {
    std::filesystem::path at = std::filesystem::absolute(folder);
    for (;;) {
        struct stat st {};
        if (::stat(at.c_str(), &st) != 0 || (st.st_mode & S_IXOTH) == 0) return false;
        if (at == at.root_path()) return true;
        at = at.parent_path();
    }
}

// While it lives, a pipe that the code under test opens and waits in does
// not hang the test: past the bound (a correct program never opens it, so
// no load can make it look wrong) the test fails naming the pipe, and the
// guard opens both ends, so that the waiting open returns.
class FifoGuard {
public:
    explicit FifoGuard(std::string fifo, std::chrono::seconds bound = std::chrono::seconds(60))
        : m_fifo(std::move(fifo)) {
        m_watch = std::thread([this, bound] {
            std::unique_lock<std::mutex> lock(m_mutex);
            if (m_changed.wait_for(lock, bound, [this] { return m_done; })) return;
            ADD_FAILURE() << "the code under test waits in an open of the pipe " << m_fifo;
            const int reader = ::open(m_fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
            const int writer = ::open(m_fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            m_changed.wait(lock, [this] { return m_done; });
            if (writer >= 0) ::close(writer);
            if (reader >= 0) ::close(reader);
        });
    }
    ~FifoGuard() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_watch.join();
    }
    FifoGuard(const FifoGuard&) = delete;
    FifoGuard& operator=(const FifoGuard&) = delete;

private:
    std::string m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_done = false;
    std::thread m_watch;
};

}  // namespace testsupport
