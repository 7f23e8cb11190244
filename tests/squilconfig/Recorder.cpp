// Stands in for a program that another one starts: appends its arguments to
// the file named by RECORDER_OUT, each followed by a NUL, the whole call ended
// by a line feed, and written at once so that a reader never sees half of it.
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

int main(int argc, char** argv) {
    const char* out = std::getenv("RECORDER_OUT");
    if (!out || !*out) return 2;
    std::string record;
    for (int i = 0; i < argc; ++i) {
        record += argv[i];
        record += '\0';
    }
    record += '\n';
    // Written beside the target, then renamed: the file appears whole.
    const std::string temp = std::string(out) + ".part" + std::to_string(::getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return 3;
    bool ok = ::write(fd, record.data(), record.size()) == static_cast<ssize_t>(record.size());
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temp.c_str(), out) != 0) return 4;
    return 0;
}
