#pragma once
// The process-wide language string table: the current language file
// ("PackageString.<code>" beside the programs) read as an INI file, searched
// section by section in the order the program gives. A key that cannot be
// found comes back as "@KEY@", so a missing translation shows on screen.
//
// Look-ups are safe from any thread, also while the user-interface thread
// re-opens the table on another language file.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "LibProfile.h"

// A keyboard accelerator, with the values the suite has always used.
struct ACCEL {
    std::uint8_t fVirt = 0;
    std::uint16_t key = 0;
    std::uint16_t cmd = 0;
};
constexpr std::uint8_t ACCEL_FVIRTKEY = 0x01;
constexpr std::uint8_t ACCEL_FSHIFT = 0x04;
constexpr std::uint8_t ACCEL_FCONTROL = 0x08;
constexpr std::uint8_t ACCEL_FALT = 0x10;

class LibResourceString : public LibProfile {
public:
    // An empty table, registered as the process-wide instance (the last one
    // constructed wins).
    LibResourceString();
    // A table on another language file, not registered (string-table editor).
    LibResourceString(const char* fileName, int mode);
    ~LibResourceString() override;

    // Opening under the table's lock keeps look-ups of other threads safe.
    bool Open(const char* fileName, int mode) override;

    // The process-wide table; when none is registered, one without file, so
    // every look-up then gives "@KEY@" (always the same one, made at the
    // first need and kept for the life of the process).
    static LibResourceString* GetInstance();

    // A non-empty sections text (names separated by blanks) replaces the list;
    // null or "" keeps it. Then opens the file for reading; false when it
    // cannot be read (every look-up then gives "@KEY@").
    bool Init(const char* sections, const char* fileName);

    // The text of a key: with no section (null or ""), the first non-empty
    // value of the listed sections; with a section, that section alone.
    std::string GetString(const char* key, const char* section = nullptr) const;
    // Writes key=value into a section of the open file (null value deletes
    // the key, null key the section).
    bool SetString(const char* value, const char* key, const char* section);

    std::vector<std::string> GetSections() const;

    bool GetAccelerator(const char* key, const char* section, ACCEL* out) const;
    static bool ParseAccelerator(const char* text, ACCEL* out);
    static std::uint16_t GetVirtualKeyCode(const char* name);

private:
    mutable std::mutex m_lock;
    std::vector<std::string> m_sections;
};
