/*
 * Reads and writes named values in a platform settings store under two key paths:
 * "Software\<company>\<package>" in the user or machine hive, and
 * "Software\<company>\<application>\Settings" in the user hive. The names live in file-level
 * globals shared by all instances. Constructing an instance replaces the current one and sets the
 * names, and GetInstance makes one with empty names when there is none. Package and setting reads
 * that find no value store the default there. The operations share one recursive lock.
 */
#include "LibRegistry.h"

#include <mutex>

#include "Folders.h"
#include "Numbers.h"

namespace {

// Returned by the Open calls when the package or company name is empty.
constexpr int kErrorNotFound = 2;
// Returned by the Open calls when the key cannot be opened.
constexpr int kErrorAccessDenied = 5;

// One lock for the instance, the names and every value operation: the
// operations of several threads never overlap.
std::recursive_mutex g_mutex;
LibRegistry* g_instance = nullptr;
std::string g_package;
std::string g_company;
std::string g_applicationName;

using platform::Hive;
using platform::SettingsStore;
using platform::SettingValue;
using platform::ValueType;

// The package key needs both names; the settings key needs only the company.
bool NamesSet() { return !g_package.empty() && !g_company.empty(); }

// Company "C" and package "P" give "Software\C\P".
std::string PackageKey() { return "Software\\" + g_company + "\\" + g_package; }

bool Usable(const char* valueName) { return NamesSet() && valueName && *valueName; }

// Opens the package key of a hive: the machine key falls back to reading only.
bool OpenPackageKey(Hive hive) {
    if (!NamesSet()) return false;
    if (SettingsStore::OpenKey(hive, PackageKey(), true)) return true;
    // The user hive gets no read-only fallback, so a user key that cannot be opened for writing
    // fails.
    return hive == Hive::Machine && SettingsStore::OpenKey(hive, PackageKey(), false);
}

std::string ReadString(Hive hive, const char* valueName, const char* defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    const std::string fallback = defaultValue ? defaultValue : "";
    // An empty name, unset names or an unopenable key give the default and write nothing.
    if (!Usable(valueName) || !OpenPackageKey(hive)) return fallback;
    SettingValue value;
    if (SettingsStore::Query(hive, PackageKey(), valueName, value)) {
        // Stored with another type: unreadable, and left as it is.
        return value.type == ValueType::String ? value.text : fallback;
    }
    // Only a value that is absent gets the default written; one that exists but could not be
    // queried is left alone.
    if (!SettingsStore::ValueExists(hive, PackageKey(), valueName))
        SettingsStore::SetString(hive, PackageKey(), valueName, fallback);
    return fallback;
}

int ReadInt(Hive hive, const char* valueName, int defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!Usable(valueName) || !OpenPackageKey(hive)) return defaultValue;
    SettingValue value;
    if (SettingsStore::Query(hive, PackageKey(), valueName, value))
        return value.type == ValueType::Dword ? static_cast<int>(value.dword) : defaultValue;
    // Same as ReadString with DWORDs: a default of -1 is stored as 0xFFFFFFFF and the cast reads
    // it back as -1.
    if (!SettingsStore::ValueExists(hive, PackageKey(), valueName))
        SettingsStore::SetDword(hive, PackageKey(), valueName, static_cast<uint32_t>(defaultValue));
    return defaultValue;
}

bool WriteString(Hive hive, const char* valueName, const char* value) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // A null value gives false; writing needs the key opened for writing in both hives, with no
    // read-only fallback.
    if (!Usable(valueName) || !value || !SettingsStore::OpenKey(hive, PackageKey(), true)) return false;
    return SettingsStore::SetString(hive, PackageKey(), valueName, value);
}

bool WriteInt(Hive hive, const char* valueName, int value) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!Usable(valueName) || !SettingsStore::OpenKey(hive, PackageKey(), true)) return false;
    return SettingsStore::SetDword(hive, PackageKey(), valueName, static_cast<uint32_t>(value));
}

bool QueryAny(Hive root, const char* subKey, const char* valueName, SettingValue& value) {
    // Any root and sub-key, opened only for reading; the package and company names play no part.
    if (!subKey || !*subKey || !valueName || !*valueName) return false;
    if (!SettingsStore::OpenKey(root, subKey, false)) return false;
    return SettingsStore::Query(root, subKey, valueName, value);
}

std::string SettingsKey() {
    // The application name falls back to ProgramName: company "C" and application "A" give
    // "Software\C\A\Settings".
    std::string app = g_applicationName.empty() ? platform::ProgramName() : g_applicationName;
    return "Software\\" + g_company + "\\" + app + "\\Settings";
}

bool SettingsUsable(const char* entry) { return !g_company.empty() && entry && *entry; }

}  // namespace

LibRegistry::LibRegistry() : LibRegistry("", "") {}

LibRegistry::LibRegistry(const char* package, const char* company) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // The earlier instance is destroyed first: its destructor clears the names while it is still
    // the instance, and only then are this object's names set.
    if (g_instance) delete g_instance;
    g_instance = this;
    g_package = package ? package : "";
    g_company = company ? company : "";
}

LibRegistry::~LibRegistry() {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // An object that is no longer the instance leaves the current names alone.
    if (g_instance == this) {
        g_instance = nullptr;
        g_package.clear();
        g_company.clear();
    }
}

LibRegistry* LibRegistry::GetInstance() {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // The constructor stores itself in g_instance, so the new object is what gets returned; the
    // recursive lock lets it lock again.
    if (!g_instance) new LibRegistry();
    return g_instance;
}

// Changes the names of the current instance without replacing it.
void LibRegistry::SetKeyNames(const char* package, const char* company) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_package = package ? package : "";
    g_company = company ? company : "";
}

std::string LibRegistry::GetKeyPath() {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // No "Software\" prefix: "C\P"; empty names give "\".
    return g_company + "\\" + g_package;
}

std::string LibRegistry::GetPackageKey() {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    return PackageKey();
}

void LibRegistry::SetApplicationName(const char* name) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    g_applicationName = name ? name : "";
}

int LibRegistry::OpenUserKey() {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!NamesSet()) return kErrorNotFound;
    return SettingsStore::OpenKey(Hive::User, PackageKey(), true) ? 0 : kErrorAccessDenied;
}

int LibRegistry::OpenMachineKey() {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!NamesSet()) return kErrorNotFound;
    if (SettingsStore::OpenKey(Hive::Machine, PackageKey(), true)) return 0;
    // The machine key also counts as open when it can only be read.
    return SettingsStore::OpenKey(Hive::Machine, PackageKey(), false) ? 0 : kErrorAccessDenied;
}

// Nothing stays open between operations: closing has nothing to release.
int LibRegistry::CloseUserKey() { return 0; }
int LibRegistry::CloseMachineKey() { return 0; }
// Testing opens the key the same way, so it returns the same codes.
int LibRegistry::TestUserKey() { return OpenUserKey(); }
int LibRegistry::TestMachineKey() { return OpenMachineKey(); }

std::string LibRegistry::ReadUserString(const char* valueName, const char* defaultValue) {
    return ReadString(Hive::User, valueName, defaultValue);
}

std::string LibRegistry::ReadMachineString(const char* valueName, const char* defaultValue) {
    return ReadString(Hive::Machine, valueName, defaultValue);
}

int LibRegistry::ReadUserInt(const char* valueName, int defaultValue) {
    return ReadInt(Hive::User, valueName, defaultValue);
}

int LibRegistry::ReadMachineInt(const char* valueName, int defaultValue) {
    return ReadInt(Hive::Machine, valueName, defaultValue);
}

bool LibRegistry::WriteUserString(const char* valueName, const char* value) {
    return WriteString(Hive::User, valueName, value);
}

bool LibRegistry::WriteMachineString(const char* valueName, const char* value) {
    return WriteString(Hive::Machine, valueName, value);
}

bool LibRegistry::WriteUserInt(const char* valueName, int value) { return WriteInt(Hive::User, valueName, value); }

bool LibRegistry::WriteMachineInt(const char* valueName, int value) {
    return WriteInt(Hive::Machine, valueName, value);
}

std::string LibRegistry::ReadKeyString(HKEY root, const char* subKey, const char* valueName) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    SettingValue value;
    // A missing value, an empty string and a value of another type all read as "".
    if (!QueryAny(root, subKey, valueName, value) || value.type != ValueType::String) return std::string();
    return value.text;
}

unsigned LibRegistry::ReadKeyDword(HKEY root, const char* subKey, const char* valueName) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    SettingValue value;
    // A missing value and a stored 0 both read as 0.
    if (!QueryAny(root, subKey, valueName, value) || value.type != ValueType::Dword) return 0;
    return value.dword;
}

// Whether a value is there is all these ask; its type does not matter.
bool LibRegistry::BinaryValueExists(HKEY root, const char* subKey, const char* valueName) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    SettingValue value;
    return QueryAny(root, subKey, valueName, value);
}

bool LibRegistry::DwordValueExists(HKEY root, const char* subKey, const char* valueName) {
    return BinaryValueExists(root, subKey, valueName);
}

std::string LibRegistry::ReadSettingString(const char* entry, const char* defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    const std::string fallback = defaultValue ? defaultValue : "";
    // Needs the company name only, not the package.
    if (!SettingsUsable(entry)) return fallback;
    SettingValue value;
    std::string stored;
    if (SettingsStore::Query(Hive::User, SettingsKey(), entry, value) && value.type == ValueType::String)
        stored = value.text;
    // Unlike the other reads, an empty stored string counts as missing when a default is given,
    // and a value of another type is overwritten with the default as a string: a stored "" with
    // default "abc" writes and returns "abc". With an empty default the stored text comes back,
    // possibly "".
    if (stored.empty() && !fallback.empty()) {
        SettingsStore::SetString(Hive::User, SettingsKey(), entry, fallback);
        return fallback;
    }
    return stored;
}

int LibRegistry::ReadSettingInt(const char* entry, int defaultValue) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!SettingsUsable(entry)) return defaultValue;
    SettingValue value;
    if (SettingsStore::Query(Hive::User, SettingsKey(), entry, value))
        return value.type == ValueType::Dword ? static_cast<int>(value.dword) : defaultValue;
    if (!SettingsStore::ValueExists(Hive::User, SettingsKey(), entry))
        SettingsStore::SetDword(Hive::User, SettingsKey(), entry, static_cast<uint32_t>(defaultValue));
    return defaultValue;
}

float LibRegistry::ReadSettingFloat(const char* entry, float defaultValue) {
    return static_cast<float>(ReadSettingDouble(entry, defaultValue));
}

double LibRegistry::ReadSettingDouble(const char* entry, double defaultValue) {
    // Floating-point settings are strings: the default is formatted, passed as the string default
    // and parsed back, so an entry stored as a DWORD is replaced by the formatted default.
    return platform::AtoF(ReadSettingString(entry, platform::FormatFloat(defaultValue).c_str()).c_str());
}

bool LibRegistry::WriteSettingString(const char* entry, const char* value) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    // A null value gives false.
    if (!SettingsUsable(entry) || !value) return false;
    return SettingsStore::SetString(Hive::User, SettingsKey(), entry, value);
}

bool LibRegistry::WriteSettingInt(const char* entry, int value) {
    std::lock_guard<std::recursive_mutex> lock(g_mutex);
    if (!SettingsUsable(entry)) return false;
    // Stored as a DWORD, which ReadSettingFloat and ReadSettingDouble do not read back as a
    // number.
    return SettingsStore::SetDword(Hive::User, SettingsKey(), entry, static_cast<uint32_t>(value));
}

bool LibRegistry::WriteSettingFloat(const char* entry, float value) {
    // Stored as a string, so ReadSettingFloat and ReadSettingDouble can parse it.
    return WriteSettingString(entry, platform::FormatFloat(value).c_str());
}

bool LibRegistry::WriteSettingDouble(const char* entry, double value) {
    return WriteSettingString(entry, platform::FormatFloat(value).c_str());
}
