#pragma once
// The string fields of a program file's version block. Every program of the
// suite carries the block in an ELF section (".zandrel_version") written at
// build time by zandrel_program() in cmake/Zandrel.cmake; the block is a list
// of NUL-terminated "Name=Value" entries that starts with the text
// "ZANDREL-VERSION-1" and ends with an empty entry.
#include <string>

class SystemAppVersion {
public:
    // The running program's own file.
    SystemAppVersion();
    explicit SystemAppVersion(const char* fileName);
    ~SystemAppVersion();

    bool Load(const char* fileName);
    bool IsValid() const { return m_valid; }

    // The value of one field (at most 511 characters), "" when missing. Valid
    // until the next query.
    const char* QueryString(const char* name);

    std::string GetProductName();
    std::string GetComments();
    std::string GetInternalName();
    std::string GetOriginalFileName();
    std::string GetCompanyName();
    std::string GetFileDescription();
    std::string GetLegalCopyright();
    std::string GetSpecialBuild();
    // "ProductVersion" with commas turned into dots, cut to its first `parts`
    // numbers when parts is below 4; a version with fewer numbers than asked
    // for is returned whole.
    std::string GetProductVersion(int parts);
    std::string GetCompilerName() const;

    // First entry of the translation table: language in the high 16 bits, code
    // page in the low 16 bits (0x040c04b0 for French, Unicode).
    unsigned long GetLanguageKey() const { return m_languageKey; }

    // Name of the section that holds the block, and the first entry.
    static constexpr const char* SECTION_NAME = ".zandrel_version";
    static constexpr const char* MAGIC = "ZANDREL-VERSION-1";

private:
    std::string Field(const char* name);

    unsigned long m_languageKey = 0;
    std::string m_data;  // the whole block
    char m_value[512] = {};
    bool m_valid = false;
};
