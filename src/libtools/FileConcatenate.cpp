#include "FileConcatenate.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <mutex>
#include <system_error>

#include "FileReplace.h"
#include "SaveFailureText.h"
#include "TextCodec.h"

namespace {

constexpr size_t kChunk = 64 * 1024;
constexpr char kEndOfFile = 0x1A;

std::string Reason(const std::string& path, int error) { return path + ": " + std::system_category().message(error); }

// Why the output cannot be saved, in the suite's language: what lies at its
// path, a full disk, a missing right; else the system's words.
std::string OutputReason(const std::string& output, int error) {
    const std::string why = SaveFailureText(output, error);
    return why.empty() ? Reason(output, error) : output + ": " + platform::DecodeForDisplay(why);
}

// A write past the file-size limit must come back as an error that the user is
// told about, not end the program with the signal the kernel sends by default.
void IgnoreFileSizeSignal() {
    static std::once_flag once;
    std::call_once(once, [] { std::signal(SIGXFSZ, SIG_IGN); });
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

    // The output must not be one of the files to join (a join that names
    // its own output is a mistake the user is told of), nor something that
    // is no file (a device, a pipe).
    auto isInput = [this](const struct stat& out) {
        for (const std::string& file : m_files) {
            struct stat in {};
            if (::stat(file.c_str(), &in) == 0 && in.st_dev == out.st_dev && in.st_ino == out.st_ino) return true;
        }
        return false;
    };
    auto refusal = [&output](const struct stat& st, bool input) -> std::string {
        if (!S_ISREG(st.st_mode)) return OutputReason(output, platform::SaveTargetError(platform::SaveTargetOf(st)));
        if (input) return output + ": the output is one of the files to join";
        return std::string();
    };
    auto check = [&](bool& exists) -> int {
        struct stat st {};
        exists = ::stat(output.c_str(), &st) == 0;
        if (!exists) return errno == ENOENT ? OK : OUTPUT_FAILED;
        std::string text = refusal(st, isInput(st));
        if (!text.empty()) {
            m_errorText = text;
            return OUTPUT_FAILED;
        }
        return OK;
    };
    bool existed = false;
    if (check(existed) != OK) {
        if (m_errorText.empty()) m_errorText = OutputReason(output, errno);
        return OUTPUT_FAILED;
    }
    // The join is replaced whole at the end; what the user may do to the
    // output is still what decides whether it may be joined into: an earlier
    // output must be writable, a new one needs a folder that takes it.
    if (existed) {
        FileDescriptor probe(::open(output.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (probe.Get() < 0) {
            m_errorText = OutputReason(output, errno);
            return OUTPUT_FAILED;
        }
    } else {
        const size_t slash = output.rfind('/');
        const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : output.substr(0, slash);
        if (::access(folder.c_str(), W_OK | X_OK) != 0) {
            m_errorText = OutputReason(output, errno);
            return OUTPUT_FAILED;
        }
    }

    // Every line goes to memory first and the output is replaced by the whole
    // join (a new file beside it, synced, renamed over it): a failure on the
    // way leaves an earlier output as it was.
    std::string joined;
    // Saves the join; false with the reason on failure.
    auto save = [&](std::string& reason) {
        bool exists = false;
        if (check(exists) != OK) {
            reason = m_errorText.empty() ? OutputReason(output, errno) : m_errorText;
            return false;
        }
        if (!platform::ReplaceFile(output, joined)) {
            reason = OutputReason(output, errno);
            return false;
        }
        return true;
    };
    // Ends on a failure. Where there was no output before, the whole lines
    // read before are saved, as the joiner always left them; an earlier
    // output is never replaced by part of a join.
    auto fail = [&](int code, std::string reason) {
        if (!existed && !save(reason)) code = WRITE_FAILED;
        m_errorText = reason;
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
                joined += line;
                joined += "\r\n";
                line.clear();
            }
        }
        // A last line without its line end gets one.
        if (!line.empty()) {
            joined += line;
            joined += "\r\n";
        }
    }
    std::string reason;
    if (!save(reason)) {
        m_errorText = reason;
        return WRITE_FAILED;
    }
    return OK;
}
