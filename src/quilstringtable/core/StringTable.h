#pragma once
// The data side of the string-table editor: the reference language file (the
// French one beside the programs, only read) and the current one (the file of
// the suite's language, from which every program takes its texts). Lists the
// reference file's sections and keys, reads a key's text from either file,
// writes translations and the version stamp into the current file, and creates
// the file of a new language.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "PackageConfig.h"

class LibResourceString;

struct STAMP_DATE {
    int year = 0;   // four digits
    int month = 0;  // 1 to 12
    int day = 0;    // 1 to 31
};

class StringTable {
public:
    // Title of the program whose name and version stamp the files.
    static constexpr const char* APPLICATION_TITLE = "QuilStringTable";
    static constexpr const char* REFERENCE_CODE = "FRA";

    StringTable();
    virtual ~StringTable();
    StringTable(const StringTable&) = delete;
    StringTable& operator=(const StringTable&) = delete;

    // Opens the reference file and lists its sections; false, with a box that
    // names the file, when it cannot be read (nothing is offered then).
    bool Init();
    // The reference file's path, as Init took it.
    std::string GetReferencePath() const { return m_referencePath; }

    int GetSectionCount() const { return static_cast<int>(m_sections.size()); }
    std::string GetSectionName(int index) const;
    // Keys of a section of the reference file, read from the disk at each call.
    int GetKeyCount(const char* section);
    std::string GetKeyName(const char* section, int index);

    // A key's text in one section, or "@KEY@" when missing or empty.
    std::string GetReferenceText(const char* key, const char* section) const;
    std::string GetReferenceTextAt(const char* section, int index);
    std::string GetCurrentText(const char* key, const char* section) const;

    // Writes one translation (bytes as they go to the file) into the current
    // file; false, nothing written, for an empty key or section or a failed write.
    bool WriteString(const char* text, const char* key, const char* section);
    // Writes VERSION = "<title> <version> | <year>-<month>-<day>" into [HEADER]
    // of the current file.
    bool WriteVersion();
    std::string BuildVersionStamp() const;

    // Creates (or takes over) the file of a language, writes its [HEADER] and
    // makes it the suite's language. The code must be three of A-Z and 0-9.
    bool CreateCountry(const char* code, const char* language, const char* authors);

    // What the stamp is made of; by default the program file's version block
    // and the local date. Tests replace them.
    // The version is none when the program file's version block cannot be
    // read: the stamp then holds neither title nor version.
    void SetStampSource(std::function<std::optional<std::string>()> version, std::function<STAMP_DATE()> today);

    // Three characters, each of A-Z or 0-9: a code becomes a file extension
    // and a setting, so nothing else is taken.
    static bool IsCountryCode(const std::string& code);
    static constexpr const char* CODE_RULE_TEXT = "Country code must contains 3 characters (A-Z, 0-9)";

    PackageConfig& GetConfig() { return m_config; }

private:
    std::string PathWithExtension(const char* extension);

    PackageConfig m_config;
    std::vector<std::string> m_sections;
    LibResourceString* m_current = nullptr;    // the process-wide table, not owned
    LibResourceString* m_reference = nullptr;  // owned
    std::string m_referencePath;
    std::function<std::optional<std::string>()> m_version;
    std::function<STAMP_DATE()> m_today;
};
