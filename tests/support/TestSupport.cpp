#include "TestSupport.h"

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace testsupport {

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("zandrel-test-" + std::to_string(::getpid()) + "-" + std::to_string(rd()));
        std::error_code ec;
        if (std::filesystem::create_directory(candidate, ec)) {
            m_path = candidate;
            return;
        }
    }
}

namespace {

// Everything below the folder is removed, also where a test took away the
// owner's rights on a folder inside it.
void RemoveTree(const std::filesystem::path& folder) {
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::add, ec);
    for (auto it = fs::recursive_directory_iterator(folder, fs::directory_options::skip_permission_denied, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        std::error_code ignored;
        if (it->is_directory(ignored) && !it->is_symlink(ignored))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
    }
    fs::remove_all(folder, ec);
}

struct ExitRemovals {
    std::vector<std::filesystem::path> folders;
    ~ExitRemovals() {
        for (const auto& folder : folders) RemoveTree(folder);
    }
};

}  // namespace

TempDir::~TempDir() { RemoveTree(m_path); }

void RemoveAtExit(const std::filesystem::path& folder) {
    static ExitRemovals removals;
    removals.folders.push_back(folder);
}

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

void WriteAll(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

std::filesystem::path FixturesDir() {
    if (const char* dir = std::getenv("ZANDREL_FIXTURES")) return dir;
    // The build names the source tree: __FILE__ is relative when a compiler
    // cache rewrites paths, and a test's working folder is its build folder.
    return std::filesystem::path(ZANDREL_SOURCE_DIR) / "tests" / "fixtures";
}

bool RunningAsRoot() { return ::geteuid() == 0; }

}  // namespace testsupport
