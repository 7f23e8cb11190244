#pragma once
// The suite's registry: two hives of keys holding typed values.
//   user hive:    ${XDG_CONFIG_HOME:-~/.config}/ORVIKdev/registry.ini (folder
//                 0700, file 0600)
//   machine hive: /etc/xdg/ORVIKdev/registry.ini, or the file named by
//                 $ZANDREL_MACHINE_REGISTRY (tests); often read-only.
// One INI section per key path (e.g. "Software\ORVIKdev\ZandrelPackage"); each
// value is a line "name=type:data" with the type "sz" (quoted, escaped text),
// "dword" (0x%08x) or "hex" (bytes as two hex digits, comma separated), so a
// text keeps its blanks and line breaks. Names compare without case, as keys
// and value names of the registry do. Writes are whole-file saves under an
// flock (see IniFile): processes lose no update. Calls are thread-safe.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

enum class Hive { User, Machine };
enum class ValueType { None, String, Dword, Binary };

struct SettingValue {
    ValueType type = ValueType::None;
    std::string text;            // String
    uint32_t dword = 0;          // Dword
    std::vector<uint8_t> bytes;  // Binary
};

class SettingsStore {
public:
    // The file behind a hive (see above).
    static std::string HivePath(Hive hive);

    // Opens a key: with create, makes it when missing (needs write access to the
    // hive), and then requires write access; without, succeeds only when the
    // key exists and the hive can be read.
    static bool OpenKey(Hive hive, const std::string& keyPath, bool create);
    static bool KeyExists(Hive hive, const std::string& keyPath);
    // True when the hive file can be written (or created).
    static bool CanWrite(Hive hive);

    // Reads a value; false when the key or the value is missing or the stored
    // line cannot be decoded.
    static bool Query(Hive hive, const std::string& keyPath, const std::string& valueName, SettingValue& out);
    // True when a line of that name is stored, readable or not.
    static bool ValueExists(Hive hive, const std::string& keyPath, const std::string& valueName);
    static bool SetString(Hive hive, const std::string& keyPath, const std::string& valueName,
                          const std::string& value);
    static bool SetDword(Hive hive, const std::string& keyPath, const std::string& valueName, uint32_t value);
    static bool SetBinary(Hive hive, const std::string& keyPath, const std::string& valueName,
                          const std::vector<uint8_t>& value);
    static bool DeleteValue(Hive hive, const std::string& keyPath, const std::string& valueName);

    // Line encoding of a value (exposed for tests and tools).
    static std::string Encode(const SettingValue& value);
    static bool Decode(const std::string& line, SettingValue& out);
};

}  // namespace platform
