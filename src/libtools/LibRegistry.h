#pragma once
// The suite's shared settings: values under the package key
// "Software\<company>\<package>" of the user and the machine hive (see
// platform::SettingsStore). A value that cannot be read (missing, or stored with
// another type) is answered with the caller's default; a missing one is also
// written with it, so the store fills itself with the defaults.
// One process-wide instance; every call is safe from any thread.
#include <string>

#include "SettingsStore.h"

using HKEY = platform::Hive;
constexpr HKEY HKEY_CURRENT_USER = platform::Hive::User;
constexpr HKEY HKEY_LOCAL_MACHINE = platform::Hive::Machine;

class LibRegistry {
public:
    LibRegistry();
    // Becomes the instance, deleting a previous one (objects live on the heap).
    LibRegistry(const char* package, const char* company);
    virtual ~LibRegistry();
    LibRegistry(const LibRegistry&) = delete;
    LibRegistry& operator=(const LibRegistry&) = delete;

    // The live instance; one with empty names is made when there is none.
    static LibRegistry* GetInstance();
    static void SetKeyNames(const char* package, const char* company);
    // "<company>\<package>".
    static std::string GetKeyPath();
    // "Software\<company>\<package>".
    static std::string GetPackageKey();

    // 0 on success, a non-zero error code otherwise.
    int OpenUserKey();
    int CloseUserKey();
    int OpenMachineKey();
    int CloseMachineKey();
    int TestUserKey();
    int TestMachineKey();

    std::string ReadUserString(const char* valueName, const char* defaultValue);
    std::string ReadMachineString(const char* valueName, const char* defaultValue);
    int ReadUserInt(const char* valueName, int defaultValue);
    int ReadMachineInt(const char* valueName, int defaultValue);
    bool WriteUserString(const char* valueName, const char* value);
    bool WriteMachineString(const char* valueName, const char* value);
    bool WriteUserInt(const char* valueName, int value);
    bool WriteMachineInt(const char* valueName, int value);

    // Any key, read only: "" / 0 / false when it cannot be read.
    std::string ReadKeyString(HKEY root, const char* subKey, const char* valueName);
    unsigned ReadKeyDword(HKEY root, const char* subKey, const char* valueName);
    bool BinaryValueExists(HKEY root, const char* subKey, const char* valueName);
    bool DwordValueExists(HKEY root, const char* subKey, const char* valueName);

    // The program's own "Settings" section, under
    // "Software\<company>\<program name>\Settings" of the user hive.
    std::string ReadSettingString(const char* entry, const char* defaultValue);
    int ReadSettingInt(const char* entry, int defaultValue);
    float ReadSettingFloat(const char* entry, float defaultValue);
    double ReadSettingDouble(const char* entry, double defaultValue);
    bool WriteSettingString(const char* entry, const char* value);
    bool WriteSettingInt(const char* entry, int value);
    bool WriteSettingFloat(const char* entry, float value);
    bool WriteSettingDouble(const char* entry, double value);
    // The program name used for the "Settings" key (default: the running
    // program's file name).
    static void SetApplicationName(const char* name);
};
