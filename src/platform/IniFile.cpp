#include "IniFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sys/file.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace platform {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && IsBlank(s[b])) ++b;
    while (e > b && IsBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[i]);
        if (x >= 'A' && x <= 'Z') x = static_cast<unsigned char>(x + 32);
        if (y >= 'A' && y <= 'Z') y = static_cast<unsigned char>(y + 32);
        if (x != y) return false;
    }
    return true;
}

enum class Kind { Other, Section, Key };

struct Line {
    size_t begin = 0;   // offset of the line in the content
    size_t length = 0;  // without its terminator
    size_t eol = 0;     // terminator length (0, 1 or 2)
    Kind kind = Kind::Other;
    std::string name;   // section or key name, trimmed
    std::string value;  // key value, trimmed
};

struct Section {
    std::string name;
    size_t head = 0;               // line index of the head
    size_t end = 0;                // one past its last line
    std::vector<size_t> keys;      // line indexes of its key lines
};

struct Parsed {
    std::string content;
    std::vector<Line> lines;
    std::vector<Section> sections;

    const Section* Find(std::string_view name) const {
        for (const Section& s : sections)
            if (SameName(s.name, name)) return &s;
        return nullptr;
    }
    const Line* FindKey(const Section& s, std::string_view key) const {
        for (size_t k : s.keys)
            if (SameName(lines[k].name, key)) return &lines[k];
        return nullptr;
    }
};

std::atomic<unsigned long> g_parseCount{0};

std::shared_ptr<Parsed> Parse(std::string content) {
    ++g_parseCount;
    auto p = std::make_shared<Parsed>();
    p->content = std::move(content);
    const std::string& c = p->content;
    size_t pos = 0;
    while (pos < c.size()) {
        Line line;
        line.begin = pos;
        size_t nl = c.find('\n', pos);
        size_t stop = nl == std::string::npos ? c.size() : nl;
        line.length = stop - pos;
        line.eol = nl == std::string::npos ? 0 : 1;
        if (line.length > 0 && c[stop - 1] == '\r') {
            --line.length;
            ++line.eol;
        }
        std::string_view text = std::string_view(c).substr(line.begin, line.length);
        // A byte-order mark some editors put first is no part of the first line.
        if (line.begin == 0 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
        text = Trim(text);
        if (!text.empty() && text[0] == '[') {
            size_t close = text.find(']');
            line.kind = Kind::Section;
            line.name = std::string(Trim(text.substr(1, close == std::string_view::npos ? std::string_view::npos : close - 1)));
        } else if (!text.empty() && text[0] != ';') {
            size_t eq = text.find('=');
            if (eq != std::string_view::npos) {
                line.name = std::string(Trim(text.substr(0, eq)));
                line.value = std::string(Trim(text.substr(eq + 1)));
                if (!line.name.empty()) line.kind = Kind::Key;
            }
        }
        pos = stop + (nl == std::string::npos ? 0 : 1);
        p->lines.push_back(std::move(line));
    }
    for (size_t i = 0; i < p->lines.size(); ++i) {
        const Line& line = p->lines[i];
        if (line.kind == Kind::Section) {
            if (!p->sections.empty()) p->sections.back().end = i;
            p->sections.push_back(Section{line.name, i, p->lines.size(), {}});
        } else if (line.kind == Kind::Key && !p->sections.empty()) {
            p->sections.back().keys.push_back(i);
        }
    }
    return p;
}

struct CacheEntry {
    dev_t dev = 0;
    ino_t ino = 0;
    off_t size = 0;
    timespec mtime{};
    std::shared_ptr<Parsed> parsed;
};

std::mutex g_cacheMutex;
std::map<std::string, CacheEntry> g_cache;

bool SameStat(const CacheEntry& e, const struct stat& st) {
    return e.dev == st.st_dev && e.ino == st.st_ino && e.size == st.st_size && e.mtime.tv_sec == st.st_mtim.tv_sec &&
           e.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void Remember(const std::string& path, const struct stat& st, std::shared_ptr<Parsed> parsed) {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    if (g_cache.size() > 256) g_cache.clear();
    CacheEntry& e = g_cache[path];
    e.dev = st.st_dev;
    e.ino = st.st_ino;
    e.size = st.st_size;
    e.mtime = st.st_mtim;
    e.parsed = std::move(parsed);
}

bool ReadFd(int fd, std::string& out) {
    out.clear();
    char buffer[65536];
    off_t offset = 0;
    for (;;) {
        ssize_t n = ::pread(fd, buffer, sizeof buffer, offset);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) return true;
        out.append(buffer, static_cast<size_t>(n));
        offset += n;
    }
}

bool WriteFdAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// The parsed file; an empty one when it is missing or unreadable.
std::shared_ptr<const Parsed> Load(const std::string& path) {
    static const std::shared_ptr<const Parsed> empty = std::make_shared<const Parsed>();
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return empty;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return empty;
    }
    std::shared_ptr<Parsed> cached;
    {
        std::lock_guard<std::mutex> lock(g_cacheMutex);
        auto it = g_cache.find(path);
        if (it != g_cache.end() && SameStat(it->second, st)) cached = it->second.parsed;
    }
    // File times advance in coarse steps: a same-size rewrite within one step
    // keeps (size, mtime). A file changed in the last seconds is therefore
    // compared byte for byte before its cached form is trusted.
    timespec now {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    const bool recent = now.tv_sec - st.st_mtim.tv_sec < 3;
    if (cached && !recent) {
        ::close(fd);
        return cached;
    }
    std::string content;
    bool ok = ReadFd(fd, content);
    ::close(fd);
    if (!ok) return empty;
    if (cached && cached->content == content) return cached;
    auto parsed = Parse(std::move(content));
    Remember(path, st, parsed);
    return parsed;
}

bool HasBreak(std::string_view s) { return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos; }

std::string Eol(const Parsed&) { return "\r\n"; }

// Applies one change to the content; false when nothing changes.
bool Apply(const Parsed& p, std::string_view section, bool hasKey, std::string_view key, bool hasValue,
           std::string_view value, std::string& out) {
    const std::string& c = p.content;
    const Section* s = p.Find(section);
    if (!hasKey) {
        if (!s) return false;
        // Every section of that name goes, so none resurfaces.
        std::vector<bool> drop(p.lines.size(), false);
        for (const Section& each : p.sections)
            if (SameName(each.name, section))
                for (size_t i = each.head; i < each.end; ++i) drop[i] = true;
        out.clear();
        for (size_t i = 0; i < p.lines.size(); ++i)
            if (!drop[i]) out.append(c, p.lines[i].begin, p.lines[i].length + p.lines[i].eol);
        return true;
    }
    if (!hasValue) {
        if (!s) return false;
        std::vector<bool> drop(p.lines.size(), false);
        bool any = false;
        for (size_t k : s->keys)
            if (SameName(p.lines[k].name, key)) drop[k] = any = true;
        if (!any) return false;
        out.clear();
        for (size_t i = 0; i < p.lines.size(); ++i)
            if (!drop[i]) out.append(c, p.lines[i].begin, p.lines[i].length + p.lines[i].eol);
        return true;
    }
    std::string newLine;
    newLine.append(key).append("=").append(value);
    if (!s) {
        out = c;
        if (!out.empty() && out.back() != '\n') out += Eol(p);
        out.append("[").append(section).append("]").append(Eol(p));
        out.append(newLine).append(Eol(p));
        return true;
    }
    for (size_t k : s->keys) {
        const Line& line = p.lines[k];
        if (!SameName(line.name, key)) continue;
        if (line.value == value && std::string_view(c).substr(line.begin, line.length) == newLine) return false;
        out.assign(c, 0, line.begin);
        out.append(newLine);
        out.append(c, line.begin + line.length, std::string::npos);
        return true;
    }
    size_t after = s->keys.empty() ? s->head : s->keys.back();
    const Line& line = p.lines[after];
    size_t at = line.begin + line.length + line.eol;
    out.assign(c, 0, at);
    if (line.eol == 0) out += Eol(p);
    out.append(newLine).append(Eol(p));
    out.append(c, at, std::string::npos);
    return true;
}

std::string Resolve(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (real) {
            std::string r(real);
            std::free(real);
            return r;
        }
    }
    return path;
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Runs one read-modify-write of the file under an exclusive flock, saving
// through a temp file and a rename. change() returns false when nothing is to
// be written. A missing file is created only when create is set.
bool ExclusiveUpdate(const std::string& givenPath, bool create,
                     const std::function<bool(const Parsed&, std::string&)>& change) {
    const std::string path = Resolve(givenPath);
    for (int attempt = 0; attempt < 100; ++attempt) {
        int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | (create ? O_CREAT : 0), 0666);
        if (fd < 0) {
            // Nothing to change in a file that does not exist.
            return !create && errno == ENOENT;
        }
        while (::flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR) {
                ::close(fd);
                return false;
            }
        }
        struct stat locked {}, current {};
        if (::fstat(fd, &locked) != 0 || !S_ISREG(locked.st_mode)) {
            ::close(fd);
            return false;
        }
        if (::stat(path.c_str(), &current) != 0 || current.st_ino != locked.st_ino ||
            current.st_dev != locked.st_dev) {
            // Another writer replaced the file while we waited: lock the new one.
            ::close(fd);
            continue;
        }
        std::string content;
        if (!ReadFd(fd, content)) {
            ::close(fd);
            return false;
        }
        auto parsed = Parse(std::move(content));
        std::string updated;
        if (!change(*parsed, updated)) {
            Remember(path, locked, parsed);
            ::close(fd);
            return true;
        }
        bool ok = false;
        size_t slash = path.rfind('/');
        std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
        std::string tmpl = FolderOf(path) + "/." + name + ".XXXXXX";
        std::vector<char> tmpName(tmpl.begin(), tmpl.end());
        tmpName.push_back('\0');
        int tmp = ::mkostemp(tmpName.data(), O_CLOEXEC);
        struct stat written {};
        if (tmp >= 0) {
            (void)::fchmod(tmp, locked.st_mode & 07777);
            if (::geteuid() != locked.st_uid || ::getegid() != locked.st_gid)
                (void)!::fchown(tmp, locked.st_uid, locked.st_gid);
            ok = WriteFdAll(tmp, updated) && ::fsync(tmp) == 0 && ::fstat(tmp, &written) == 0 &&
                 ::rename(tmpName.data(), path.c_str()) == 0;
            ::close(tmp);
            if (!ok) ::unlink(tmpName.data());
        } else if (errno == EACCES || errno == EPERM || errno == EROFS) {
            // A folder we may not add files to: rewrite in place, still locked.
            ok = ::ftruncate(fd, 0) == 0 && WriteFdAll(fd, updated) && ::fsync(fd) == 0 &&
                 ::fstat(fd, &written) == 0;
        }
        if (ok) {
            auto fresh = Parse(std::move(updated));
            Remember(path, written, fresh);
            if (path != givenPath) Remember(givenPath, written, fresh);
        } else {
            std::lock_guard<std::mutex> lock(g_cacheMutex);
            g_cache.erase(path);
            g_cache.erase(givenPath);
        }
        ::close(fd);
        return ok;
    }
    return false;
}

}  // namespace

bool IniFile::ReadString(const std::string& path, const char* section, const char* key, std::string& out) {
    out.clear();
    if (!section || !key) return false;
    auto p = Load(path);
    const Section* s = p->Find(Trim(section));
    if (!s) return false;
    const Line* line = p->FindKey(*s, Trim(key));
    if (!line) return false;
    out = line->value;
    return true;
}

std::string IniFile::GetString(const std::string& path, const char* section, const char* key,
                               const std::string& defaultValue) {
    std::string value;
    return ReadString(path, section, key, value) ? value : defaultValue;
}

std::vector<std::string> IniFile::GetSectionNames(const std::string& path) {
    auto p = Load(path);
    std::vector<std::string> names;
    for (const Section& s : p->sections) {
        bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& n) { return SameName(n, s.name); });
        if (!seen) names.push_back(s.name);
    }
    return names;
}

std::vector<std::string> IniFile::GetKeyNames(const std::string& path, const char* section) {
    std::vector<std::string> names;
    if (!section) return names;
    auto p = Load(path);
    const Section* s = p->Find(Trim(section));
    if (!s) return names;
    for (size_t k : s->keys) {
        const std::string& n = p->lines[k].name;
        bool seen = std::any_of(names.begin(), names.end(), [&](const std::string& x) { return SameName(x, n); });
        if (!seen) names.push_back(n);
    }
    return names;
}

bool IniFile::SectionExists(const std::string& path, const char* section) {
    if (!section) return false;
    return Load(path)->Find(Trim(section)) != nullptr;
}

bool IniFile::Write(const std::string& path, std::string_view section, bool hasKey, std::string_view key,
                    bool hasValue, std::string_view value) {
    if (path.empty()) return false;
    section = Trim(section);
    if (HasBreak(section) || section.find(']') != std::string_view::npos) return false;
    if (hasKey) {
        key = Trim(key);
        if (key.empty() || HasBreak(key) || key.find('=') != std::string_view::npos || key[0] == '[' || key[0] == ';')
            return false;
    }
    if (hasKey && hasValue && HasBreak(value)) return false;
    const bool setting = hasKey && hasValue;
    return ExclusiveUpdate(path, setting, [&](const Parsed& p, std::string& out) {
        return Apply(p, section, hasKey, key, setting, value, out);
    });
}

bool IniFile::WriteString(const std::string& path, const char* section, const char* key, const char* value) {
    if (!section) return false;
    return Write(path, section, key != nullptr, key ? key : "", value != nullptr, value ? value : "");
}

bool IniFile::EnsureSection(const std::string& path, const char* section) {
    if (!section || path.empty()) return false;
    std::string_view name = Trim(section);
    if (HasBreak(name) || name.find(']') != std::string_view::npos) return false;
    if (SectionExists(path, section)) return true;
    return ExclusiveUpdate(path, true, [&](const Parsed& p, std::string& out) {
        if (p.Find(name)) return false;
        out = p.content;
        if (!out.empty() && out.back() != '\n') out += "\r\n";
        out.append("[").append(name).append("]\r\n");
        return true;
    });
}

void IniFile::ClearCache() {
    std::lock_guard<std::mutex> lock(g_cacheMutex);
    g_cache.clear();
}

unsigned long IniFile::ParseCount() { return g_parseCount.load(); }

}  // namespace platform
