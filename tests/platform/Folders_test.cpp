/*
 * Checks the folder helpers: the per-user temp folder under TMPDIR and the conditions under which
 * it is refused, the program's folder with its test override, sorted listings of files and
 * subfolders with wildcard filters, and creating a folder with its parents. The tests that change
 * TMPDIR use ScopedEnv so the variable is put back when the test ends. Each test works inside its
 * own TempDir.
 */
#include "Folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// Sets one environment variable for its lifetime. On destruction it puts back the earlier value,
// or removes the variable when none was set before. Only the name pointer is kept, so the name
// must outlive the object; the tests pass string literals.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        // The comma expression saves both the old value and the fact that there was one, so an
        // earlier empty value is put back rather than removed.
        if (const char* old = std::getenv(name)) m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

TEST(Folders, TempFolderIsPrivateAndOurs) {
    TempDir dir;
    ScopedEnv env("TMPDIR", dir.path().string());
    // Expected folder: TMPDIR, then a fixed prefix joined to the real user id, with a trailing
    // slash. The stat below requires mode bits of exactly 0700.
    const std::string expected = dir.path().string() + "/zandrel-" + std::to_string(::getuid()) + "/";
    EXPECT_EQ(platform::TempFolder(), expected);
    struct stat st {};
    ASSERT_EQ(::stat(expected.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // A second call finds the folder already made and accepts it, returning the same path.
    EXPECT_EQ(platform::TempFolder(), expected);  // existing one accepted
}

TEST(Folders, TempFolderRefusedWhenOthersCanEnterOrItIsALink) {
    TempDir dir;
    ScopedEnv env("TMPDIR", dir.path().string());
    const std::string folder = dir.path().string() + "/zandrel-" + std::to_string(::getuid());
    // mkdir's mode is reduced by the umask, so chmod afterwards really opens the folder to others.
    // TempFolder must then answer an empty string.
    ASSERT_EQ(::mkdir(folder.c_str(), 0777), 0);
    ::chmod(folder.c_str(), 0777);
    EXPECT_EQ(platform::TempFolder(), "");
    ::rmdir(folder.c_str());
    const std::string elsewhere = dir.file("elsewhere");
    ASSERT_EQ(::mkdir(elsewhere.c_str(), 0700), 0);
    // Even a link to a 0700 folder owned by the user is refused in place of the folder itself.
    ASSERT_EQ(::symlink(elsewhere.c_str(), folder.c_str()), 0);
    EXPECT_EQ(platform::TempFolder(), "");
}

TEST(Folders, ProgramFolderAndOverride) {
    const std::string real = platform::ProgramFolder();
    ASSERT_FALSE(real.empty());
    // ProgramFolder ends in a slash, and joining ProgramName to it must name an executable file.
    EXPECT_EQ(real.back(), '/');
    EXPECT_EQ(::access((real + platform::ProgramName()).c_str(), X_OK), 0);
    platform::SetProgramFolderForTests("/some/where");
    // The override gets a slash added. Setting it to an empty string brings the real folder back.
    EXPECT_EQ(platform::ProgramFolder(), "/some/where/");
    platform::SetProgramFolderForTests("");
    EXPECT_EQ(platform::ProgramFolder(), real);
}

TEST(Folders, ListingsAreSortedCaseSensitiveAndKeepDots) {
    TempDir dir;
    for (const char* f : {"b.bmp", "B.bmp", "a.BMP", "a.bmp", "noext", ".hidden"}) WriteAll(dir.file(f), "x");
    for (const char* d : {"sub", "Sub", ".hid"}) ::mkdir(dir.file(d).c_str(), 0700);
    const std::string folder = dir.path().string();
    // Sorting is by byte value, so upper-case names come first ("B.bmp" before "a.BMP"). Names
    // starting with a dot and subfolders are left out of file listings. "noext" is listed.
    EXPECT_EQ(platform::ListFiles(folder), (std::vector<std::string>{"B.bmp", "a.BMP", "a.bmp", "b.bmp", "noext"}));
    // Patterns are case-sensitive ("*.bmp" skips "a.BMP"). "*.*" matches every file, even one with
    // no dot, and "?" stands for exactly one character.
    EXPECT_EQ(platform::ListFilesMatching(folder, "*.bmp"), (std::vector<std::string>{"B.bmp", "a.bmp", "b.bmp"}));
    EXPECT_EQ(platform::ListFilesMatching(folder, "*.*"), platform::ListFiles(folder));
    EXPECT_EQ(platform::ListFilesMatching(folder, "?.BMP"), (std::vector<std::string>{"a.BMP"}));
    // By default subfolder listings include "." and "..". Passing false drops those two but keeps
    // other names starting with a dot, such as ".hid".
    EXPECT_EQ(platform::ListSubFolders(folder), (std::vector<std::string>{".", "..", ".hid", "Sub", "sub"}));
    EXPECT_EQ(platform::ListSubFolders(folder, false), (std::vector<std::string>{".hid", "Sub", "sub"}));
    EXPECT_TRUE(platform::ListFiles(dir.file("missing")).empty());
}

TEST(Folders, MakeFoldersCreatesParents) {
    TempDir dir;
    const std::string deep = dir.file("a/b/c");
    // Creates a, b and c in one call. A second call on the existing path also succeeds, using the
    // default mode argument.
    EXPECT_TRUE(platform::MakeFolders(deep, 0700));
    struct stat st {};
    ASSERT_EQ(::stat(deep.c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_TRUE(platform::MakeFolders(deep));
    WriteAll(dir.file("file"), "x");
    // Fails when part of the path is a regular file.
    EXPECT_FALSE(platform::MakeFolders(dir.file("file/sub")));
}

}  // namespace
