#include "ResponseSink.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

// Out of line, so the class's type information lives here and a program that
// uses only a sink does not pull in the whole engine.
ResponseSink::~ResponseSink() = default;

bool ResponseSink::Remove(const std::string& path, ResponseSinkError& error) {
    if (::unlink(path.c_str()) == 0 || errno == ENOENT) return true;
    error.number = errno;
    error.text = std::string("unlink: ") + std::strerror(error.number);
    error.fileUnchanged = true;
    return false;
}
