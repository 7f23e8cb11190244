#pragma once
// What the test's own process writes on its standard error while an action
// runs (its file descriptor 2 goes to a file meanwhile).
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "TestSupport.h"

namespace testsupport {

inline std::string StandardErrorOf(const std::function<void()>& action) {
    TempDir dir;
    const std::string path = dir.file("stderr");
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (saved < 0 || file < 0) return "<cannot redirect>";
    ::dup2(file, 2);
    ::close(file);
    action();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    return ReadAll(path);
}

}  // namespace testsupport
