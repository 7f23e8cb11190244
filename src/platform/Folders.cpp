/*
 * Finds the suite's folders and lists what a folder holds. TempFolder creates or accepts a
 * per-user folder under TMPDIR, but only when lstat shows a directory owned by the caller with no
 * group or other access. ProgramFolder and ProgramName both split the /proc/self/exe link, and
 * tests may override the folder under a mutex. Both listings take their entries from ReadEntries,
 * which keeps only directories and regular files, then filter them and sort them by byte.
 */
#include "Folders.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <dirent.h>
#include <fnmatch.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {
// Guards the override, which tests may set while other threads ask for the folder.
std::mutex g_mutex;
std::string g_programFolderOverride;

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

std::string ExePath() {
    std::string buffer(4096, '\0');
    // One byte is held back because readlink writes no terminating NUL; a failure or an empty
    // answer gives an empty path.
    ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
    if (n <= 0) return std::string();
    buffer.resize(static_cast<size_t>(n));
    return buffer;
}

// Entries of a folder with their kind (directory or not), following links.
bool ReadEntries(const std::string& folder, std::vector<std::pair<std::string, bool>>& out) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return false;
    std::string base = WithSlash(folder);
    while (dirent* entry = ::readdir(dir)) {
        std::string name = entry->d_name;
        bool isDir;
        if (entry->d_type == DT_DIR) {
            isDir = true;
        } else if (entry->d_type == DT_REG) {
            isDir = false;
        } else {
            // Links, and entries whose type the file system does not report, are resolved by stat.
            // An entry gone by then, or a socket, pipe or device, is skipped.
            struct stat st {};
            if (::stat((base + name).c_str(), &st) != 0) continue;
            isDir = S_ISDIR(st.st_mode);
            if (!isDir && !S_ISREG(st.st_mode)) continue;
        }
        out.emplace_back(std::move(name), isDir);
    }
    ::closedir(dir);
    return true;
}
}  // namespace

std::string TempFolder() {
    const char* env = std::getenv("TMPDIR");
    std::string base = env && *env ? env : "/tmp";
    std::string folder = WithSlash(base) + "zandrel-" + std::to_string(::getuid());
    // An existing folder is accepted here and checked below.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return std::string();
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0) return std::string();
    // A link, someone else's folder or one others can enter could let them
    // plant or read the log.
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid() || (st.st_mode & 077) != 0) return std::string();
    return WithSlash(folder);
}

std::string ProgramFolder() {
    {
        std::lock_guard<std::mutex> lock(g_mutex);
        if (!g_programFolderOverride.empty()) return g_programFolderOverride;
    }
    std::string exe = ExePath();
    size_t slash = exe.rfind('/');
    // When readlink failed the path is empty, so the current folder is the answer.
    if (slash == std::string::npos) return "./";
    return exe.substr(0, slash + 1);
}

void SetProgramFolderForTests(const std::string& folder) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_programFolderOverride = folder.empty() ? std::string() : WithSlash(folder);
}

std::string ProgramName() {
    std::string exe = ExePath();
    size_t slash = exe.rfind('/');
    return slash == std::string::npos ? exe : exe.substr(slash + 1);
}

std::vector<std::string> ListSubFolders(const std::string& folder, bool includeDots) {
    std::vector<std::pair<std::string, bool>> entries;
    std::vector<std::string> names;
    if (!ReadEntries(folder, entries)) return names;
    for (auto& [name, isDir] : entries) {
        if (!isDir) continue;
        bool dots = name == "." || name == "..";
        if (dots && !includeDots) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ListFilesMatching(const std::string& folder, const std::string& pattern) {
    std::vector<std::pair<std::string, bool>> entries;
    std::vector<std::string> names;
    if (!ReadEntries(folder, entries)) return names;
    // "*.*" has always meant every file, with or without a dot.
    const std::string effective = pattern == "*.*" ? "*" : pattern;
    for (auto& [name, isDir] : entries) {
        // readdir names are never empty, so name[0] exists; this test also drops hidden files.
        if (isDir || name[0] == '.') continue;
        // With FNM_NOESCAPE, a backslash in the pattern is an ordinary character.
        if (::fnmatch(effective.c_str(), name.c_str(), FNM_NOESCAPE) != 0) continue;
        names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<std::string> ListFiles(const std::string& folder) { return ListFilesMatching(folder, "*"); }

bool MakeFolders(const std::string& folder, unsigned mode) {
    if (folder.empty()) return false;
    std::string path;
    size_t pos = 0;
    // Makes each prefix that ends before a slash, then the whole text: "a/b/c" gives a, then a/b,
    // then a/b/c. A leading '/' yields an empty prefix, which is skipped, and pos may reach size
    // so the last part is made.
    while (pos <= folder.size()) {
        size_t slash = folder.find('/', pos);
        if (slash == std::string::npos) slash = folder.size();
        path = folder.substr(0, slash);
        if (!path.empty()) {
            // EEXIST also comes back for a file of that name; the stat below catches that case.
            if (::mkdir(path.c_str(), mode) != 0 && errno != EEXIST) return false;
        }
        pos = slash + 1;
    }
    struct stat st {};
    return ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace platform
