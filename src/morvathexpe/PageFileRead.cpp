#include "PageFileRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

#include "PageFileRule.h"

std::optional<std::string> ReadPageFile(const PageFileRule& rule, const std::string& path, std::size_t maxBytes) {
    const std::optional<std::string> resolved = PageFileRule::Resolve(path);
    if (!resolved || !rule.AllowsPath(*resolved)) return std::nullopt;
    // The resolved path has no link left: one put there since is not followed.
    const int fd = ::open(resolved->c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    std::optional<std::string> bytes;
    struct stat status {};
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
        static_cast<std::uint64_t>(status.st_size) <= maxBytes) {
        // Room for the size the file had, and one byte more to see it grow;
        // a bound of many megabytes is not taken for a small file.
        std::string read(static_cast<std::size_t>(status.st_size) + 1, '\0');
        std::size_t total = 0;
        for (;;) {
            if (total == read.size()) read.resize(std::min(read.size() * 2, maxBytes + 1));
            const ssize_t got = ::read(fd, read.data() + total, read.size() - total);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) {
                if (got == 0) {
                    read.resize(total);
                    bytes = std::move(read);
                }
                break;
            }
            total += static_cast<std::size_t>(got);
            // The file grew past the bound while it was read.
            if (total > maxBytes) break;
        }
    }
    ::close(fd);
    return bytes;
}
