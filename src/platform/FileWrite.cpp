/*
 * Writes a whole text through a single-write callback, repeating it until every byte is in: an
 * interrupted call is retried, and a failure or a write taking nothing stops the loop. The fd form
 * passes offset -1, so each write lands at the file's position.
 */
#include "FileWrite.h"

#include <unistd.h>

#include <cerrno>

namespace platform {

bool WriteAll(const WriteOnce& once, std::string_view bytes, off_t offset, std::size_t* written) {
    std::size_t done = 0;
    const auto finish = [&](bool ok) {
        if (written) *written = done;
        return ok;
    };
    while (done < bytes.size()) {
        // For example, offset 100 after 40 bytes have gone in writes at 140.
        const off_t at = offset < 0 ? -1 : offset + static_cast<off_t>(done);
        const ssize_t n = once(bytes.data() + done, bytes.size() - done, at);
        if (n < 0) {
            if (errno == EINTR) continue;
            return finish(false);
        }
        // A write that takes nothing would be tried for ever.
        if (n == 0) {
            errno = EIO;
            return finish(false);
        }
        done += static_cast<std::size_t>(n);
    }
    return finish(true);
}

bool WriteAll(int fd, std::string_view bytes, std::size_t* written) {
    return WriteAll([fd](const char* data, std::size_t size, off_t) { return ::write(fd, data, size); }, bytes, -1,
                    written);
}

}  // namespace platform
