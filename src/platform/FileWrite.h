#pragma once
// The one loop that writes all of a text to a file: the log's lines, the
// response file's lines and the bytes of every save go through it. A write
// may take fewer bytes than it was given (a signal, a pipe, a file system
// near its limit) or be interrupted before it takes any; the loop goes on
// until every byte is in, or the system refuses.
#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string_view>

namespace platform {

// One write of at most size bytes, at offset when it is 0 or more, else at
// the file's position: the bytes taken, or -1 with errno set (as pwrite and
// write).
using WriteOnce = std::function<ssize_t(const char* data, std::size_t size, off_t offset)>;

// Writes all of bytes through once, from offset on (each later write where
// the one before ended), or at the file's position when offset is negative.
// False with errno set when a write fails (EIO for one that takes no byte);
// written, when given, counts the bytes that went in, also on failure.
bool WriteAll(const WriteOnce& once, std::string_view bytes, off_t offset = -1, std::size_t* written = nullptr);

// The same through write(2) on fd, at its position.
bool WriteAll(int fd, std::string_view bytes, std::size_t* written = nullptr);

}  // namespace platform
