#include "PageFileRule.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Numbers.h"

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

}  // namespace

void PageFileRule::SetFolders(const std::vector<std::string>& folders) {
    m_folders.clear();
    for (const std::string& folder : folders) {
        if (folder.empty() || folder.front() != '/') continue;
        std::optional<std::string> resolved = Resolve(folder);
        if (!resolved || resolved->empty()) continue;
        if (resolved->back() != '/') *resolved += '/';
        if (std::find(m_folders.begin(), m_folders.end(), *resolved) == m_folders.end())
            m_folders.push_back(std::move(*resolved));
    }
}

bool PageFileRule::IsFileAddress(std::string_view address) { return StartsWithNoCase(address, "file:"); }

std::optional<std::string> PageFileRule::LocalPath(std::string_view address) {
    if (address.find('\0') != std::string_view::npos) return std::nullopt;
    // Only the absolute form: "file:" alone, or with one slash, leaves the
    // browser to guess what the rest means.
    if (!StartsWithNoCase(address, "file://")) return std::nullopt;
    std::string_view rest = address.substr(7);
    rest = rest.substr(0, rest.find_first_of("?#"));
    const size_t slash = rest.find('/');
    if (slash == std::string_view::npos) return std::nullopt;
    const std::string_view host = rest.substr(0, slash);
    // A file of another machine, or a host the browser and this check might
    // read differently, is no file of the folders.
    if (!host.empty() && !(host.size() == 9 && StartsWithNoCase(host, "localhost"))) return std::nullopt;
    const std::string_view path = rest.substr(slash);
    // The browser reads a backslash of a file address as a slash.
    if (path.find('\\') != std::string_view::npos) return std::nullopt;
    return Unescaped(path);
}

std::optional<std::string> PageFileRule::Unescaped(std::string_view path) {
    std::string decoded;
    decoded.reserve(path.size());
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] != '%') {
            decoded += path[i];
            continue;
        }
        if (i + 2 >= path.size()) return std::nullopt;
        const int high = platform::HexValue(path[i + 1]);
        const int low = platform::HexValue(path[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        const char byte = static_cast<char>(high * 16 + low);
        // A NUL ends the path where the system reads it; an escaped slash is
        // a separator to one reader and part of a name to another.
        if (byte == '\0' || byte == '/') return std::nullopt;
        decoded += byte;
        i += 2;
    }
    return decoded;
}

std::optional<std::string> PageFileRule::Resolve(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find('\0') != std::string::npos) return std::nullopt;
    // "." and ".." first, as the browser applies them to an address before
    // any file is opened: after a part that does not exist, a ".." would
    // otherwise cancel it on paper and keep the link that follows unread.
    std::error_code error;
    const std::filesystem::path resolved =
        std::filesystem::weakly_canonical(std::filesystem::path(path).lexically_normal(), error);
    if (error) return std::nullopt;
    std::string text = resolved.lexically_normal().string();
    if (text.empty() || text.front() != '/') return std::nullopt;
    return text;
}

bool PageFileRule::AllowsPath(const std::string& path) const {
    const std::optional<std::string> resolved = Resolve(path);
    if (!resolved) return false;
    return std::any_of(m_folders.begin(), m_folders.end(), [&](const std::string& folder) {
        return resolved->size() > folder.size() && resolved->compare(0, folder.size(), folder) == 0;
    });
}

bool PageFileRule::IsCanonicalPath(std::string_view path) {
    if (path.find_first_of("\t\r\n") != std::string_view::npos) return false;
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        const std::string_view segment = path.substr(start, end - start);
        if (segment == "." || segment == "..") return false;
        start = end + 1;
    }
    return true;
}

bool PageFileRule::Allows(std::string_view address) const {
    // The browser drops tabs and line ends from an address and applies its
    // dot segments before this rule could see the same path: no address
    // of the pages' own has them.
    if (address.find_first_of("\t\r\n") != std::string_view::npos) return false;
    const std::optional<std::string> path = LocalPath(address);
    return path && IsCanonicalPath(*path) && AllowsPath(*path);
}
