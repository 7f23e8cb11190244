/*
 * Splits a path text into server, drive, directory, title and extension, lets each part be
 * replaced, and composes them back through GetDirectory, GetFileName and GetFullPath. SplitPath
 * and the setters write the parts. The file-system calls and scans work on GetFullPath or
 * GetDirectory, so they see the parts as they stand at the moment of the call. Scans fill two
 * owned lists of child LibPath objects built from this object's directory. Each list is filled on
 * the first Get and dropped by the Free calls, SetPath, assignment and the destructor.
 */
#include "LibPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AsciiCase.h"
#include "Folders.h"

namespace {

bool IsSep(char c) { return c == '\\' || c == '/'; }

// The last separator a text uses, or 0 when it has none.
char LastSep(const std::string& text) {
    // Scans from the end, so a mixed text such as "a/b\c" gives '\'.
    for (size_t i = text.size(); i-- > 0;)
        if (IsSep(text[i])) return text[i];
    return 0;
}

struct Pieces {
    std::string drive, directory, title, extension;
};

// Drive (letter and colon at the start), directory up to the last separator
// inclusive, extension from the last dot of the name.
Pieces Split(const std::string& path) {
    Pieces p;
    size_t pos = 0;
    // Only a letter and colon at index 0 count as a drive: "C:/a/b.c.txt" gives drive "C:",
    // directory "/a/", title "b.c" and extension ".txt".
    if (path.size() >= 2 && platform::IsAsciiLetter(path[0]) && path[1] == ':') {
        p.drive = path.substr(0, 2);
        pos = 2;
    }
    size_t lastSep = std::string::npos;
    for (size_t i = pos; i < path.size(); ++i)
        if (IsSep(path[i])) lastSep = i;
    size_t nameStart = pos;
    if (lastSep != std::string::npos) {
        p.directory = path.substr(pos, lastSep + 1 - pos);
        nameStart = lastSep + 1;
    }
    std::string name = path.substr(nameStart);
    // Only the last dot of the name counts, so ".profile" gives an empty title and the extension
    // ".profile"; a dot in a folder name never counts, since name holds no separator.
    size_t dot = name.rfind('.');
    if (dot == std::string::npos) {
        p.title = name;
    } else {
        p.title = name.substr(0, dot);
        p.extension = name.substr(dot);
    }
    return p;
}

// The text after the last separator, or the whole text when it has none: "x/y.tar.gz" gives
// "y.tar.gz".
std::string NamePart(const std::string& text) {
    for (size_t i = text.size(); i-- > 0;)
        if (IsSep(text[i])) return text.substr(i + 1);
    return text;
}

}  // namespace

LibPath::LibPath() = default;

LibPath::LibPath(const char* path) { SplitPath(path); }

// Copies the parts only: the copy's scan lists start empty and unscanned, so it lists again on its
// first Get.
LibPath::LibPath(const LibPath& other) { CopyFrom(other); }

LibPath& LibPath::operator=(const LibPath& other) {
    // Returns at once on self-assignment, because freeing and clearing first would erase the parts
    // CopyFrom is about to read.
    if (this == &other) return *this;
    FreeSubDirectories();
    FreeFiles();
    Clear();
    CopyFrom(other);
    return *this;
}

LibPath::~LibPath() {
    FreeSubDirectories();
    FreeFiles();
}

void LibPath::SetPath(const char* path) {
    FreeSubDirectories();
    FreeFiles();
    Clear();
    SplitPath(path);
}

// Resets the parts and both scanned flags but keeps the lists; SetPath and assignment call both
// Free methods first so no stale entries remain.
void LibPath::Clear() {
    m_server.clear();
    m_drive.clear();
    m_directory.clear();
    m_title.clear();
    m_extension.clear();
    m_unc = false;
    m_subDirsScanned = false;
    m_filesScanned = false;
}

// Leaves this object's scan lists and flags as they are.
void LibPath::CopyFrom(const LibPath& other) {
    m_unc = other.m_unc;
    m_server = other.m_server;
    m_drive = other.m_drive;
    m_directory = other.m_directory;
    m_title = other.m_title;
    m_extension = other.m_extension;
}

void LibPath::SplitPath(const char* path) {
    m_server.clear();
    m_drive.clear();
    m_directory.clear();
    m_title.clear();
    m_extension.clear();
    m_unc = false;
    // A null path reads as empty, which leaves every part empty.
    std::string text = path ? path : "";
    // Only two backslashes make a server name: "//" begins an ordinary
    // absolute path here.
    if (text.size() > 2 && text[0] == '\\' && text[1] == '\\') {
        // "\\srv\share\x.txt" gives server "\\srv" (backslashes included), directory "\share\",
        // title "x" and extension ".txt"; with no third backslash the text stays an ordinary path.
        size_t next = text.find('\\', 2);
        if (next != std::string::npos) {
            m_server = text.substr(0, next);
            m_unc = true;
            text = text.substr(next);
        }
    }
    Pieces p = Split(text);
    m_drive = p.drive;
    m_directory = p.directory;
    m_title = p.title;
    m_extension = p.extension;
}

char LibPath::Separator() const {
    // The directory's own last separator wins; an empty directory falls back to '\' for UNC paths
    // and to '/' otherwise.
    if (char c = LastSep(m_directory)) return c;
    if (m_unc) return '\\';
    return '/';
}

void LibPath::SetDrive(const char* drive) {
    m_drive = drive ? drive : "";
    // Ends UNC mode so GetDirectory composes the drive; m_server keeps its text but is no longer
    // used.
    m_unc = false;
}

void LibPath::SetDirectoryPart(const char* directory) {
    std::string text = directory ? directory : "";
    // A missing trailing separator is taken from the text itself, else from the current directory:
    // "a\b" becomes "a\b\", and "abc" with directory "/x/" becomes "abc/".
    if (!text.empty() && !IsSep(text.back())) {
        char sep = LastSep(text);
        text += sep ? sep : Separator();
    }
    m_directory = text;
}

void LibPath::AppendSubDirectory(const char* name) {
    const char sep = Separator();
    // An empty directory starts as the root separator, so a name on a blank path gives "/name/".
    if (m_directory.empty()) m_directory = std::string(1, sep);
    const char* n = name ? name : "";
    // Skips one leading separator, so "/b" on "/a/" gives "/a/b/" rather than "/a//b/";
    // m_directory is never empty here, so back() below is valid even for an empty name.
    if (IsSep(*n)) ++n;
    m_directory += n;
    if (!IsSep(m_directory.back())) m_directory += sep;
}

void LibPath::SetFileTitle(const char* title) { m_title = title ? title : ""; }

void LibPath::SetExtension(const char* extension) {
    std::string text = extension ? extension : "";
    // "txt" becomes ".txt"; an empty text clears the extension.
    if (!text.empty() && text[0] != '.') text.insert(text.begin(), '.');
    m_extension = text;
}

// Replaces drive and directory but keeps title and extension; unlike SetDirectoryPart the added
// separator defaults to '/' and the server is dropped: "C:\data" gives drive "C:" and directory
// "\data\".
void LibPath::SetDirectory(const char* folder) {
    std::string text = folder ? folder : "";
    if (!text.empty() && !IsSep(text.back())) {
        char sep = LastSep(text);
        text += sep ? sep : '/';
    }
    Pieces p = Split(text);
    m_drive = p.drive;
    m_directory = p.directory;
    m_server.clear();
    m_unc = false;
}

// Folders in the name are dropped and the last dot splits it: "x/y.tar.gz" gives title "y.tar" and
// extension ".gz".
void LibPath::SetFileName(const char* name) {
    std::string text = NamePart(name ? name : "");
    size_t dot = text.rfind('.');
    if (dot == std::string::npos) {
        m_title = text;
        m_extension.clear();
    } else {
        m_title = text.substr(0, dot);
        m_extension = text.substr(dot);
    }
}

std::string LibPath::GetDirectory() const {
    std::string out;
    // A UNC server takes the drive's place; a drive set without a colon, such as "C", is composed
    // as "C:".
    if (m_unc) {
        out = m_server;
    } else if (!m_drive.empty()) {
        out = m_drive;
        if (out.back() != ':') out += ':';
    }
    out += m_directory;
    if (!m_directory.empty() && !IsSep(m_directory.back())) out += Separator();
    return out;
}

std::string LibPath::GetFileName() const {
    std::string out = m_title;
    if (!m_extension.empty()) {
        if (m_extension[0] != '.') out += '.';
        out += m_extension;
    }
    return out;
}

std::string LibPath::GetFullPath() const { return GetDirectory() + GetFileName(); }

std::string LibPath::GetExtension(bool withDot) const {
    if (withDot) return m_extension;
    // Strips every leading dot: ".tar" gives "tar", and an extension made only of dots gives "".
    size_t start = m_extension.find_first_not_of('.');
    return start == std::string::npos ? std::string() : m_extension.substr(start);
}

bool LibPath::Access(int mode) const {
    int how;
    // Modes other than 0, 2, 4 and 6 give false without touching the file system; an empty path
    // also gives false.
    switch (mode) {
        case 0:
            how = F_OK;
            break;
        case 2:
            how = W_OK;
            break;
        case 4:
            how = R_OK;
            break;
        case 6:
            how = R_OK | W_OK;
            break;
        default:
            return false;
    }
    std::string path = GetFullPath();
    return !path.empty() && ::access(path.c_str(), how) == 0;
}

bool LibPath::CanOpenForRead() const {
    std::string path = GetFullPath();
    if (path.empty()) return false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    // Opening a directory read-only can succeed, so fstat is needed to tell a directory from a
    // file.
    bool ok = ::fstat(fd, &st) == 0 && !S_ISDIR(st.st_mode);
    ::close(fd);
    return ok;
}

bool LibPath::CreateNewFile() const {
    std::string path = GetFullPath();
    if (path.empty()) return false;
    // O_EXCL makes open fail when the path exists, so the check and the creation are one step; the
    // 0666 permissions are reduced by the process umask.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

void LibPath::MakeUniqueFileTitle() {
    // Existence, not readability: a file we may not read is still there, and
    // taking its name would overwrite it.
    const std::string base = m_title;
    // Each try is built from the original title, so "report" becomes "report(1)", then
    // "report(2)", never "report(1)(2)"; a title whose path is free stays as it is.
    for (int n = 1; Access(0); ++n) m_title = base + "(" + std::to_string(n) + ")";
}

int LibPath::ScanSubDirectories() {
    FreeSubDirectories();
    // The flag is set before listing, so an empty or unlistable folder still counts as scanned and
    // GetSubDirectory does not list again.
    m_subDirsScanned = true;
    const std::string folder = GetDirectory();
    for (const std::string& name : platform::ListSubFolders(folder.empty() ? "." : folder, true)) {
        auto entry = std::make_unique<LibPath>(folder.c_str());
        entry->AppendSubDirectory(name.c_str());
        m_subDirectories.push_back(std::move(entry));
    }
    return static_cast<int>(m_subDirectories.size());
}

int LibPath::ScanFiles() {
    FreeFiles();
    m_filesScanned = true;
    const std::string folder = GetDirectory();
    const std::string pattern = GetFileName();
    // An empty file name gives no pattern and an empty list, still marked as scanned.
    if (pattern.empty()) return 0;
    for (const std::string& name : platform::ListFilesMatching(folder.empty() ? "." : folder, pattern)) {
        auto entry = std::make_unique<LibPath>(folder.c_str());
        entry->SetFileName(name.c_str());
        m_files.push_back(std::move(entry));
    }
    return static_cast<int>(m_files.size());
}

LibPath* LibPath::GetSubDirectory(int index) {
    // The pointer stays valid until the next scan, a Free call, SetPath, assignment or
    // destruction.
    if (!m_subDirsScanned) ScanSubDirectories();
    if (index < 0 || index >= static_cast<int>(m_subDirectories.size())) return nullptr;
    return m_subDirectories[static_cast<size_t>(index)].get();
}

LibPath* LibPath::GetFile(int index) {
    if (!m_filesScanned) ScanFiles();
    if (index < 0 || index >= static_cast<int>(m_files.size())) return nullptr;
    return m_files[static_cast<size_t>(index)].get();
}

void LibPath::FreeSubDirectories() {
    // Resetting the flag makes the next GetSubDirectory scan again.
    m_subDirectories.clear();
    m_subDirsScanned = false;
}

void LibPath::FreeFiles() {
    m_files.clear();
    m_filesScanned = false;
}
