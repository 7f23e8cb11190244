#pragma once
// Helpers of the configuration program's tests: the real language file, a
// recorder program standing in for the programs it starts, and a wait for what
// the recorder wrote.
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "ConfigRecords.h"
#include "TestSupport.h"

// Records as the test messages show them.
inline void PrintTo(const STRUCTSUBJECT& s, std::ostream* out) {
    *out << "[" << s.code << "][" << s.group << "][" << s.firstName << "][" << s.lastName << "][" << s.info << "]";
}
inline void PrintTo(const STRUCTSCRIPT& s, std::ostream* out) {
    *out << "{" << s.name << " | " << s.path << " | " << s.dirStimuli << " | " << s.dirResponse << "}";
}

namespace squilconfigtest {

// The folder of the test program, where the build puts every program and the
// language files (not the sandbox's program folder).
inline std::string BuildFolder() {
    return std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
}

// Copies the recorder into folder under the given name.
inline std::string InstallRecorder(const std::string& folder, const std::string& name) {
    const std::string target = folder + name;
    std::filesystem::copy_file(BuildFolder() + "squilconfig_recorder", target,
                               std::filesystem::copy_options::overwrite_existing);
    return target;
}

// The argument vector the recorder wrote to path; empty when nothing came
// within a minute (the recorder runs as its own process on a busy machine).
inline std::vector<std::string> WaitForRecord(const std::string& path) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::vector<std::string> argv;
    const std::string record = testsupport::ReadAll(path);
    size_t start = 0;
    for (size_t end; (end = record.find('\0', start)) != std::string::npos; start = end + 1)
        argv.push_back(record.substr(start, end - start));
    return argv;
}

}  // namespace squilconfigtest
