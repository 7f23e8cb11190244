#pragma once
// One INI file: opened once in a mode that says whether it must exist, may be
// created or is erased first; then single values are read and written by
// section and key, and the section or key names are listed.
#include <string>
#include <vector>

class LibProfile {
public:
    // Open modes.
    static constexpr int MODE_EXIST = 0;
    static constexpr int MODE_CREATE = 2;
    static constexpr int MODE_READ = 4;
    static constexpr int MODE_READ_WRITE = 6;
    static constexpr int MODE_ERASE = 99;

    LibProfile();
    LibProfile(const char* fileName, int mode);
    virtual ~LibProfile();

    // Checks the file for the mode (0 exists, 4 readable, 6 readable and
    // writable, 2 missing or writable, 99 every section erased); on failure the
    // file name becomes empty so that reads give defaults and writes fail.
    virtual bool Open(const char* fileName, int mode);
    bool IsInvalid() const { return !m_valid; }
    const std::string& GetFileName() const { return m_fileName; }

    // Length of the value, at most 255; 0 when missing or empty. With a null
    // key: non-zero exactly when the section holds at least one key.
    int KeyExists(const char* section, const char* key) const;
    // The value, whole; "" when missing.
    std::string ReadString(const char* section, const char* key) const;
    int ReadInt(const char* section, const char* key) const;
    float ReadFloat(const char* section, const char* key) const;
    double ReadDouble(const char* section, const char* key) const;
    // False, destination untouched, when KeyExists gives 0.
    bool TryReadString(const char* section, const char* key, std::string& dest) const;
    bool TryReadInt(const char* section, const char* key, int* dest) const;
    bool TryReadFloat(const char* section, const char* key, float* dest) const;
    bool TryReadDouble(const char* section, const char* key, double* dest) const;

    // Section names of the file, each cut at its blanks; always true.
    bool ReadSectionNames();
    int GetSectionCount() const { return static_cast<int>(m_sectionNames.size()); }
    std::string GetSectionName(int index) const;
    // Key names of one section, each cut at its blanks; false (list empty) when
    // the section holds no key.
    bool ReadKeyNames(const char* section);
    int GetKeyCount() const { return static_cast<int>(m_keyNames.size()); }
    std::string GetKeyName(int index) const;

    // null value deletes the key, null key the section. False when the file
    // cannot be written, when no file is open, or when a text holds a line break.
    bool WriteString(const char* section, const char* key, const char* value);
    bool WriteInt(const char* section, const char* key, int value);        // "%d"
    bool WriteFloat(const char* section, const char* key, float value);    // "%f"
    bool WriteDouble(const char* section, const char* key, double value);  // "%f"

protected:
    bool m_valid = false;
    std::string m_fileName;
    std::vector<std::string> m_sectionNames;
    std::vector<std::string> m_keyNames;
};
