/*
 * Wraps one INI file named at Open. Open checks the file for the mode and keeps the name only on
 * success. Later reads, writes and listings pass that name to platform::IniFile, so after a failed
 * Open reads give empty values and writes return false. Typed reads and writes go through the
 * string forms with the number helpers. Section and key names are listed into two vectors that
 * stay until the next listing call.
 */
#include "LibProfile.h"

#include <algorithm>

#include "IniFile.h"
#include "LibPath.h"
#include "Numbers.h"

namespace {

// Cuts each name at its blanks, as the suite's name lists have always been read.
void AppendPieces(const std::vector<std::string>& names, std::vector<std::string>& out) {
    for (const std::string& name : names) {
        size_t pos = 0;
        while (pos <= name.size()) {
            // "my  section" gives "my" and "section"; runs of blanks and empty names add nothing.
            size_t blank = name.find(' ', pos);
            if (blank == std::string::npos) blank = name.size();
            if (blank > pos) out.push_back(name.substr(pos, blank - pos));
            pos = blank + 1;
        }
    }
}

}  // namespace

LibProfile::LibProfile() = default;

LibProfile::LibProfile(const char* fileName, int mode) { Open(fileName, mode); }

LibProfile::~LibProfile() {
    m_sectionNames.clear();
    m_keyNames.clear();
}

bool LibProfile::Open(const char* fileName, int mode) {
    // Invalid from the start, so any failing path below leaves the object invalid with its name
    // cleared.
    m_valid = false;
    m_fileName = fileName ? fileName : "";
    LibPath path(m_fileName.c_str());
    bool valid = false;
    if (!m_fileName.empty()) {
        switch (mode) {
            case MODE_EXIST:
            case MODE_READ:
                // Opened for every key a script reads: inside a steady phase
                // the file read moments ago is known to be there.
                valid = platform::IniFile::Readable(path.GetFullPath(), mode == MODE_EXIST);
                break;
            case MODE_READ_WRITE:
                // MODE_READ_WRITE is 6, which Access reads as readable and writable.
                valid = path.Access(mode);
                break;
            case MODE_CREATE:
                // A missing file may be created; an existing one must be writable.
                valid = !path.Access(0) || path.Access(2);
                break;
            case MODE_ERASE: {
                // Starts true, since ReadSectionNames always returns true, and stays true only if
                // every deletion succeeds; the call comes before "&& valid", so later sections are
                // still deleted after a failure, and a file without sections passes.
                valid = ReadSectionNames();
                // The real names: a name holding a blank is split in the listed
                // pieces, and deleting the pieces would leave that section behind.
                for (const std::string& name : platform::IniFile::GetSectionNames(m_fileName))
                    valid = platform::IniFile::WriteString(m_fileName, name.c_str(), nullptr, nullptr) && valid;
                break;
            }
            // Any other mode is invalid.
            default:
                valid = false;
        }
    }
    m_valid = valid;
    if (!m_valid) m_fileName.clear();
    return m_valid;
}

int LibProfile::KeyExists(const char* section, const char* key) const {
    if (m_fileName.empty() || !section) return 0;
    if (!key) {
        size_t total = 0;
        // Each key counts its length plus one, capped at 255: keys "a" and "bc" give 5, so the sum
        // is non-zero whenever the section has a key.
        for (const std::string& name : platform::IniFile::GetKeyNames(m_fileName, section)) total += name.size() + 1;
        return static_cast<int>(std::min<size_t>(total, 255));
    }
    std::string value;
    if (!platform::IniFile::ReadString(m_fileName, section, key, value)) return 0;
    // An empty value gives 0, the same as a missing one.
    return static_cast<int>(std::min<size_t>(value.size(), 255));
}

std::string LibProfile::ReadString(const char* section, const char* key) const {
    std::string value;
    if (m_fileName.empty()) return value;
    platform::IniFile::ReadString(m_fileName, section, key, value);
    return value;
}

int LibProfile::ReadInt(const char* section, const char* key) const {
    return platform::AtoI(ReadString(section, key).c_str());
}

float LibProfile::ReadFloat(const char* section, const char* key) const {
    return static_cast<float>(platform::AtoF(ReadString(section, key).c_str()));
}

double LibProfile::ReadDouble(const char* section, const char* key) const {
    return platform::AtoF(ReadString(section, key).c_str());
}

bool LibProfile::TryReadString(const char* section, const char* key, std::string& dest) const {
    // KeyExists caps only the reported length, so a value longer than 255 characters is still read
    // whole; an empty value counts as missing.
    if (!key || KeyExists(section, key) == 0) return false;
    dest = ReadString(section, key);
    return true;
}

bool LibProfile::TryReadInt(const char* section, const char* key, int* dest) const {
    if (!key || !dest || KeyExists(section, key) == 0) return false;
    *dest = ReadInt(section, key);
    return true;
}

bool LibProfile::TryReadFloat(const char* section, const char* key, float* dest) const {
    if (!key || !dest || KeyExists(section, key) == 0) return false;
    *dest = ReadFloat(section, key);
    return true;
}

bool LibProfile::TryReadDouble(const char* section, const char* key, double* dest) const {
    if (!key || !dest || KeyExists(section, key) == 0) return false;
    *dest = ReadDouble(section, key);
    return true;
}

bool LibProfile::ReadSectionNames() {
    m_sectionNames.clear();
    // Names are cut into pieces, so the count can exceed the number of sections.
    if (!m_fileName.empty()) AppendPieces(platform::IniFile::GetSectionNames(m_fileName), m_sectionNames);
    return true;
}

std::string LibProfile::GetSectionName(int index) const {
    // An index out of range gives "".
    if (index < 0 || index >= GetSectionCount()) return std::string();
    return m_sectionNames[static_cast<size_t>(index)];
}

bool LibProfile::ReadKeyNames(const char* section) {
    m_keyNames.clear();
    // The list is cleared first, so a failing call leaves it empty; a closed file or a section
    // without keys gives 0 here.
    if (KeyExists(section, nullptr) == 0) return false;
    AppendPieces(platform::IniFile::GetKeyNames(m_fileName, section), m_keyNames);
    return true;
}

std::string LibProfile::GetKeyName(int index) const {
    if (index < 0 || index >= GetKeyCount()) return std::string();
    return m_keyNames[static_cast<size_t>(index)];
}

bool LibProfile::WriteString(const char* section, const char* key, const char* value) {
    // No name after a failed Open, so nothing is written.
    if (m_fileName.empty()) return false;
    return platform::IniFile::WriteString(m_fileName, section, key, value);
}

bool LibProfile::WriteInt(const char* section, const char* key, int value) {
    return WriteString(section, key, platform::FormatInt(value).c_str());
}

bool LibProfile::WriteFloat(const char* section, const char* key, float value) {
    // Float and double go through the same formatter.
    return WriteString(section, key, platform::FormatFloat(value).c_str());
}

bool LibProfile::WriteDouble(const char* section, const char* key, double value) {
    return WriteString(section, key, platform::FormatFloat(value).c_str());
}
