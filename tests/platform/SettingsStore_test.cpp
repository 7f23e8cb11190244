/*
 * Tests SettingsStore, which keeps registry-style keys holding string, dword and binary values in
 * INI files, one per hive, at paths taken from the environment. The fixture points both hives into
 * a fresh temporary directory before each test, so no test reads or writes the real user's
 * settings. The tests cover the path rules and the file modes. They write values, drop IniFile's
 * in-memory state and read the values back from disk. They also check that malformed stored text
 * is refused, when keys exist, how a read-only hive behaves, and whether writes from two processes
 * at once both survive.
 */
#include "SettingsStore.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "IniFile.h"
#include "TestSupport.h"

using platform::Hive;
using platform::SettingsStore;
using platform::SettingValue;
using platform::ValueType;

namespace {

// Key paths use backslashes between parts, as registry paths do; the last test shows that key and
// value names are matched regardless of case.
const std::string kKey = "Software\\ORVIKdev\\ZandrelPackage";

class SettingsStoreTest : public ::testing::Test {
protected:
    // GoogleTest makes a new fixture for each test, so each test gets its own TempDir; the member
    // is built before SetUp runs, so its path is ready here.
    void SetUp() override {
        ::setenv("XDG_CONFIG_HOME", (m_dir.path() / "config").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", m_dir.file("machine/registry.ini").c_str(), 1);
    }
    testsupport::TempDir m_dir;
};

TEST_F(SettingsStoreTest, HivePathsFollowTheEnvironment) {
    // The user hive lies at XDG_CONFIG_HOME/ORVIKdev/registry.ini; once that variable is unset, it
    // falls back to HOME/.config with the same tail.
    EXPECT_EQ(SettingsStore::HivePath(Hive::User), (m_dir.path() / "config/ORVIKdev/registry.ini").string());
    EXPECT_EQ(SettingsStore::HivePath(Hive::Machine), m_dir.file("machine/registry.ini"));
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(SettingsStore::HivePath(Hive::User), "/home/someone/.config/ORVIKdev/registry.ini");
}

TEST_F(SettingsStoreTest, UserHiveIsPrivate) {
    // Opening with creation allowed makes the file and its folder: the file gets mode 0600 and the
    // ORVIKdev folder 0700, so other users cannot read the settings.
    ASSERT_TRUE(SettingsStore::OpenKey(Hive::User, kKey, true));
    const std::string file = SettingsStore::HivePath(Hive::User);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat((m_dir.path() / "config/ORVIKdev").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_TRUE(SettingsStore::SetString(Hive::User, kKey, "Subject", "AB"));
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);  // saves keep the mode
}

TEST_F(SettingsStoreTest, TypedValuesRoundTrip) {
    struct Case {
        const char* name;
        SettingValue value;
    };
    auto text = [](std::string t) {
        SettingValue v;
        v.type = ValueType::String;
        v.text = std::move(t);
        return v;
    };
    SettingValue dword;
    dword.type = ValueType::Dword;
    // The high bit is set, so a signed read or write of the dword would change the value.
    dword.dword = 0xFFFF8000u;
    SettingValue binary;
    binary.type = ValueType::Binary;
    // The bytes include a zero, a comma and a newline, which must survive the text form; the empty
    // binary value must also round-trip as a present value with no bytes.
    binary.bytes = {0, 1, 0xFE, 0x2C, 0x0A};
    SettingValue emptyBinary;
    emptyBinary.type = ValueType::Binary;
    // The strings exercise leading and trailing blanks, CR LF, a tab, quotes, a backslash, control
    // bytes, a 1000-character value and raw Latin-1 bytes, each of which the encoding has to keep
    // exactly.
    const Case cases[] = {
        {"Plain", text("C:\\data\\stim")},
        {"Blanks", text("  leading and trailing  ")},
        {"Empty", text("")},
        {"Breaks", text("line1\r\nline2\t\"q\" \\ end")},
        {"Control", text(std::string("a\x01\x7F"
                                     "b"))},
        {"Long", text(std::string(1000, 'L'))},
        {"Latin1", text("\xE9t\xE9")},
        {"Number", dword},
        {"Bytes", binary},
        {"NoBytes", emptyBinary},
    };
    for (const Case& c : cases) {
        bool stored = false;
        switch (c.value.type) {
            case ValueType::String:
                stored = SettingsStore::SetString(Hive::User, kKey, c.name, c.value.text);
                break;
            case ValueType::Dword:
                stored = SettingsStore::SetDword(Hive::User, kKey, c.name, c.value.dword);
                break;
            case ValueType::Binary:
                stored = SettingsStore::SetBinary(Hive::User, kKey, c.name, c.value.bytes);
                break;
            default:
                break;
        }
        ASSERT_TRUE(stored) << c.name;
    }
    // Dropping what IniFile holds in memory makes the queries below read the file's text, so this
    // loop tests the stored encoding rather than the values just written.
    platform::IniFile::ClearCache();
    for (const Case& c : cases) {
        SettingValue out;
        ASSERT_TRUE(SettingsStore::Query(Hive::User, kKey, c.name, out)) << c.name;
        EXPECT_EQ(out.type, c.value.type) << c.name;
        EXPECT_EQ(out.text, c.value.text) << c.name;
        EXPECT_EQ(out.dword, c.value.dword) << c.name;
        EXPECT_EQ(out.bytes, c.value.bytes) << c.name;
    }
    SettingValue out;
    EXPECT_FALSE(SettingsStore::Query(Hive::User, kKey, "Missing", out));
    EXPECT_FALSE(SettingsStore::ValueExists(Hive::User, kKey, "Missing"));
    // Both the key path and the value name are given in lower case here and are still found.
    EXPECT_TRUE(SettingsStore::Query(Hive::User, "software\\orvikdev\\zandrelpackage", "plain", out));
}

TEST_F(SettingsStoreTest, DamagedLinesAreUnreadableButExist) {
    // Decode accepts only the forms sz:"..." with valid escapes, dword:0x followed by eight hex
    // digits, and hex: followed by comma-separated two-digit bytes; short digits, bad digits, a
    // trailing comma, an unknown escape or text after the closing quote are refused.
    const char* damaged[] = {"sz:\"unterminated", "sz:noquote", "dword:0x123",   "dword:0xGGGGGGGG", "hex:1", "hex:0g",
                             "hex:01,",           "what",       "sz:\"bad\\q\"", "sz:\"a\"b\""};
    for (const char* line : damaged) {
        SettingValue out;
        EXPECT_FALSE(SettingsStore::Decode(line, out)) << line;
    }
    ASSERT_TRUE(SettingsStore::OpenKey(Hive::User, kKey, true));
    // Writing the raw line through IniFile skips SettingsStore's encoding, so the value exists but
    // cannot be decoded; Query then fails while ValueExists still reports it.
    ASSERT_TRUE(platform::IniFile::WriteString(SettingsStore::HivePath(Hive::User), kKey.c_str(), "Broken", "what"));
    SettingValue out;
    EXPECT_FALSE(SettingsStore::Query(Hive::User, kKey, "Broken", out));
    EXPECT_TRUE(SettingsStore::ValueExists(Hive::User, kKey, "Broken"));
}

TEST_F(SettingsStoreTest, KeysOpenForReadingOnlyWhenTheyExist) {
    // A key that was never created cannot be opened for reading; opening with creation allowed
    // makes it, and after that a read-only open works.
    EXPECT_FALSE(SettingsStore::OpenKey(Hive::Machine, kKey, false));
    EXPECT_FALSE(SettingsStore::KeyExists(Hive::Machine, kKey));
    EXPECT_TRUE(SettingsStore::OpenKey(Hive::Machine, kKey, true));
    EXPECT_TRUE(SettingsStore::KeyExists(Hive::Machine, kKey));
    EXPECT_TRUE(SettingsStore::OpenKey(Hive::Machine, kKey, false));
    // An empty key path, an empty value name and a value name containing '=' are all refused.
    EXPECT_FALSE(SettingsStore::OpenKey(Hive::User, "", true));
    EXPECT_FALSE(SettingsStore::SetString(Hive::User, kKey, "", "x"));
    EXPECT_FALSE(SettingsStore::SetString(Hive::User, kKey, "a=b", "x"));
}

TEST_F(SettingsStoreTest, ReadOnlyMachineHiveIsReadButNotWritten) {
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root may write a read-only hive; the refusal cannot be seen";
    ASSERT_TRUE(SettingsStore::SetString(Hive::Machine, kKey, "Language", "FR"));
    const std::string file = SettingsStore::HivePath(Hive::Machine);
    ::chmod(file.c_str(), 0444);
    ::chmod((m_dir.path() / "machine").c_str(), 0555);
    // With the file at 0444 and its folder at 0555, the hive counts as not writable: a create-open
    // and a set both fail, while an open for reading and a query still work.
    EXPECT_FALSE(SettingsStore::CanWrite(Hive::Machine));
    EXPECT_FALSE(SettingsStore::OpenKey(Hive::Machine, kKey, true));
    EXPECT_TRUE(SettingsStore::OpenKey(Hive::Machine, kKey, false));
    SettingValue out;
    ASSERT_TRUE(SettingsStore::Query(Hive::Machine, kKey, "Language", out));
    EXPECT_EQ(out.text, "FR");
    EXPECT_FALSE(SettingsStore::SetString(Hive::Machine, kKey, "Other", "x"));
}

// Two forked children each write 30 distinct dwords to the same user hive; the parent then expects
// all 60, which fails if one process's save overwrites the other's values.
TEST_F(SettingsStoreTest, TwoProcessesLoseNoUpdate) {
    constexpr int kPerProcess = 30;
    pid_t children[2];
    for (int p = 0; p < 2; ++p) {
        children[p] = ::fork();
        ASSERT_GE(children[p], 0);
        if (children[p] == 0) {
            bool ok = true;
            for (int i = 0; i < kPerProcess; ++i)
                ok = SettingsStore::SetDword(Hive::User, kKey, "v" + std::to_string(p) + "_" + std::to_string(i),
                                             static_cast<uint32_t>(i)) &&
                     ok;
            // _exit ends the child without running the test framework's exit handlers, which
            // belong to the parent.
            _exit(ok ? 0 : 1);
        }
    }
    for (pid_t c : children) {
        int status = 0;
        ::waitpid(c, &status, 0);
        // A raw status of 0 means the child exited normally with code 0, so every one of its sets
        // succeeded.
        EXPECT_EQ(status, 0);
    }
    for (int p = 0; p < 2; ++p)
        for (int i = 0; i < kPerProcess; ++i) {
            SettingValue out;
            ASSERT_TRUE(SettingsStore::Query(Hive::User, kKey, "v" + std::to_string(p) + "_" + std::to_string(i), out));
            EXPECT_EQ(out.dword, static_cast<uint32_t>(i));
        }
}

}  // namespace
