/*
 * Stores typed settings in one INI file per hive, with a key path as the section and a value name
 * as the key. Each value is written as tagged text ("sz:", "dword:0x" or "hex:") by Encode and
 * read back by Decode. Writes first go through PrepareForWrite, which makes the folder and file
 * with the hive's modes. Reads go straight to IniFile and never create anything.
 */
#include "SettingsStore.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "Folders.h"
#include "IniFile.h"
#include "Numbers.h"

namespace platform {

namespace {

// Encode writes lower-case digits only; Decode accepts either case through HexValue.
const char kHex[] = "0123456789abcdef";

// "a/b/c" gives "a/b"; a name without '/' gives ".".
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// Makes the hive's folder and an empty file with the modes the hive wants, so
// that later saves (which keep the file's mode) keep it private.
bool PrepareForWrite(Hive hive) {
    const std::string path = SettingsStore::HivePath(hive);
    if (path.empty()) return false;
    // An existing file keeps its mode; only whether it can be written counts.
    if (::access(path.c_str(), F_OK) == 0) return ::access(path.c_str(), W_OK) == 0;
    const bool user = hive == Hive::User;
    // The User hive gets a folder of mode 0700 and a file of 0600, so other users cannot read it;
    // the Machine hive gets 0755 and 0644.
    if (!MakeFolders(FolderOf(path), user ? 0700 : 0755)) return false;
    // O_EXCL never truncates an existing file. When another process makes the file between the
    // access check and this open, EEXIST still counts as success if the file is writable.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, user ? 0600 : 0644);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    return errno == EEXIST && ::access(path.c_str(), W_OK) == 0;
}

// Every value operation rejects an empty value name through this check.
bool ValidName(const std::string& name) { return !name.empty(); }

}  // namespace

// An empty result means no place for the hive, and every caller treats it as failure.
std::string SettingsStore::HivePath(Hive hive) {
    if (hive == Hive::Machine) {
        const char* env = std::getenv("ZANDREL_MACHINE_REGISTRY");
        return env && *env ? std::string(env) : std::string("/etc/xdg/ORVIKdev/registry.ini");
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    std::string base;
    // A relative XDG_CONFIG_HOME is ignored, and HOME/.config is used instead.
    if (xdg && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) return std::string();
        base = std::string(home) + "/.config";
    }
    return base + "/ORVIKdev/registry.ini";
}

bool SettingsStore::CanWrite(Hive hive) {
    const std::string path = HivePath(hive);
    if (path.empty()) return false;
    if (::access(path.c_str(), F_OK) == 0) return ::access(path.c_str(), W_OK) == 0;
    // A missing file can be made when the nearest existing folder is writable.
    std::string folder = FolderOf(path);
    // Walks up to the nearest folder that exists. With only ORVIKdev missing, the check falls on
    // the .config folder; it stops with false when FolderOf returns the folder unchanged.
    while (::access(folder.c_str(), F_OK) != 0) {
        std::string parent = FolderOf(folder);
        if (parent == folder) return false;
        folder = parent;
    }
    // Making a file in a folder needs both write and search permission there.
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

bool SettingsStore::KeyExists(Hive hive, const std::string& keyPath) {
    const std::string path = HivePath(hive);
    return !path.empty() && !keyPath.empty() && IniFile::SectionExists(path, keyPath.c_str());
}

bool SettingsStore::OpenKey(Hive hive, const std::string& keyPath, bool create) {
    const std::string path = HivePath(hive);
    if (path.empty() || keyPath.empty()) return false;
    // Without create, nothing is written: the file must be readable and already hold the section.
    if (!create) return ::access(path.c_str(), R_OK) == 0 && KeyExists(hive, keyPath);
    if (!PrepareForWrite(hive)) return false;
    return IniFile::EnsureSection(path, keyPath.c_str());
}

bool SettingsStore::Query(Hive hive, const std::string& keyPath, const std::string& valueName, SettingValue& out) {
    // Cleared first, so any failure leaves a value of type None.
    out = SettingValue();
    const std::string path = HivePath(hive);
    if (path.empty() || keyPath.empty() || !ValidName(valueName)) return false;
    std::string line;
    // A missing value gives false here; text that Decode rejects gives false as well.
    if (!IniFile::ReadString(path, keyPath.c_str(), valueName.c_str(), line)) return false;
    return Decode(line, out);
}

bool SettingsStore::ValueExists(Hive hive, const std::string& keyPath, const std::string& valueName) {
    const std::string path = HivePath(hive);
    if (path.empty() || keyPath.empty() || !ValidName(valueName)) return false;
    std::string line;
    // True even when the stored text would not decode.
    return IniFile::ReadString(path, keyPath.c_str(), valueName.c_str(), line);
}

namespace {
// The common path of the three setters: checks the names, prepares the file, then writes the
// encoded text.
bool Store(Hive hive, const std::string& keyPath, const std::string& valueName, const SettingValue& value) {
    const std::string path = SettingsStore::HivePath(hive);
    if (path.empty() || keyPath.empty() || !ValidName(valueName)) return false;
    if (!PrepareForWrite(hive)) return false;
    return IniFile::WriteString(path, keyPath.c_str(), valueName.c_str(), SettingsStore::Encode(value).c_str());
}
}  // namespace

bool SettingsStore::SetString(Hive hive, const std::string& keyPath, const std::string& valueName,
                              const std::string& value) {
    SettingValue v;
    v.type = ValueType::String;
    v.text = value;
    return Store(hive, keyPath, valueName, v);
}

bool SettingsStore::SetDword(Hive hive, const std::string& keyPath, const std::string& valueName, uint32_t value) {
    SettingValue v;
    v.type = ValueType::Dword;
    v.dword = value;
    return Store(hive, keyPath, valueName, v);
}

bool SettingsStore::SetBinary(Hive hive, const std::string& keyPath, const std::string& valueName,
                              const std::vector<uint8_t>& value) {
    SettingValue v;
    v.type = ValueType::Binary;
    v.bytes = value;
    return Store(hive, keyPath, valueName, v);
}

bool SettingsStore::DeleteValue(Hive hive, const std::string& keyPath, const std::string& valueName) {
    const std::string path = HivePath(hive);
    if (path.empty() || keyPath.empty() || !ValidName(valueName)) return false;
    // Unlike the setters, this does not call PrepareForWrite.
    return IniFile::WriteString(path, keyPath.c_str(), valueName.c_str(), nullptr);
}

// Escapes backslash, quote, CR, LF and tab by name, and other control bytes as \x and two digits,
// so 0x01 gives \x01 and 0x7F gives \x7f; bytes from 0x80 up are copied as they are. A Dword
// always has eight digits (255 gives "dword:0x000000ff"). Bytes {0x0A, 0xFF} give "hex:0a,ff", no
// bytes give "hex:", and None gives "".
std::string SettingsStore::Encode(const SettingValue& value) {
    std::string out;
    switch (value.type) {
        case ValueType::String:
            out = "sz:\"";
            for (char ch : value.text) {
                unsigned char c = static_cast<unsigned char>(ch);
                switch (c) {
                    case '\\':
                        out += "\\\\";
                        break;
                    case '"':
                        out += "\\\"";
                        break;
                    case '\r':
                        out += "\\r";
                        break;
                    case '\n':
                        out += "\\n";
                        break;
                    case '\t':
                        out += "\\t";
                        break;
                    default:
                        if (c < 0x20 || c == 0x7F) {
                            out += "\\x";
                            out += kHex[c >> 4];
                            out += kHex[c & 15];
                        } else {
                            out += ch;
                        }
                }
            }
            out += '"';
            break;
        case ValueType::Dword:
            out = "dword:0x";
            for (int shift = 28; shift >= 0; shift -= 4) out += kHex[(value.dword >> shift) & 15];
            break;
        case ValueType::Binary:
            out = "hex:";
            for (size_t i = 0; i < value.bytes.size(); ++i) {
                if (i) out += ',';
                out += kHex[value.bytes[i] >> 4];
                out += kHex[value.bytes[i] & 15];
            }
            break;
        case ValueType::None:
            break;
    }
    return out;
}

bool SettingsStore::Decode(const std::string& line, SettingValue& out) {
    out = SettingValue();
    // rfind with position 0 is a starts-with test.
    if (line.rfind("sz:\"", 0) == 0) {
        // The shortest string is sz:"" (five characters); the characters between index 4 and the
        // closing quote are read, and an unescaped quote among them fails.
        if (line.size() < 5 || line.back() != '"') return false;
        std::string text;
        for (size_t i = 4; i + 1 < line.size(); ++i) {
            char c = line[i];
            if (c == '"') return false;
            if (c != '\\') {
                text += c;
                continue;
            }
            // An escape may not use the closing quote as its character, so sz:"a\" fails.
            if (++i + 1 >= line.size()) return false;
            switch (line[i]) {
                case '\\':
                    text += '\\';
                    break;
                case '"':
                    text += '"';
                    break;
                case 'r':
                    text += '\r';
                    break;
                case 'n':
                    text += '\n';
                    break;
                case 't':
                    text += '\t';
                    break;
                case 'x': {
                    // Both digits must come before the closing quote. Adding 2 here and the loop's
                    // ++i move past them: "\x1f" gives 1*16+15 = 31.
                    if (i + 3 >= line.size()) return false;
                    int hi = HexValue(line[i + 1]), lo = HexValue(line[i + 2]);
                    if (hi < 0 || lo < 0) return false;
                    text += static_cast<char>(hi * 16 + lo);
                    i += 2;
                    break;
                }
                default:
                    return false;
            }
        }
        out.type = ValueType::String;
        out.text = std::move(text);
        return true;
    }
    if (line.rfind("dword:0x", 0) == 0) {
        // Exactly eight digits after the eight-character prefix, so "dword:0xFF" fails.
        if (line.size() != 16) return false;
        uint32_t v = 0;
        for (size_t i = 8; i < 16; ++i) {
            int h = HexValue(line[i]);
            if (h < 0) return false;
            v = v * 16 + static_cast<uint32_t>(h);
        }
        out.type = ValueType::Dword;
        out.dword = v;
        return true;
    }
    if (line.rfind("hex:", 0) == 0) {
        std::vector<uint8_t> bytes;
        size_t i = 4;
        while (i < line.size()) {
            // Pairs of digits joined by single commas. "hex:0a,ff" gives {10, 255}. An odd digit,
            // a trailing comma or "hex:0aff" fails. "hex:" gives no bytes and succeeds.
            if (i + 2 > line.size()) return false;
            int hi = HexValue(line[i]), lo = HexValue(line[i + 1]);
            if (hi < 0 || lo < 0) return false;
            bytes.push_back(static_cast<uint8_t>(hi * 16 + lo));
            i += 2;
            if (i < line.size()) {
                if (line[i] != ',' || i + 1 == line.size()) return false;
                ++i;
            }
        }
        out.type = ValueType::Binary;
        out.bytes = std::move(bytes);
        return true;
    }
    // Text with no known tag is rejected, and out stays None.
    return false;
}

}  // namespace platform
