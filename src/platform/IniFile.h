#pragma once
// INI files with the behaviour the suite's files have always had:
// - section and key names are compared without regard to ASCII case;
// - names and values are trimmed of blanks and tabs; the first duplicate wins;
//   a UTF-8 byte-order mark at the start of the file is skipped;
// - name lists come in file order, without duplicates;
// - a missing file, section or key reads as absent;
// - a null value deletes a key, a null key deletes a section (every section of
//   that name); a new section goes at the end, a new key after the last key of
//   its section; lines not touched by a write are kept byte for byte; lines we
//   write end with CRLF;
// - parsed files are cached and re-read only when the file changed (device,
//   inode, size, mtime), so reading many keys parses a file once;
// - a save writes a temp file beside the target and renames it over the old
//   one, while holding an flock on the target, so concurrent writers in several
//   processes lose no update and a crash leaves the old file.
// A section, key or value holding CR, LF or NUL is refused (the write returns
// false), as is a key holding '=' or a section name holding ']': such text would
// otherwise add keys or sections to the file. All functions are thread-safe.
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class IniFile {
public:
    // True when the key exists in the section (its value may be empty); the
    // trimmed value goes to out (emptied when false).
    static bool ReadString(const std::string& path, const char* section, const char* key, std::string& out);
    // The trimmed value, or the default when the key is missing.
    static std::string GetString(const std::string& path, const char* section, const char* key,
                                 const std::string& defaultValue = std::string());
    // Section names in file order, first spelling of each, as they stand
    // (a name holding a blank is one entry).
    static std::vector<std::string> GetSectionNames(const std::string& path);
    // Key names of the first section of that name, in file order.
    static std::vector<std::string> GetKeyNames(const std::string& path, const char* section);
    static bool SectionExists(const std::string& path, const char* section);

    // Writes key=value into the section, creating file, section and key as
    // needed. value == nullptr deletes the key; key == nullptr deletes the
    // section. Deleting from a missing file succeeds and creates nothing.
    // Returns false when the text is refused or the file cannot be written.
    static bool WriteString(const std::string& path, const char* section, const char* key, const char* value);
    // The same with counted texts (a NUL inside is refused); a null view is
    // given by hasKey/hasValue = false.
    static bool Write(const std::string& path, std::string_view section, bool hasKey, std::string_view key,
                      bool hasValue, std::string_view value);
    // Adds an empty section head when the section is missing (true when the
    // section exists afterwards).
    static bool EnsureSection(const std::string& path, const char* section);

    // Forgets every cached file (tests; another process's writes are seen anyway).
    static void ClearCache();
    // How many times a file was parsed since start (lets tests see the cache).
    static unsigned long ParseCount();
};

}  // namespace platform
