/*
 * Exercises LibResourceString, a table of texts looked up by key in named sections of a profile
 * file, together with its accelerator parsing. Init takes a blank-separated list of sections and a
 * file. GetString searches the listed sections in order, or only one named section, and returns
 * the key between at signs when it finds no non-empty text. Default-constructed tables register as
 * the instance that GetInstance returns, and look-ups must stay whole while another call switches
 * the file. ParseAccelerator turns a text such as "Ctrl+VK_RETURN" into ACCEL flags and a key
 * code.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "LibResourceString.h"
#include "TestSupport.h"

namespace {

using testsupport::TempDir;
using testsupport::WriteAll;

// IDS_EMPTY_IN_USUAL is empty in the first section and set in the second, and IDS_ONLY_OTHER sits
// in a section the tests never list, to show the fall-through and where it stops.
const char* kTable =
    "[STRING_USUAL]\r\n"
    "IDS_BOTH=usual\r\n"
    "IDS_EMPTY_IN_USUAL=\r\n"
    "IDS_PERCENT=100 %s %d\r\n"
    "[STRING_SCRIPT]\r\n"
    "IDS_BOTH=script\r\n"
    "IDS_EMPTY_IN_USUAL=from script\r\n"
    "IDS_DONE=done\r\n"
    "[STRING_OTHER]\r\n"
    "IDS_ONLY_OTHER=other\r\n";

class LibResourceStringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Named like a language file, and each test gets a fresh copy in its own folder.
        m_file = m_dir.file("PackageString.FRA");
        WriteAll(m_file, kTable);
    }
    TempDir m_dir;
    std::string m_file;
};

TEST_F(LibResourceStringTest, ListedSectionsAreSearchedInOrder) {
    LibResourceString table;
    ASSERT_TRUE(table.Init("STRING_USUAL STRING_SCRIPT", m_file.c_str()));
    EXPECT_EQ(table.GetString("IDS_BOTH"), "usual");
    // An empty text does not end the search: the next listed section supplies it.
    EXPECT_EQ(table.GetString("IDS_EMPTY_IN_USUAL"), "from script");
    // An empty section argument searches the list just as no argument does.
    EXPECT_EQ(table.GetString("IDS_BOTH", ""), "usual");
    // Texts are returned as they stand, never formatted.
    EXPECT_EQ(table.GetString("IDS_PERCENT"), "100 %s %d");
    // Not in a listed section, or nowhere.
    EXPECT_EQ(table.GetString("IDS_ONLY_OTHER"), "@IDS_ONLY_OTHER@");
    EXPECT_EQ(table.GetString("IDS_NOWHERE"), "@IDS_NOWHERE@");
    // An empty key gives just the two at signs.
    EXPECT_EQ(table.GetString(""), "@@");
}

TEST_F(LibResourceStringTest, NamedSectionIsSearchedAlone) {
    LibResourceString table;
    ASSERT_TRUE(table.Init("STRING_USUAL STRING_SCRIPT", m_file.c_str()));
    // IDS_DONE exists only in STRING_SCRIPT, so searching STRING_USUAL alone misses it.
    EXPECT_EQ(table.GetString("IDS_DONE", "STRING_USUAL"), "@IDS_DONE@");
    EXPECT_EQ(table.GetString("IDS_BOTH", "STRING_SCRIPT"), "script");
    EXPECT_EQ(table.GetString("IDS_ONLY_OTHER", "STRING_OTHER"), "other");
    // A single named section does not fall through on an empty text.
    EXPECT_EQ(table.GetString("IDS_EMPTY_IN_USUAL", "STRING_USUAL"), "@IDS_EMPTY_IN_USUAL@");
}

TEST_F(LibResourceStringTest, InitWithoutSectionsKeepsTheList) {
    std::string english = m_dir.file("PackageString.ENG");
    WriteAll(english, "[STRING_SCRIPT]\r\nIDS_DONE=finished\r\n");
    LibResourceString table;
    // Two blanks between names yield two entries, not an empty one.
    ASSERT_TRUE(table.Init("STRING_USUAL  STRING_SCRIPT", m_file.c_str()));
    EXPECT_EQ(table.GetSections(), (std::vector<std::string>{"STRING_USUAL", "STRING_SCRIPT"}));
    // A null section list keeps the earlier list, so IDS_DONE is found in the English file's
    // STRING_SCRIPT.
    ASSERT_TRUE(table.Init(nullptr, english.c_str()));
    EXPECT_EQ(table.GetString("IDS_DONE"), "finished");
    ASSERT_TRUE(table.Init("", m_file.c_str()));
    EXPECT_EQ(table.GetSections(), (std::vector<std::string>{"STRING_USUAL", "STRING_SCRIPT"}));
}

TEST_F(LibResourceStringTest, MissingFileGivesKeysBetweenAtSigns) {
    LibResourceString table;
    ASSERT_TRUE(table.Init("STRING_USUAL", m_file.c_str()));
    // A failed Init on a missing file also stops use of the earlier file, so IDS_BOTH is no longer
    // found; a null file name fails too.
    EXPECT_FALSE(table.Init(nullptr, m_dir.file("PackageString.XYZ").c_str()));
    EXPECT_EQ(table.GetString("IDS_BOTH"), "@IDS_BOTH@");
    EXPECT_FALSE(table.Init("STRING_USUAL", nullptr));
}

TEST_F(LibResourceStringTest, LastDefaultConstructedTableIsTheInstance) {
    LibResourceString first;
    EXPECT_EQ(LibResourceString::GetInstance(), &first);
    {
        LibResourceString second;
        EXPECT_EQ(LibResourceString::GetInstance(), &second);
        // A table built from a file and a mode does not replace the instance.
        LibResourceString other(m_file.c_str(), LibProfile::MODE_READ);
        EXPECT_FALSE(other.IsInvalid());
        EXPECT_EQ(LibResourceString::GetInstance(), &second);
        EXPECT_EQ(other.GetString("IDS_DONE", "STRING_SCRIPT"), "done");
    }
    // Once the instance is gone a new empty one is made: every look-up then
    // shows its key.
    LibResourceString* made = LibResourceString::GetInstance();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetString("IDS_DONE"), "@IDS_DONE@");
    EXPECT_EQ(LibResourceString::GetInstance(), made);
    // A table registered after it and gone again hands back the same one: a
    // new one each time would lose the one before.
    {
        LibResourceString later;
        EXPECT_EQ(LibResourceString::GetInstance(), &later);
    }
    EXPECT_EQ(LibResourceString::GetInstance(), made);
}

TEST_F(LibResourceStringTest, SetStringWritesIntoTheFile) {
    std::string file = m_dir.file("PackageString.NEW");
    LibResourceString table(file.c_str(), LibProfile::MODE_CREATE);
    // SetString writes the text into the named section, and a null text removes the key, so its
    // look-up shows the key again.
    ASSERT_TRUE(table.SetString("Bonjour", "IDS_HELLO", "STRING_USUAL"));
    EXPECT_EQ(table.GetString("IDS_HELLO", "STRING_USUAL"), "Bonjour");
    ASSERT_TRUE(table.SetString(nullptr, "IDS_HELLO", "STRING_USUAL"));
    EXPECT_EQ(table.GetString("IDS_HELLO", "STRING_USUAL"), "@IDS_HELLO@");
}

TEST_F(LibResourceStringTest, LookUpsFromThreadsWhileTheLanguageChanges) {
    std::string english = m_dir.file("PackageString.ENG");
    WriteAll(english, "[STRING_USUAL]\r\nIDS_BOTH=both\r\n");
    LibResourceString table;
    ASSERT_TRUE(table.Init("STRING_USUAL STRING_SCRIPT", m_file.c_str()));
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // Each reader accepts only the two complete texts; a placeholder or any other text counts
        // as wrong.
        readers.emplace_back([&] {
            while (!stop.load()) {
                std::string text = table.GetString("IDS_BOTH");
                if (text != "usual" && text != "both") ++wrong;
            }
        });
    }
    // Even values of i load the English file and odd ones the French file, giving 200 switches
    // while the readers run.
    for (int i = 0; i < 200; ++i) ASSERT_TRUE(table.Init(nullptr, (i % 2 ? m_file : english).c_str()));
    stop = true;
    for (std::thread& reader : readers) reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(LibResourceStringAccelerator, ParsesPrefixesAndKeyNames) {
    struct Case {
        const char* text;
        bool ok;
        int flags;
        int key;
    };
    // 'a' stays 97 rather than becoming an upper-case code, an unknown VK_ name falls back to its
    // first character 'V', and "@IDS_MISSING@" parses as '@', 64; in "Ctrl+Shift+A" the character
    // right after the first prefix, 'S', becomes the key.
    const Case cases[] = {
        {"Alt+VK_F4", true, 0x11, 115},    {"Ctrl+VK_RETURN", true, 0x09, 13}, {"Shift+VK_TAB", true, 0x05, 9},
        {"Ctrl+Shift+A", true, 0x09, 'S'},  // only the first prefix is taken
        {"VK_RETURN", true, 0x01, 13},     {"VK_NUMPAD9", true, 0x01, 105},    {"VK_SUBSTRACT", true, 0x01, 109},
        {"VK_F15", true, 0x01, 126},       {"VK_SCROLL", true, 0x01, 145},     {"a", true, 0x01, 97},
        {"VK_NOSUCHKEY", true, 0x01, 'V'}, {"\xE9t\xE9", true, 0x01, 0xFFE9},  // a byte above 127 widens as signed
        {"@IDS_MISSING@", true, 0x01, 64},
    };
    for (const Case& c : cases) {
        ACCEL accel;
        // cmd is preset so the check below shows that parsing leaves it alone.
        accel.cmd = 4242;
        EXPECT_EQ(LibResourceString::ParseAccelerator(c.text, &accel), c.ok) << c.text;
        EXPECT_EQ(accel.fVirt, c.flags) << c.text;
        EXPECT_EQ(accel.key, c.key) << c.text;
        EXPECT_EQ(accel.cmd, 4242) << c.text;
    }
    ACCEL untouched;
    untouched.key = 5;
    // An empty text returns false without writing the key.
    EXPECT_FALSE(LibResourceString::ParseAccelerator("", &untouched));
    EXPECT_EQ(untouched.key, 5);
    EXPECT_EQ(LibResourceString::GetVirtualKeyCode(""), 0);
}

TEST(LibResourceStringAccelerator, MissingKeyParsesTheAtSign) {
    // The table was never initialised, so the key is missing and GetAccelerator parses its
    // placeholder "@IDS_NO_ACCEL@", giving '@' as the key and the same flags as a plain key such
    // as "VK_RETURN".
    LibResourceString table;
    ACCEL accel;
    EXPECT_TRUE(table.GetAccelerator("IDS_NO_ACCEL", "STRING_USUAL", &accel));
    EXPECT_EQ(accel.fVirt, 0x01);
    EXPECT_EQ(accel.key, 64);
}

}  // namespace
