/*
 * Exercises LibRegistry, a per-process settings object over SettingsStore's user and machine
 * hives, which here live as files in a temporary folder. The fixture points both hives into that
 * folder through environment variables before it builds the object, and at the end it deletes
 * whichever object GetInstance reports. Tests call LibRegistry's read and write methods, then
 * check the stored entries directly through SettingsStore or through the raw file bytes. They show
 * that reading a missing value stores its default, that stored values of the right type win, and
 * that reads never rewrite. Other tests cover empty names, replacement of the instance, read-only
 * hives and concurrent callers.
 */
#include "LibRegistry.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "IniFile.h"
#include "SettingsStore.h"
#include "TestSupport.h"

using platform::Hive;
using platform::SettingsStore;
using platform::SettingValue;
using platform::ValueType;
using testsupport::ReadAll;

namespace {

// The package key as the store sees it, built from the company and package names that SetUp passes
// to the constructor.
const std::string kKey = "Software\\ORVIKdev\\ZandrelPackage";

class LibRegistryTest : public ::testing::Test {
protected:
    // Both variables are set before the LibRegistry is made, so every hive path it uses is meant
    // to fall inside m_dir.
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", (m_dir.path() / "config").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", m_dir.file("machine/registry.ini").c_str(), 1);
        // The newest LibRegistry becomes the instance, which TearDown later deletes.
        m_registry = new LibRegistry("ZandrelPackage", "ORVIKdev");
    }
    // Deleting through GetInstance frees whichever object is current at the end, including one
    // that a test made to replace m_registry.
    void TearDown() override { delete LibRegistry::GetInstance(); }

    std::string UserFile() const { return SettingsStore::HivePath(Hive::User); }
    std::string MachineFile() const { return SettingsStore::HivePath(Hive::Machine); }
    // Queries the store directly, bypassing LibRegistry; a missing value leaves v
    // default-constructed.
    SettingValue Stored(Hive hive, const std::string& name, const std::string& key = kKey) {
        SettingValue v;
        SettingsStore::Query(hive, key, name, v);
        return v;
    }

    testsupport::TempDir m_dir;
    LibRegistry* m_registry = nullptr;
};

TEST_F(LibRegistryTest, ReadingAMissingValueWritesItsDefault) {
    // GetKeyPath leaves out the "Software\\" prefix that the stored key carries.
    EXPECT_EQ(LibRegistry::GetKeyPath(), "ORVIKdev\\ZandrelPackage");
    // A missing value is stored with its default as soon as it is read, as a string or as a dword
    // depending on the read method.
    EXPECT_EQ(m_registry->ReadUserString("DirStimuli", ""), "");
    SettingValue v = Stored(Hive::User, "DirStimuli");
    EXPECT_EQ(v.type, ValueType::String);
    EXPECT_EQ(v.text, "");
    EXPECT_EQ(m_registry->ReadUserInt("Verbose", 3), 3);
    v = Stored(Hive::User, "Verbose");
    EXPECT_EQ(v.type, ValueType::Dword);
    EXPECT_EQ(v.dword, 3u);
    EXPECT_EQ(m_registry->ReadMachineString("Language", "FRENCH"), "FRENCH");
    EXPECT_EQ(Stored(Hive::Machine, "Language").text, "FRENCH");
    // Stored now: another default no longer counts.
    EXPECT_EQ(m_registry->ReadMachineString("Language", "ENGLISH"), "FRENCH");
}

TEST_F(LibRegistryTest, StoredValuesWinAndNothingIsRewritten) {
    // A stored 0 and a stored empty string both win over the defaults, and comparing the file
    // bytes before and after proves that the reads wrote nothing.
    ASSERT_TRUE(m_registry->WriteUserInt("Flag", 0));
    ASSERT_TRUE(m_registry->WriteUserString("Empty", ""));
    const std::string before = ReadAll(UserFile());
    EXPECT_EQ(m_registry->ReadUserInt("Flag", 1), 0);
    EXPECT_EQ(m_registry->ReadUserString("Empty", "dflt"), "");
    EXPECT_EQ(ReadAll(UserFile()), before);
    EXPECT_EQ(Stored(Hive::User, "Empty").type, ValueType::String);
}

TEST_F(LibRegistryTest, TextsOfAnyLengthReadBackWhole) {
    // Lengths on both sides of 255 check that neither the registry read nor the direct key read
    // cuts a text at that size.
    for (size_t length : {254u, 255u, 256u, 1000u}) {
        const std::string text(length, 'x');
        const std::string name = "Len" + std::to_string(length);
        ASSERT_TRUE(m_registry->WriteUserString(name.c_str(), text.c_str()));
        EXPECT_EQ(m_registry->ReadUserString(name.c_str(), "default"), text) << length;
        EXPECT_EQ(m_registry->ReadKeyString(HKEY_CURRENT_USER, kKey.c_str(), name.c_str()), text) << length;
    }
    // Leading, inner and trailing blanks are all kept.
    ASSERT_TRUE(m_registry->WriteUserString("Spaced", "  a b  "));
    EXPECT_EQ(m_registry->ReadUserString("Spaced", ""), "  a b  ");
}

TEST_F(LibRegistryTest, AValueOfTheWrongTypeIsUnreadableAndLeftAlone) {
    ASSERT_TRUE(m_registry->WriteUserString("Number", "12"));
    ASSERT_TRUE(m_registry->WriteUserInt("Text", 5));
    // Written through IniFile, this entry lacks the typed form that the store writes, so it reads
    // as neither a string nor an int.
    ASSERT_TRUE(platform::IniFile::WriteString(UserFile(), kKey.c_str(), "Damaged", "not a typed value"));
    // Unlike a missing value, a value of the wrong type yields the default without being replaced,
    // so the file must stay the same byte for byte.
    const std::string before = ReadAll(UserFile());
    EXPECT_EQ(m_registry->ReadUserInt("Number", 77), 77);
    EXPECT_EQ(m_registry->ReadUserString("Text", "dflt"), "dflt");
    EXPECT_EQ(m_registry->ReadUserString("Damaged", "dflt"), "dflt");
    EXPECT_EQ(m_registry->ReadUserInt("Damaged", 4), 4);
    // The direct key reads give 0 and an empty string rather than the stored data of the other
    // type.
    EXPECT_EQ(m_registry->ReadKeyDword(HKEY_CURRENT_USER, kKey.c_str(), "Number"), 0u);
    EXPECT_EQ(m_registry->ReadKeyString(HKEY_CURRENT_USER, kKey.c_str(), "Text"), "");
    EXPECT_EQ(ReadAll(UserFile()), before);
}

TEST_F(LibRegistryTest, EmptyNamesGiveDefaultsAndWriteNothing) {
    // With m_registry gone, GetInstance makes an object with empty names; it returns defaults,
    // fails every write, and its key calls return nonzero, the opposite of the 0 that means
    // success in KeysOfBothHives.
    delete m_registry;
    LibRegistry* unnamed = LibRegistry::GetInstance();  // made with empty names
    EXPECT_EQ(unnamed->ReadUserString("DirStimuli", "d"), "d");
    EXPECT_EQ(unnamed->ReadUserInt("X", 9), 9);
    EXPECT_EQ(unnamed->ReadMachineString("Y", "m"), "m");
    EXPECT_FALSE(unnamed->WriteUserString("Z", "v"));
    EXPECT_NE(unnamed->OpenUserKey(), 0);
    EXPECT_NE(unnamed->TestMachineKey(), 0);
    EXPECT_FALSE(unnamed->WriteSettingInt("S", 1));
    // The new named object becomes the instance, and TearDown deletes it.
    new LibRegistry("ZandrelPackage", "ORVIKdev");
    // An empty or null value name gives the default even with a valid key, and writing one fails.
    EXPECT_EQ(LibRegistry::GetInstance()->ReadUserString("", "e"), "e");
    EXPECT_EQ(LibRegistry::GetInstance()->ReadUserString(nullptr, "n"), "n");
    EXPECT_FALSE(LibRegistry::GetInstance()->WriteUserInt("", 1));
    // None of the calls in this test may have created either hive file.
    EXPECT_NE(::access(UserFile().c_str(), F_OK), 0);
    EXPECT_NE(::access(MachineFile().c_str(), F_OK), 0);
}

TEST_F(LibRegistryTest, ASecondObjectReplacesTheFirst) {
    // Constructing a second object makes it the instance and rebuilds the package key from its
    // names, with the package last.
    LibRegistry* second = new LibRegistry("Other", "Company");
    EXPECT_EQ(LibRegistry::GetInstance(), second);
    EXPECT_EQ(LibRegistry::GetPackageKey(), "Software\\Company\\Other");
    // SetKeyNames restores the original names without a new object, so later calls use kKey again.
    LibRegistry::SetKeyNames("ZandrelPackage", "ORVIKdev");
    EXPECT_EQ(LibRegistry::GetPackageKey(), kKey);
}

TEST_F(LibRegistryTest, KeysOfBothHives) {
    // TestUserKey returns 0 on success, and afterwards the store reports the key, although nothing
    // in this test wrote to it before.
    EXPECT_EQ(m_registry->TestUserKey(), 0);
    EXPECT_TRUE(SettingsStore::KeyExists(Hive::User, kKey));
    EXPECT_EQ(m_registry->OpenMachineKey(), 0);
    EXPECT_EQ(m_registry->CloseMachineKey(), 0);
    EXPECT_TRUE(m_registry->WriteMachineInt("Machine", -5));
    EXPECT_EQ(m_registry->ReadMachineInt("Machine", 0), -5);
    EXPECT_TRUE(m_registry->WriteMachineString("MS", "v"));
    EXPECT_EQ(m_registry->ReadMachineString("MS", ""), "v");
}

TEST_F(LibRegistryTest, OtherKeysAreReadNeverCreated) {
    // The key of another program, which the reads below must leave absent.
    const std::string placement = "Software\\ORVIKdev\\SZandrelExperiment\\Settings";
    EXPECT_FALSE(m_registry->BinaryValueExists(HKEY_CURRENT_USER, placement.c_str(), "WindowPlacement"));
    EXPECT_FALSE(m_registry->DwordValueExists(HKEY_CURRENT_USER, placement.c_str(), "WindowPlacement"));
    EXPECT_EQ(m_registry->ReadKeyString(HKEY_CURRENT_USER, placement.c_str(), "X"), "");
    EXPECT_EQ(m_registry->ReadKeyDword(HKEY_CURRENT_USER, placement.c_str(), "X"), 0u);
    EXPECT_FALSE(SettingsStore::KeyExists(Hive::User, placement));
    ASSERT_TRUE(SettingsStore::SetBinary(Hive::User, placement, "WindowPlacement", {1, 2, 3}));
    ASSERT_TRUE(SettingsStore::SetDword(Hive::User, placement, "Count", 12));
    // DwordValueExists is expected to be true for a binary value as well, so both checks answer
    // for the name whatever its type.
    EXPECT_TRUE(m_registry->BinaryValueExists(HKEY_CURRENT_USER, placement.c_str(), "WindowPlacement"));
    EXPECT_TRUE(m_registry->DwordValueExists(HKEY_CURRENT_USER, placement.c_str(), "WindowPlacement"));
    EXPECT_EQ(m_registry->ReadKeyDword(HKEY_CURRENT_USER, placement.c_str(), "Count"), 12u);
}

TEST_F(LibRegistryTest, ReadOnlyMachineHive) {
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root may write a read-only hive; the refusal cannot be seen";
    // Without the key: the default, and nothing made.
    ::mkdir(m_dir.file("machine").c_str(), 0555);
    // With the machine folder not writable the hive file cannot be made, so the read gives its
    // default and TestMachineKey fails instead of creating the key.
    EXPECT_EQ(m_registry->ReadMachineString("Language", "dflt"), "dflt");
    EXPECT_NE(m_registry->TestMachineKey(), 0);
    ::chmod(m_dir.file("machine").c_str(), 0755);
    // With the key and one value, read-only.
    ASSERT_TRUE(m_registry->WriteMachineString("Language", "GERMAN"));
    ::chmod(MachineFile().c_str(), 0444);
    ::chmod(m_dir.file("machine").c_str(), 0555);
    // The hive file and its folder are now both read-only: the existing value still reads, missing
    // ones give defaults without error, writes fail, and the file stays the same.
    const std::string before = ReadAll(MachineFile());
    EXPECT_EQ(m_registry->TestMachineKey(), 0);
    EXPECT_EQ(m_registry->ReadMachineString("Language", "dflt"), "GERMAN");
    EXPECT_EQ(m_registry->ReadMachineString("Missing", "dflt"), "dflt");
    EXPECT_EQ(m_registry->ReadMachineInt("MissingInt", 8), 8);
    EXPECT_FALSE(m_registry->WriteMachineString("Language", "x"));
    EXPECT_EQ(ReadAll(MachineFile()), before);
    ::chmod(m_dir.file("machine").c_str(), 0755);
}

TEST_F(LibRegistryTest, ProgramSettingsSection) {
    // The application name moves the Setting methods to a Settings key under the company, as key
    // below shows; it is reset to null at the end so that later tests keep the default.
    LibRegistry::SetApplicationName("QuilGenScript");
    const std::string key = "Software\\ORVIKdev\\QuilGenScript\\Settings";
    // As with the user reads, reading a missing setting stores its default.
    EXPECT_EQ(m_registry->ReadSettingInt("Zoom", 4), 4);
    EXPECT_EQ(Stored(Hive::User, "Zoom", key).dword, 4u);
    // -32768 goes through the stored dword and comes back as the same negative int.
    EXPECT_TRUE(m_registry->WriteSettingInt("Marker", -32768));
    EXPECT_EQ(m_registry->ReadSettingInt("Marker", 1), -32768);
    EXPECT_EQ(m_registry->ReadSettingString("Name", "abc"), "abc");
    EXPECT_EQ(Stored(Hive::User, "Name", key).text, "abc");
    // For ReadSettingString a stored empty string counts as unset, unlike ReadUserString in
    // StoredValuesWinAndNothingIsRewritten.
    EXPECT_TRUE(m_registry->WriteSettingString("Name", ""));
    EXPECT_EQ(m_registry->ReadSettingString("Name", "again"), "again");  // empty counts as unset
    EXPECT_EQ(m_registry->ReadSettingString("Blank", ""), "");
    EXPECT_DOUBLE_EQ(m_registry->ReadSettingDouble("Ratio", 0.25), 0.25);
    // Doubles and floats are stored as text with six decimals, and a value written as a double
    // reads back as a float.
    EXPECT_EQ(Stored(Hive::User, "Ratio", key).text, "0.250000");
    EXPECT_TRUE(m_registry->WriteSettingDouble("Ratio", 2.5));
    EXPECT_FLOAT_EQ(m_registry->ReadSettingFloat("Ratio", 0.f), 2.5f);
    EXPECT_TRUE(m_registry->WriteSettingFloat("F", 1.5f));
    EXPECT_EQ(Stored(Hive::User, "F", key).text, "1.500000");
    LibRegistry::SetApplicationName(nullptr);
}

TEST_F(LibRegistryTest, CallsFromSeveralThreadsAreSafe) {
    // Four threads each read 25 missing ints, which stores each default, and each writes 25
    // strings, for 200 entries in all.
    constexpr int kThreads = 4, kEach = 25;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
                if (LibRegistry::GetInstance()->ReadUserInt(name.c_str(), i) != i) ++failures;
                if (!LibRegistry::GetInstance()->WriteUserString((name + "s").c_str(), name.c_str())) ++failures;
            }
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
    // The checks below run after IniFile::ClearCache, so they do not depend on anything IniFile
    // held from the threads' writes.
    platform::IniFile::ClearCache();
    for (int t = 0; t < kThreads; ++t)
        for (int i = 0; i < kEach; ++i) {
            std::string name = "T" + std::to_string(t) + "_" + std::to_string(i);
            EXPECT_EQ(Stored(Hive::User, name).dword, static_cast<uint32_t>(i));
            EXPECT_EQ(Stored(Hive::User, name + "s").text, name);
        }
}

}  // namespace
