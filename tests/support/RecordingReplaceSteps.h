#pragma once
// Stands in for the steps that make a replaced file last
// (platform::ReplaceFile): installed for its lifetime, it records each step
// with the file it was taken on (and, for the data sync, the bytes the synced
// file holds at that moment), takes the real step, or fails the one step a
// test names with the error it names. The steps that meet a full disk (the
// new file made, room reserved, bytes written) are not recorded; they fail
// as a test names them, or as a disk that takes no more bytes would.
#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FileReplace.h"

namespace testsupport {

class RecordingReplaceSteps : public platform::FileReplaceSteps {
public:
    struct Call {
        std::string step;   // "sync", "rename" or "folder"
        std::string path;   // the file synced, the renamed file, the folder synced
        std::string to;     // the new name of a rename
        std::string bytes;  // what the synced file holds
    };

    RecordingReplaceSteps() : m_previous(platform::SetFileReplaceStepsForTests(this)) {}
    ~RecordingReplaceSteps() override { platform::SetFileReplaceStepsForTests(m_previous); }
    RecordingReplaceSteps(const RecordingReplaceSteps&) = delete;
    RecordingReplaceSteps& operator=(const RecordingReplaceSteps&) = delete;

    // The step ("sync", "rename", "folder", "create", "reserve" or "write")
    // that fails from now on, with the error given.
    void FailAt(const std::string& step, int error = EIO) {
        m_failAt = step;
        m_error = error;
    }
    // A disk that takes no byte beyond a file's present end: a reservation
    // past it fails with error, a write past it writes what lies within and
    // then fails with error (a full disk, a used-up quota).
    void RefuseGrowth(int error = ENOSPC) { m_growthError = error; }
    // A file system without reservations (EOPNOTSUPP), as some are.
    void WithoutReservation() { m_noReservation = true; }
    // The writes take bytes more bytes in all; the one that would go beyond
    // writes what fits, the next write fails with error, and the writes
    // after that go through again (a disk that failed once mid-save).
    void FailOneWriteAfter(std::size_t bytes, int error) {
        m_writeBudget = bytes;
        m_budgetSet = true;
        m_writeError = error;
    }
    const std::vector<Call>& Calls() const { return m_calls; }
    std::vector<std::string> Steps() const {
        std::vector<std::string> steps;
        for (const Call& call : m_calls) steps.push_back(call.step);
        return steps;
    }

    int SyncData(int fd) override {
        m_calls.push_back({"sync", PathOf(fd), "", BytesOf(fd)});
        return Fails("sync") ? -1 : platform::FileReplaceSteps::SyncData(fd);
    }
    int Rename(const char* from, const char* to) override {
        m_calls.push_back({"rename", from, to, ""});
        return Fails("rename") ? -1 : platform::FileReplaceSteps::Rename(from, to);
    }
    int SyncFolder(const char* folder) override {
        m_calls.push_back({"folder", folder, "", ""});
        return Fails("folder") ? -1 : platform::FileReplaceSteps::SyncFolder(folder);
    }

    int CreateNew(const char* path) override {
        return Fails("create") ? -1 : platform::FileReplaceSteps::CreateNew(path);
    }
    int Reserve(int fd, off_t length) override {
        if (Fails("reserve")) return -1;
        if (m_noReservation) {
            errno = EOPNOTSUPP;
            return -1;
        }
        if (m_growthError != 0 && length > SizeOf(fd)) {
            errno = m_growthError;
            return -1;
        }
        return platform::FileReplaceSteps::Reserve(fd, length);
    }
    ssize_t Write(int fd, const char* data, size_t size, off_t offset) override {
        if (Fails("write")) return -1;
        if (m_growthError != 0) {
            const off_t end = SizeOf(fd);
            // A line appended goes at the end.
            if (offset < 0 || offset >= end) {
                errno = m_growthError;
                return -1;
            }
            size = std::min(size, static_cast<size_t>(end - offset));
        }
        if (m_budgetSet) {
            if (m_writeBudget == 0) {
                m_budgetSet = false;
                errno = m_writeError;
                return -1;
            }
            size = std::min(size, m_writeBudget);
            m_writeBudget -= size;
        }
        return platform::FileReplaceSteps::Write(fd, data, size, offset);
    }

private:
    static off_t SizeOf(int fd) {
        struct stat st {};
        return ::fstat(fd, &st) == 0 ? st.st_size : 0;
    }
    bool Fails(const std::string& step) {
        if (m_failAt != step) return false;
        errno = m_error;
        return true;
    }
    static std::string PathOf(int fd) {
        char target[4096];
        const std::string link = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        return n < 0 ? std::string() : std::string(target, static_cast<std::size_t>(n));
    }
    // The file is open for writing only: read it through a descriptor of its own.
    static std::string BytesOf(int fd) {
        std::string bytes;
        const int in = ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC);
        if (in < 0) return bytes;
        char buffer[65536];
        for (ssize_t n; (n = ::read(in, buffer, sizeof buffer)) > 0;) bytes.append(buffer, static_cast<std::size_t>(n));
        ::close(in);
        return bytes;
    }

    platform::FileReplaceSteps* m_previous;
    std::string m_failAt;
    int m_error = EIO;
    int m_growthError = 0;
    bool m_noReservation = false;
    bool m_budgetSet = false;
    std::size_t m_writeBudget = 0;
    int m_writeError = EIO;
    std::vector<Call> m_calls;
};

}  // namespace testsupport
