/*
 * Keeps one registered string table for the process and reads keys from a language file through
 * LibProfile, each access under the table's own mutex. Init splits the section list and opens the
 * file; GetString reads a key from one named section or from the listed sections in order, and
 * turns an empty result into "@KEY@". ParseAccelerator maps such text to ACCEL flags and a key
 * code, through GetVirtualKeyCode and the name table below.
 */
#include "LibResourceString.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

// Atomic so that GetInstance can read it without the mutex, which guards only the installing of
// the fallback.
std::atomic<LibResourceString*> g_instance{nullptr};
std::mutex g_instanceMutex;

struct VirtualKey {
    const char* name;
    std::uint16_t code;
};

// GetVirtualKeyCode matches these names whole and case-sensitively; a name not listed here gets
// the code of its first character.
constexpr VirtualKey kVirtualKeys[] = {
    {"VK_BACK", 8},      {"VK_TAB", 9},        {"VK_RETURN", 13},    {"VK_PAUSE", 19},      {"VK_CAPITAL", 20},
    {"VK_ESCAPE", 27},   {"VK_SPACE", 32},     {"VK_PAGEUP", 33},    {"VK_PAGEDOWN", 34},   {"VK_END", 35},
    {"VK_HOME", 36},     {"VK_ARROWLEFT", 37}, {"VK_ARROWUP", 38},   {"VK_ARROWRIGHT", 39}, {"VK_ARROWDOWN", 40},
    {"VK_INSERT", 45},   {"VK_DELETE", 46},    {"VK_NUMPAD0", 96},   {"VK_NUMPAD1", 97},    {"VK_NUMPAD2", 98},
    {"VK_NUMPAD3", 99},  {"VK_NUMPAD4", 100},  {"VK_NUMPAD5", 101},  {"VK_NUMPAD6", 102},   {"VK_NUMPAD7", 103},
    {"VK_NUMPAD8", 104}, {"VK_NUMPAD9", 105},  {"VK_MULTIPLY", 106}, {"VK_ADD", 107},       {"VK_SUBSTRACT", 109},
    {"VK_DECIMAL", 110}, {"VK_DIVIDE", 111},   {"VK_F1", 112},       {"VK_F2", 113},        {"VK_F3", 114},
    {"VK_F4", 115},      {"VK_F5", 116},       {"VK_F6", 117},       {"VK_F7", 118},        {"VK_F8", 119},
    {"VK_F9", 120},      {"VK_F10", 121},      {"VK_F11", 122},      {"VK_F12", 123},       {"VK_F13", 124},
    {"VK_F14", 125},     {"VK_F15", 126},      {"VK_NUMLOCK", 144},  {"VK_SCROLL", 145},
};

// The code of a character as the suite has always taken it: a signed byte
// widened to 16 bits.
std::uint16_t CharCode(char c) {
    // Going through signed char, a byte above 127 turns negative and fills the high bits: 'A'
    // gives 65, while byte 0xE9 gives -23, that is 0xFFE9.
    return static_cast<std::uint16_t>(static_cast<std::int16_t>(static_cast<signed char>(c)));
}

std::string Missing(const char* key) {
    std::string text(1, '@');
    if (key) text += key;
    text += '@';
    return text;
}

}  // namespace

LibResourceString::LibResourceString() { g_instance.store(this); }

LibResourceString::LibResourceString(const char* fileName, int mode) : LibProfile(fileName, mode) {}

LibResourceString::~LibResourceString() {
    LibResourceString* self = this;
    // The registration is cleared only while it still points at this table, so destroying an
    // unregistered or replaced table leaves the current one in place. The lock then waits for a
    // look-up still running on this object.
    g_instance.compare_exchange_strong(self, nullptr);
    std::lock_guard lock(m_lock);
    m_sections.clear();
}

LibResourceString* LibResourceString::GetInstance() {
    LibResourceString* table = g_instance.load();
    if (table != nullptr) return table;
    std::lock_guard<std::mutex> guard(g_instanceMutex);
    // Checked again under the mutex, so that two threads finding no table install the fallback
    // only once.
    table = g_instance.load();
    if (table == nullptr) {
        std::fprintf(stderr, "Warning : LibResourceString was not created\n");
        // One table without a file for the whole process, kept here: a table
        // registered later and gone again hands the look-ups back to it, where
        // a new one each time would lose the one before.
        static LibResourceString* const fallback = new LibResourceString();
        table = fallback;
        g_instance.store(table);
    }
    return table;
}

bool LibResourceString::Open(const char* fileName, int mode) {
    std::lock_guard lock(m_lock);
    return LibProfile::Open(fileName, mode);
}

bool LibResourceString::Init(const char* sections, const char* fileName) {
    std::lock_guard lock(m_lock);
    if (sections != nullptr && *sections != '\0') {
        m_sections.clear();
        std::string text(sections);
        size_t start = 0;
        // Runs up to start == size so that the last name, which has no blank after it, is taken.
        // Empty pieces from repeated blanks are skipped: "A  B" gives {"A", "B"}.
        while (start <= text.size()) {
            size_t blank = text.find(' ', start);
            if (blank == std::string::npos) blank = text.size();
            if (blank > start) m_sections.push_back(text.substr(start, blank - start));
            start = blank + 1;
        }
    }
    // Calls LibProfile::Open directly, because the overridden Open would lock m_lock a second time
    // and std::mutex is not recursive.
    return LibProfile::Open(fileName, MODE_READ);
}

std::vector<std::string> LibResourceString::GetSections() const {
    std::lock_guard lock(m_lock);
    return m_sections;
}

std::string LibResourceString::GetString(const char* key, const char* section) const {
    if (key == nullptr) return Missing(key);
    std::string value;
    {
        std::lock_guard lock(m_lock);
        if (section != nullptr && *section != '\0') {
            value = ReadString(section, key);
        } else {
            for (const std::string& name : m_sections) {
                value = ReadString(name.c_str(), key);
                // An empty value counts as absent, so the search goes on to the next section; when
                // every section is empty, the answer is "@KEY@".
                if (!value.empty()) break;
            }
        }
    }
    if (value.empty()) return Missing(key);
    return value;
}

bool LibResourceString::SetString(const char* value, const char* key, const char* section) {
    std::lock_guard lock(m_lock);
    return WriteString(section, key, value);
}

bool LibResourceString::GetAccelerator(const char* key, const char* section, ACCEL* out) const {
    // A missing key comes back as "@KEY@", which ParseAccelerator takes as the plain character
    // '@', code 64, and it still returns true.
    std::string text = GetString(key, section);
    return ParseAccelerator(text.c_str(), out);
}

bool LibResourceString::ParseAccelerator(const char* text, ACCEL* out) {
    if (text == nullptr || *text == '\0' || out == nullptr) return false;
    struct Prefix {
        const char* text;
        std::uint8_t flags;
    };
    static constexpr Prefix kPrefixes[] = {
        {"Alt+", ACCEL_FVIRTKEY | ACCEL_FALT},
        {"Ctrl+", ACCEL_FVIRTKEY | ACCEL_FCONTROL},
        {"Shift+", ACCEL_FVIRTKEY | ACCEL_FSHIFT},
    };
    // Only the first matching prefix counts. "Ctrl+Shift+A" gets the Ctrl flag alone and its key
    // from "Shift+A"; that name is not in the table, so the key is 'S', 83.
    for (const Prefix& prefix : kPrefixes) {
        size_t length = std::strlen(prefix.text);
        if (std::strncmp(text, prefix.text, length) == 0) {
            out->fVirt = prefix.flags;
            out->key = GetVirtualKeyCode(text + length);
            return true;
        }
    }
    if (std::strncmp(text, "VK_", 3) == 0) {
        std::uint16_t code = GetVirtualKeyCode(text);
        if (code != 0) {
            out->fVirt = ACCEL_FVIRTKEY;
            out->key = code;
            return true;
        }
    }
    // For any other text only the first character counts, so "x" and "xyz" both give 120.
    out->fVirt = ACCEL_FVIRTKEY;
    out->key = CharCode(text[0]);
    return true;
}

std::uint16_t LibResourceString::GetVirtualKeyCode(const char* name) {
    if (name == nullptr || *name == '\0') return 0;
    for (const VirtualKey& key : kVirtualKeys) {
        if (std::strcmp(name, key.name) == 0) return key.code;
    }
    return CharCode(name[0]);
}
