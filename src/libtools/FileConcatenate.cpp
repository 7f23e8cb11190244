#include "FileConcatenate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <system_error>

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr char kEndOfFile = 0x1A;

std::string Reason(const std::string& path, int error) { return path + ": " + std::system_category().message(error); }

// A write past the file-size limit must come back as an error that the user is
// told about, not end the program with the signal the kernel sends by default.
void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
}

bool WriteAllBytes(int fd, const std::string& bytes, int& error) {
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : m_fd(fd) {}
    ~FileDescriptor() {
        if (m_fd >= 0) ::close(m_fd);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int Get() const { return m_fd; }
    // Closes now; false (errno set) when the close reported an error.
    bool Close() {
        int fd = m_fd;
        m_fd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int m_fd;
};

}  // namespace

FileConcatenate::FileConcatenate() { Reset(); }

void FileConcatenate::Reset() {
    m_files.clear();
    m_errorText.clear();
}

void FileConcatenate::AddFile(const char* path) { m_files.push_back(path ? path : ""); }

std::string FileConcatenate::GetFile(int index) const {
    if (index < 0 || index >= GetCount()) return std::string();
    return m_files[static_cast<size_t>(index)];
}

int FileConcatenate::Concatenate(const char* outputPath) {
    m_errorText.clear();
    IgnoreFileSizeSignal();
    const std::string output = outputPath ? outputPath : "";

    // The output is emptied when it is opened: it must not be one of the
    // files to join, nor something that is no file (a device, a pipe).
    auto isInput = [this](const struct stat& out) {
        for (const std::string& file : m_files) {
            struct stat in {};
            if (::stat(file.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) return true;
        }
        return false;
    };
    auto refusal = [&output](const struct stat& st, bool input) -> std::string {
        if (!S_ISREG(st.st_mode)) return output + ": the output is not a regular file";
        if (input) return output + ": the output is one of the files to join";
        return std::string();
    };
    struct stat before {};
    const bool existed = ::stat(output.c_str(), &before) == 0;
    if (existed) {
        std::string text = refusal(before, isInput(before));
        if (!text.empty()) {
            m_errorText = text;
            return OUTPUT_FAILED;
        }
    }

    // Opened without emptying, and without waiting on a pipe, so that the file
    // is checked once more (it may have changed since) before it is emptied.
    FileDescriptor out(::open(output.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (out.Get() < 0) {
        m_errorText = Reason(output, errno);
        return OUTPUT_FAILED;
    }
    struct stat opened {};
    if (::fstat(out.Get(), &opened) != 0) {
        m_errorText = Reason(output, errno);
        return OUTPUT_FAILED;
    }
    std::string text = refusal(opened, isInput(opened));
    if (!text.empty()) {
        out.Close();
        if (!existed) ::unlink(output.c_str());
        m_errorText = text;
        return OUTPUT_FAILED;
    }
    if (::ftruncate(out.Get(), 0) != 0 || ::fcntl(out.Get(), F_SETFL, 0) != 0) {
        m_errorText = Reason(output, errno);
        return OUTPUT_FAILED;
    }

    std::string pending;  // whole lines not yet written
    // Writes the whole lines held so far; false with the reason on failure.
    auto flush = [&](std::string& reason) {
        int error = 0;
        if (!WriteAllBytes(out.Get(), pending, error)) {
            reason = Reason(output, error);
            return false;
        }
        pending.clear();
        return true;
    };
    // Ends on a failure: the whole lines read before are written, the output
    // is closed. When even those cannot be written, that is the failure told.
    auto fail = [&](int code, std::string reason) {
        if (code != WRITE_FAILED && !flush(reason)) code = WRITE_FAILED;
        m_errorText = reason;
        out.Close();
        return code;
    };

    std::string buffer(kChunk, '\0');
    for (int i = 0; i < GetCount(); ++i) {
        const std::string path = GetFile(i);
        FileDescriptor in(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
        if (in.Get() < 0) return fail(INPUT_FAILED, Reason(path, errno));
        std::string line;
        bool ended = false;
        while (!ended) {
            ssize_t n = ::read(in.Get(), buffer.data(), buffer.size());
            if (n < 0) {
                if (errno == EINTR) continue;
                return fail(READ_FAILED, Reason(path, errno));
            }
            if (n == 0) break;
            for (ssize_t k = 0; k < n; ++k) {
                char c = buffer[static_cast<size_t>(k)];
                if (c == kEndOfFile) {
                    ended = true;
                    break;
                }
                if (c != '\n') {
                    line += c;
                    continue;
                }
                if (!line.empty() && line.back() == '\r') line.pop_back();
                pending += line;
                pending += "\r\n";
                line.clear();
            }
            std::string reason;
            if (pending.size() >= kChunk && !flush(reason)) return fail(WRITE_FAILED, reason);
        }
        // A last line without its line end gets one.
        if (!line.empty()) {
            pending += line;
            pending += "\r\n";
        }
    }
    std::string reason;
    if (!flush(reason)) return fail(WRITE_FAILED, reason);
    // Only a flush to the disk and a clean close say that the join is whole.
    if (::fsync(out.Get()) != 0) {
        m_errorText = Reason(output, errno);
        out.Close();
        return WRITE_FAILED;
    }
    if (!out.Close()) {
        m_errorText = Reason(output, errno);
        return WRITE_FAILED;
    }
    return OK;
}
