/*
 * Tests LibPath, which splits a path into server, drive, directory, file title and extension and
 * joins them back, accepting both backslash and slash. Getters must give the original string back
 * exactly, and setters rebuild it with the separator the path already uses. The file-system calls
 * work on a real folder from TempDir: Access, CanOpenForRead, CreateNewFile, MakeUniqueFileTitle
 * and the file and folder scans.
 */
#include "LibPath.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "TestSupport.h"

using testsupport::TempDir;
using testsupport::WriteAll;

namespace {

// directory keeps its leading and trailing separators and extension its dot, while directoryText
// is the drive or server followed by the directory.
struct SplitCase {
    const char* path;
    const char* server;
    const char* drive;
    const char* directory;
    const char* title;
    const char* extension;
    bool unc;
    const char* directoryText;  // GetDirectory
};

TEST(LibPath, SplitsAndComposesBackExactly) {
    // Only a backslash path with both server and share counts as UNC: a bare \\srv splits into a
    // two-backslash directory and the title srv, and //host/share/ is a plain directory. A
    // leading-dot name such as .hidden is all extension.
    const SplitCase cases[] = {
        {"C:\\data\\stim\\pic.bmp", "", "C:", "\\data\\stim\\", "pic", ".bmp", false, "C:\\data\\stim\\"},
        {"\\\\srv\\share\\f.txt", "\\\\srv", "", "\\share\\", "f", ".txt", true, "\\\\srv\\share\\"},
        {"C:\\a\\\\b.txt", "", "C:", "\\a\\\\", "b", ".txt", false, "C:\\a\\\\"},
        {"\\\\srv", "", "", "\\\\", "srv", "", false, "\\\\"},
        {"/home/lab/data/run.1.rsp", "", "", "/home/lab/data/", "run.1", ".rsp", false, "/home/lab/data/"},
        {"//host/share/x", "", "", "//host/share/", "x", "", false, "//host/share/"},
        {"rel/dir\\mixed.txt", "", "", "rel/dir\\", "mixed", ".txt", false, "rel/dir\\"},
        {"name", "", "", "", "name", "", false, ""},
        {".hidden", "", "", "", "", ".hidden", false, ""},
        {"/folder/", "", "", "/folder/", "", "", false, "/folder/"},
        {"", "", "", "", "", "", false, ""},
    };
    for (const SplitCase& c : cases) {
        LibPath p(c.path);
        EXPECT_EQ(p.GetServer(), c.server) << c.path;
        EXPECT_EQ(p.GetDrive(), c.drive) << c.path;
        EXPECT_EQ(p.GetDirectoryPart(), c.directory) << c.path;
        EXPECT_EQ(p.GetFileTitle(), c.title) << c.path;
        EXPECT_EQ(p.GetExtension(true), c.extension) << c.path;
        EXPECT_EQ(p.IsUnc(), c.unc) << c.path;
        // GetFullPath equal to the input shows the split loses nothing, not even a doubled
        // separator.
        EXPECT_EQ(p.GetFullPath(), c.path) << c.path;
        EXPECT_EQ(p.GetDirectory(), c.directoryText) << c.path;
    }
    LibPath pic("C:\\data\\stim\\pic.bmp");
    EXPECT_EQ(pic.GetFileName(), "pic.bmp");
    EXPECT_EQ(pic.GetExtension(false), "bmp");
}

TEST(LibPath, PartsAreReplacedWithTheSeparatorInUse) {
    struct Case {
        const char* start;
        void (*change)(LibPath&);
        const char* full;
    };
    // SetExtension takes the extension with or without its dot, and SetFileName drops any
    // directory in the name given. AppendSubDirectory on a bare file name makes /sub/. SetDrive
    // adds the colon when it is missing and replaces a UNC server.
    const Case cases[] = {
        {"C:\\x\\f.txt", [](LibPath& p) { p.SetExtension("txt"); }, "C:\\x\\f.txt"},
        {"C:\\x\\f.dat", [](LibPath& p) { p.SetExtension(".txt"); }, "C:\\x\\f.txt"},
        {"",
         [](LibPath& p) {
             p.SetDirectory("C:\\out");
             p.SetFileName("x\\y\\name.rsp");
         },
         "C:\\out\\name.rsp"},
        {"",
         [](LibPath& p) {
             p.SetDirectory("/srv/out");
             p.SetFileName("a/b/name.rsp");
         },
         "/srv/out/name.rsp"},
        {"keep.me", [](LibPath& p) { p.SetDirectory("/d"); }, "/d/keep.me"},
        {"\\a\\f", [](LibPath& p) { p.AppendSubDirectory("sub"); }, "\\a\\sub\\f"},
        {"/a/f", [](LibPath& p) { p.AppendSubDirectory("/sub"); }, "/a/sub/f"},
        {"f", [](LibPath& p) { p.AppendSubDirectory("sub"); }, "/sub/f"},
        {"C:\\a\\f", [](LibPath& p) { p.SetDirectoryPart("\\b"); }, "C:\\b\\f"},
        {"/a/f", [](LibPath& p) { p.SetDirectoryPart("b"); }, "b/f"},
        {"\\\\srv\\s\\f", [](LibPath& p) { p.SetDrive("D:"); }, "D:\\s\\f"},
        {"/a/f.x", [](LibPath& p) { p.SetFileTitle("g"); }, "/a/g.x"},
        {"/a/f.x", [](LibPath& p) { p.SetFileName("plain"); }, "/a/plain"},
        {"/a/f", [](LibPath& p) { p.SetDrive("E"); }, "E:/a/f"},
    };
    for (const Case& c : cases) {
        LibPath p(c.start);
        c.change(p);
        EXPECT_EQ(p.GetFullPath(), c.full) << c.start;
    }
    LibPath dotted("/a/f..x");
    // With two dots, only the text after the last one is the extension.
    EXPECT_EQ(dotted.GetExtension(false), "x");
}

TEST(LibPath, CopiesKeepPartsNotLists) {
    TempDir dir;
    LibPath a((dir.path().string() + "/").c_str());
    // An empty folder still gives 2, the . and .. entries.
    EXPECT_EQ(a.ScanSubDirectories(), 2);
    LibPath b(a);
    LibPath c;
    c = a;
    EXPECT_EQ(b.GetFullPath(), a.GetFullPath());
    EXPECT_EQ(c.GetFullPath(), a.GetFullPath());
    // Setting a UNC path and then assigning b shows that assignment also resets the UNC flag.
    c.SetPath("\\\\srv\\share\\x.txt");
    EXPECT_TRUE(c.IsUnc());
    c = b;
    EXPECT_FALSE(c.IsUnc());
    EXPECT_EQ(c.GetFullPath(), a.GetFullPath());
}

TEST(LibPath, FileSystemQuestions) {
    TempDir dir;
    const std::string file = dir.file("present.txt");
    WriteAll(file, "x");
    LibPath present(file.c_str());
    LibPath missing(dir.file("absent.txt").c_str());
    LibPath folder((dir.path().string() + "/").c_str());
    // As with access(), 0 asks for existence, 2 for write, 4 for read and 6 for both; 1 asks for
    // execute, which the test expects to be false for this file.
    for (int mode : {0, 2, 4, 6}) {
        EXPECT_TRUE(present.Access(mode)) << mode;
        EXPECT_TRUE(present.IsAccessible(mode)) << mode;
        EXPECT_FALSE(missing.Access(mode)) << mode;
    }
    EXPECT_FALSE(present.Access(1));
    EXPECT_TRUE(present.CanOpenForRead());
    EXPECT_FALSE(missing.CanOpenForRead());
    EXPECT_FALSE(folder.CanOpenForRead());
    // CreateNewFile succeeds only if the file did not exist, so the second call fails on the file
    // the first one made.
    EXPECT_TRUE(missing.CreateNewFile());
    EXPECT_FALSE(missing.CreateNewFile());
    EXPECT_EQ(testsupport::ReadAll(file), "x");
    // A LibPath with no path answers false.
    EXPECT_FALSE(LibPath().Access(0));
}

TEST(LibPath, ReadOnlyFileIsNotWritable) {
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root passes every access test";
    TempDir dir;
    const std::string file = dir.file("ro.txt");
    WriteAll(file, "x");
    ::chmod(file.c_str(), 0444);
    LibPath p(file.c_str());
    EXPECT_TRUE(p.Access(4));
    // Mode 6 needs both read and write, so lacking write alone makes it false.
    EXPECT_FALSE(p.Access(2));
    EXPECT_FALSE(p.Access(6));
}

TEST(LibPath, UniqueFileTitle) {
    TempDir dir;
    LibPath p(dir.file("r.rsp").c_str());
    p.MakeUniqueFileTitle();
    EXPECT_EQ(p.GetFileName(), "r.rsp");  // missing: unchanged
    WriteAll(dir.file("r.rsp"), "");
    WriteAll(dir.file("r(1).rsp"), "");
    // r.rsp and r(1).rsp both exist, so the first free number in parentheses is 2.
    p.MakeUniqueFileTitle();
    EXPECT_EQ(p.GetFileName(), "r(2).rsp");
}

TEST(LibPath, UniqueFileTitleSkipsFilesItCannotRead) {
    if (testsupport::RunningAsRoot()) GTEST_SKIP() << "root reads every file; an unreadable file cannot be made";
    TempDir dir;
    WriteAll(dir.file("data.rsp"), "");
    ::chmod(dir.file("data.rsp").c_str(), 0200);
    LibPath p(dir.file("data.rsp").c_str());
    // data.rsp can be written but not read (0200), and the name still moves to data(1).rsp, so an
    // unreadable file counts as taken.
    p.MakeUniqueFileTitle();
    EXPECT_EQ(p.GetFileName(), "data(1).rsp");
}

TEST(LibPath, ScansAreSortedAndKeepDots) {
    TempDir dir;
    const std::string base = dir.path().string() + "/";
    LibPath empty(base.c_str());
    EXPECT_EQ(empty.ScanSubDirectories(), 2);
    // . and .. come first, each returned as a directory ending in a slash.
    EXPECT_EQ(empty.GetSubDirectory(0)->GetDirectory(), base + "./");
    EXPECT_EQ(empty.GetSubDirectory(1)->GetDirectory(), base + "../");
    EXPECT_EQ(empty.GetSubDirectory(2), nullptr);
    // Indexes past the end or below zero give nullptr.
    EXPECT_EQ(empty.GetSubDirectory(-1), nullptr);

    for (const char* f : {"b.bmp", "a.bmp", "A.BMP", "c.wav", ".hid.bmp"}) WriteAll(dir.file(f), "");
    ::mkdir(dir.file("z.bmp").c_str(), 0700);
    LibPath pattern((base + "*.bmp").c_str());
    // *.bmp matches 2. The folder z.bmp, the dot-file .hid.bmp and the upper-case A.BMP are not
    // counted, so matching is case-sensitive and names starting with a dot are skipped.
    ASSERT_EQ(pattern.ScanFiles(), 2);
    EXPECT_EQ(pattern.GetFile(0)->GetFullPath(), base + "a.bmp");
    EXPECT_EQ(pattern.GetFile(1)->GetFullPath(), base + "b.bmp");
    LibPath all((base + "*.*").c_str());
    EXPECT_NE(all.GetFile(3), nullptr);  // scanned on first use: A.BMP a.bmp b.bmp c.wav
    EXPECT_EQ(all.GetFile(4), nullptr);
    // Sorting puts the upper-case A.BMP before a.bmp.
    EXPECT_EQ(all.GetFile(0)->GetFileName(), "A.BMP");
    LibPath subs(base.c_str());
    // Three subdirectories: . and .. plus z.bmp; plain files are not counted.
    EXPECT_EQ(subs.ScanSubDirectories(), 3);
    EXPECT_EQ(subs.GetSubDirectory(2)->GetDirectory(), base + "z.bmp/");
}

}  // namespace
