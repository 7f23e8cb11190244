#pragma once
// Stands in for the steps that make a replaced file last
// (platform::ReplaceFile): installed for its lifetime, it records each step
// with the file it was taken on (and, for the data sync, the bytes the synced
// file holds at that moment), takes the real step, or fails the one step a
// test names with the error it names.
#include <cerrno>
#include <string>
#include <vector>

#include <fcntl.h>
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

    // The step ("sync", "rename" or "folder") that fails from now on, with
    // the error given.
    void FailAt(const std::string& step, int error = EIO) {
        m_failAt = step;
        m_error = error;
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

private:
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
    std::vector<Call> m_calls;
};

}  // namespace testsupport
