#include "RecentFileList.h"

#include <algorithm>
#include <filesystem>

#include "SettingsStore.h"

RecentFileList::RecentFileList(std::string programName, int size)
    : m_programName(std::move(programName)), m_size(size > 0 ? size : 1) {}

std::string RecentFileList::GetKeyPath() const { return "Software\\ORVIKdev\\" + m_programName + "\\Recent File List"; }

std::string RecentFileList::Normalise(const std::string& path) {
    if (path.empty()) return {};
    std::error_code error;
    const std::filesystem::path absolute = std::filesystem::absolute(path, error);
    if (error) return {};
    return absolute.lexically_normal().string();
}

void RecentFileList::Load() {
    m_paths.clear();
    for (int i = 1; i <= m_size; ++i) {
        platform::SettingValue value;
        if (!platform::SettingsStore::Query(platform::Hive::User, GetKeyPath(), "File" + std::to_string(i), value))
            continue;
        if (value.type != platform::ValueType::String || value.text.empty()) continue;
        // A relative entry stored by an older start names a file of whatever
        // folder the program runs in now: it could open another file.
        if (value.text[0] != '/') continue;
        // The file system ends a name at its first NUL: such an entry would
        // open another file than the one its text names.
        if (value.text.find('\0') != std::string::npos) continue;
        const std::string path = Normalise(value.text);
        if (std::find(m_paths.begin(), m_paths.end(), path) == m_paths.end()) m_paths.push_back(path);
    }
}

void RecentFileList::Add(const std::string& newPath) {
    // A path of its own: the caller's text may be one of the entries moved
    // below, and a relative path would name another file once the program
    // runs in another folder.
    const std::string path = Normalise(newPath);
    if (path.empty() || path.find('\0') != std::string::npos) return;
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
    m_paths.insert(m_paths.begin(), path);
    if (static_cast<int>(m_paths.size()) > m_size) m_paths.resize(static_cast<std::size_t>(m_size));
    Store();
}

void RecentFileList::Remove(const std::string& oldPath) {
    const std::string path = Normalise(oldPath);
    m_paths.erase(std::remove(m_paths.begin(), m_paths.end(), path), m_paths.end());
    Store();
}

void RecentFileList::Store() const {
    for (int i = 1; i <= m_size; ++i) {
        const std::string name = "File" + std::to_string(i);
        if (i <= static_cast<int>(m_paths.size()))
            platform::SettingsStore::SetString(platform::Hive::User, GetKeyPath(), name,
                                               m_paths[static_cast<std::size_t>(i - 1)]);
        else
            platform::SettingsStore::DeleteValue(platform::Hive::User, GetKeyPath(), name);
    }
}
