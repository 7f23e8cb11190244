// Which files a page may load: every spelling of an address is judged on the
// path it resolves to, against the two folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "PageFileRule.h"
#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

class PageFiles : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* sub : {"scripts", "stimuli", "stimuli/sub", "outside"})
            fs::create_directories(m_root.path() / sub);
        m_scripts = m_root.file("scripts");
        m_stimuli = m_root.file("stimuli");
        m_outside = m_root.file("outside");
        testsupport::WriteAll(m_scripts + "/intro.htm", "<p>intro</p>");
        testsupport::WriteAll(m_stimuli + "/t.htm", "<p>t</p>");
        testsupport::WriteAll(m_outside + "/secret.txt", "secret");
        fs::create_symlink(m_outside + "/secret.txt", m_stimuli + "/link.htm");
        fs::create_directory_symlink(m_outside, m_stimuli + "/away");
        fs::create_symlink(m_stimuli + "/t.htm", m_scripts + "/inner.htm");
        // The rule is given the folders as the settings name them: one
        // through a link of its own, one with a trailing slash.
        fs::create_directory_symlink(m_stimuli, m_root.file("stimuli-link"));
        m_rule.SetFolders({m_scripts + "/", m_root.file("stimuli-link"), ""});
    }

    testsupport::TempDir m_root;
    std::string m_scripts, m_stimuli, m_outside;
    PageFileRule m_rule;
};

TEST_F(PageFiles, FoldersAreKeptResolved) {
    ASSERT_EQ(m_rule.GetFolders().size(), 2u);
    EXPECT_EQ(m_rule.GetFolders()[0], PageFileRule::Resolve(m_scripts).value() + "/");
    EXPECT_EQ(m_rule.GetFolders()[1], PageFileRule::Resolve(m_stimuli).value() + "/");
    EXPECT_TRUE(PageFileRule().GetFolders().empty());
    EXPECT_FALSE(PageFileRule().Allows("file://" + m_stimuli + "/t.htm"));
}

TEST_F(PageFiles, OnlyFilesUnderTheFoldersOnceResolved) {
    const std::string s = m_stimuli;
    struct Case {
        std::string address;
        bool allowed;
    } cases[] = {
        {"file://" + m_scripts + "/intro.htm", true},
        {"file://" + s + "/t.htm", true},
        {"FILE://" + s + "/t.htm", true},
        {"file://localhost" + s + "/t.htm", true},
        {"file://LocalHost" + s + "/t.htm", true},
        {"file://" + s + "/t.htm?x=1#part", true},
        {"file://" + s + "/sub/not-yet.htm", true},
        {"file://" + s + "/t%2Ehtm", true},
        // A link inside a folder to a file of a folder.
        {"file://" + m_scripts + "/inner.htm", true},
        // Elsewhere, however it is spelt.
        {"file://" + m_outside + "/secret.txt", false},
        {"file://" + s + "/../outside/secret.txt", false},
        {"file://" + s + "/%2e%2e/outside/secret.txt", false},
        {"file://" + s + "/%2E%2E/outside/secret.txt", false},
        {"file://" + s + "/sub/../../outside/secret.txt", false},
        {"file://" + s + "/link.htm", false},
        {"file://" + s + "/away/secret.txt", false},
        {"file://" + s + "/away/../t.htm", false},
        {"file://" + s + "/..%2foutside/secret.txt", false},
        {"file://" + s + "/..\\outside\\secret.txt", false},
        {"file:///etc/hostname", false},
        // The folder itself is no file of it.
        {"file://" + s, false},
        {"file://" + s + "/", false},
        // Dot segments, tabs and line ends: no address of a page has them
        // once the browser has read it, whatever they would lead to.
        {"file://" + s + "/sub/../t.htm", false},
        {"file://" + s + "/./t.htm", false},
        {"file://" + s + "/sub/.", false},
        {"file://" + s + "/nothere/../away/secret.txt", false},
        {"file://" + s + "/sub/%2E%2e/t.htm", false},
        {"file://" + s + "/sub/%2e/../t.htm", false},
        {"file://" + s + "/t.h\ttm", false},
        {"file://" + s + "/t.htm\r\n", false},
        {"file://" + s + "/a\nb/../t.htm", false},
        {"file://" + s + "/t%09.htm", false},
        {"file://" + s + "/t%0A.htm", false},
        // Dots inside a name are no segment.
        {"file://" + s + "/..t.htm", true},
        {"file://" + s + "/sub/...", true},
        // Another machine, or a host read one way here and another there.
        {"file://otherhost" + s + "/t.htm", false},
        {"file://127.0.0.1" + s + "/t.htm", false},
        {"file://localhost:80" + s + "/t.htm", false},
        {"file://a..b" + s + "/t.htm", false},
        {"file://exa mple" + s + "/t.htm", false},
        // Relative, or with one slash: the browser's guess, not a path.
        {"file:t.htm", false},
        {"file:" + s + "/t.htm", false},
        {"file:/" + s + "/t.htm", false},
        // A path that reads two ways.
        {"file://" + s + "/t.htm%00.txt", false},
        {"file://" + s + "/t.htm%00/../../outside/secret.txt", false},
        {std::string("file://") + s + "/t.htm" + std::string(1, '\0') + ".txt", false},
        {"file://" + s + "/t%zz.htm", false},
        {"file://" + s + "/t.htm%4", false},
        // Not a file.
        {"http://localhost" + s + "/t.htm", false},
        {"data:text/html,<p>x</p>", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(m_rule.Allows(c.address), c.allowed) << c.address;
}

// A path the engine builds from the settings is resolved as the browser
// reads it: its ".." applied first, so that a part that does not exist
// cannot hide the link after it.
TEST_F(PageFiles, APathIsJudgedWithItsDotsAppliedBeforeItsLinks) {
    const std::string s = m_stimuli;
    struct Case {
        std::string path;
        bool allowed;
    } cases[] = {
        {s + "/t.htm", true},
        {s + "/sub/../t.htm", true},
        {m_root.file("stimuli-link") + "/t.htm", true},
        {s + "/nothere/../away/secret.txt", false},
        {s + "/sub/nothere/../../away/x.htm", false},
        {s + "/../outside/secret.txt", false},
    };
    for (const Case& c : cases) EXPECT_EQ(m_rule.AllowsPath(c.path), c.allowed) << c.path;
    EXPECT_TRUE(PageFileRule::IsCanonicalPath("/a/b..c/.d/e."));
    for (const char* path : {"/a/./b", "/a/../b", "/a/..", "/a/.", "./a", "/a\tb", "/a\rb", "/a\nb"})
        EXPECT_FALSE(PageFileRule::IsCanonicalPath(path)) << path;
}

TEST_F(PageFiles, TheLocalPathOfAnAddress) {
    EXPECT_EQ(PageFileRule::LocalPath("file:///a%20b/c%C3%A9.htm?q#f").value_or("-"), "/a b/c\xc3\xa9.htm");
    EXPECT_EQ(PageFileRule::LocalPath("file://localhost/x").value_or("-"), "/x");
    EXPECT_FALSE(PageFileRule::LocalPath("file://localhost").has_value());
    // The one decoding of a path, which the web runner's reading of a page's
    // own addresses uses too.
    EXPECT_EQ(PageFileRule::Unescaped("a%2Fb").value_or("-"), "-");
    EXPECT_EQ(PageFileRule::Unescaped("a%00b").value_or("-"), "-");
    EXPECT_EQ(PageFileRule::Unescaped("a%4").value_or("-"), "-");
    EXPECT_EQ(PageFileRule::Unescaped("a%g0").value_or("-"), "-");
    EXPECT_EQ(PageFileRule::Unescaped("%41%2e%2E\\b").value_or("-"), "A..\\b");
    EXPECT_TRUE(PageFileRule::IsFileAddress("File:a.htm"));
    EXPECT_FALSE(PageFileRule::IsFileAddress("fil:a.htm"));
    EXPECT_FALSE(PageFileRule::Resolve("relative/a.htm").has_value());
    EXPECT_EQ(PageFileRule::Resolve(m_stimuli + "/link.htm").value_or("-"),
              PageFileRule::Resolve(m_outside).value() + "/secret.txt");
}

}  // namespace
