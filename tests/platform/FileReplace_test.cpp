#include "FileReplace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include "IniFile.h"
#include "RecordingReplaceSteps.h"
#include "SpecialFiles.h"
#include "TestSupport.h"

namespace {

using platform::ReplaceFile;
using testsupport::ReadAll;
using testsupport::RecordingReplaceSteps;
using testsupport::TempDir;
using testsupport::WriteAll;

std::vector<std::string> Names(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

struct stat StatOf(const std::string& path) {
    struct stat st {};
    (void)::stat(path.c_str(), &st);
    return st;
}

// Runs body in a child process and gives its exit status (-1 when it did not
// exit). As root the child first takes the identity of an ordinary user, so
// that a folder's permissions refuse it what they refuse a lab's user.
int InChildAsUser(uid_t uid, gid_t gid, const std::function<int()>& body) {
    const pid_t child = ::fork();
    if (child < 0) return -1;
    if (child == 0) {
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)) _exit(90);
        _exit(body());
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// The lines of in-place saves, as a program's log would get them.
std::mutex g_reportMutex;
std::vector<std::string> g_reported;

class CapturedReports {
public:
    CapturedReports() {
        Clear();
        platform::SetSaveReport([](const char* line) {
            std::lock_guard lock(g_reportMutex);
            g_reported.emplace_back(line);
        });
    }
    ~CapturedReports() { platform::SetSaveReport(nullptr); }
    std::vector<std::string> Lines() const {
        std::lock_guard lock(g_reportMutex);
        return g_reported;
    }
    void Clear() {
        std::lock_guard lock(g_reportMutex);
        g_reported.clear();
    }
};

TEST(FileReplace, TheDataIsSyncedBeforeTheRenameAndTheFolderAfter) {
    TempDir dir;
    const std::string folder = std::filesystem::canonical(dir.path()).string();
    const std::string path = folder + "/data.bin";
    WriteAll(path, "old");
    RecordingReplaceSteps steps;
    ASSERT_TRUE(ReplaceFile(path, "new bytes"));

    EXPECT_EQ(ReadAll(path), "new bytes");
    ASSERT_EQ(steps.Steps(), (std::vector<std::string>{"sync", "rename", "folder"}));
    const auto& calls = steps.Calls();
    // The data is whole on the disk before it takes the target's name.
    EXPECT_EQ(calls[0].bytes, "new bytes");
    EXPECT_EQ(std::filesystem::path(calls[0].path).parent_path(), folder);
    EXPECT_EQ(calls[1].path, calls[0].path);
    EXPECT_EQ(calls[1].to, path);
    EXPECT_EQ(calls[2].path, folder);
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"data.bin"});
}

// Each step that can fail, with what the save says and what the file holds
// after it; the same for a settings file saved by IniFile, which goes the
// same way.
TEST(FileReplace, AFailedStepFailsTheSaveUnlessTheFolderCannotBeSyncedAtAll) {
    struct Case {
        const char* step;
        int error;
        bool saved;
        bool replaced;  // the target holds the new bytes
    } cases[] = {
        {"sync", EIO, false, false},
        {"rename", EIO, false, false},
        {"rename", ENOSPC, false, false},
        // The new bytes are in place, but the name may not survive a crash.
        {"folder", EIO, false, true},
        {"folder", ENOSPC, false, true},
        // The file system has no sync of a folder, or the folder cannot be
        // opened to sync it: nothing more can be done, and nothing failed.
        {"folder", EINVAL, true, true},
        {"folder", ENOTSUP, true, true},
        {"folder", EROFS, true, true},
        {"folder", EACCES, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.step) + " " + std::to_string(c.error));
        TempDir dir;
        const std::string data = dir.file("data.bin");
        const std::string ini = dir.file("s.ini");
        WriteAll(data, "old");
        WriteAll(ini, "[S]\r\nk=old\r\n");
        RecordingReplaceSteps steps;
        steps.FailAt(c.step, c.error);
        errno = 0;
        platform::ReplaceOutcome outcome;
        EXPECT_EQ(ReplaceFile(data, "new", -1, nullptr, &outcome), c.saved);
        if (!c.saved) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_FALSE(outcome.inPlace);
        EXPECT_EQ(outcome.targetChanged, c.replaced) << "the caller learns whether the old file is whole";
        EXPECT_EQ(ReadAll(data), c.replaced ? "new" : "old");
        EXPECT_EQ(platform::IniFile::WriteString(ini, "S", "k", "new"), c.saved);
        EXPECT_EQ(ReadAll(ini), c.replaced ? "[S]\r\nk=new\r\n" : "[S]\r\nk=old\r\n");
        // A failed save is not taken for the file's text.
        EXPECT_EQ(platform::IniFile::GetString(ini, "S", "k"), c.replaced ? "new" : "old");
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"data.bin", "s.ini"}));
    }
}

TEST(FileReplace, ATargetKeepsItsModeAndALinkStays) {
    TempDir dir;
    const std::string target = dir.file("target.bin");
    WriteAll(target, "old");
    ::chmod(target.c_str(), 0640);
    const std::string link = dir.file("link.bin");
    std::filesystem::create_symlink(target, link);
    ASSERT_TRUE(ReplaceFile(link, "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadAll(target), "new");
    EXPECT_EQ(StatOf(target).st_mode & 07777, 0640u);
    EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"link.bin", "target.bin"}));

    // A new file takes the usual mode, less the umask.
    const mode_t mask = ::umask(027);
    const std::string fresh = dir.file("fresh.bin");
    const bool made = ReplaceFile(fresh, "");
    ::umask(mask);
    ASSERT_TRUE(made);
    EXPECT_EQ(StatOf(fresh).st_mode & 07777, 0640u);
}

// A script saved in a folder that a lab's group shares stays the group's, as
// a settings file does: the replacement takes the old file's owner and group.
TEST(FileReplace, ATargetKeepsItsOwnerAndGroup) {
    if (!testsupport::RunningAsRoot()) GTEST_SKIP() << "only root can give a file to another owner and group";
    TempDir dir;
    const uid_t owner = 4321;
    const gid_t group = 5432;
    const std::string data = dir.file("shared.spt");
    const std::string ini = dir.file("shared.ini");
    WriteAll(data, "old");
    WriteAll(ini, "[S]\r\n");
    for (const std::string& path : {data, ini}) {
        ASSERT_EQ(::chown(path.c_str(), owner, group), 0);
        ASSERT_EQ(::chmod(path.c_str(), 0664), 0);
    }
    ASSERT_TRUE(ReplaceFile(data, "new"));
    ASSERT_TRUE(platform::IniFile::WriteString(ini, "S", "k", "v"));
    for (const std::string& path : {data, ini}) {
        SCOPED_TRACE(path);
        const struct stat st = StatOf(path);
        EXPECT_EQ(st.st_uid, owner);
        EXPECT_EQ(st.st_gid, group);
        EXPECT_EQ(st.st_mode & 07777, 0664u);
    }
    EXPECT_EQ(ReadAll(data), "new");
}

// A folder that refuses new files to its user, holding a file that user may
// write: the file is rewritten in place (the same file, only its data synced);
// a new file there is refused.
TEST(FileReplace, AWritableFileInAClosedFolderIsRewrittenInPlace) {
    TempDir dir;
    const std::string folder = dir.file("closed");
    ASSERT_EQ(::mkdir(folder.c_str(), 0755), 0);
    const std::string path = folder + "/f.bin";
    WriteAll(path, "a longer old text");
    const uid_t user = testsupport::RunningAsRoot() ? 65534 : ::getuid();
    const gid_t group = testsupport::RunningAsRoot() ? 65534 : ::getgid();
    ASSERT_EQ(::chown(folder.c_str(), user, group), 0);
    ASSERT_EQ(::chown(path.c_str(), user, group), 0);
    ASSERT_EQ(::chmod(folder.c_str(), 0555), 0);
    const ino_t before = StatOf(path).st_ino;

    // Relative names, from inside the folder: the user need not reach the
    // test's own folders.
    const int status = InChildAsUser(user, group, [&] {
        if (::chdir(folder.c_str()) != 0) return 10;
        RecordingReplaceSteps steps;
        if (!ReplaceFile("f.bin", "new")) return 11;
        if (steps.Steps() != std::vector<std::string>{"sync"}) return 12;
        if (ReplaceFile("g.bin", "new") || errno != EACCES) return 13;
        return 0;
    });
    ::chmod(folder.c_str(), 0755);
    // A temporary folder closed to other users (TMPDIR made by mktemp -d)
    // keeps the unprivileged user from reaching the folder at all.
    if (status == 10) GTEST_SKIP() << "the test's folder cannot be reached by uid " << user;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(ReadAll(path), "new");
    EXPECT_EQ(StatOf(path).st_ino, before);
    EXPECT_EQ(Names(folder), std::vector<std::string>{"f.bin"});
}

// A folder that refuses new files (the new file's creation refused with
// EACCES, as a closed folder does): the file is rewritten in place, and a
// file that may not grow keeps its old text whole, whichever way the disk
// says no. Also through a settings file, whose writer holds the file open.
TEST(FileReplace, AnInPlaceSaveOfAFileThatMayNotGrowKeepsTheOldText) {
    const std::string oldText = "TITLE=Old\r\n";
    const std::string longer = "TITLE=New title, longer\r\n";
    const std::string shorter = "T=N\r\n";
    struct Case {
        const char* name;
        std::function<void(RecordingReplaceSteps&)> disk;
        std::string content;
        bool saved;
        int error;
    } cases[] = {
        {"full disk", [](RecordingReplaceSteps& s) { s.RefuseGrowth(ENOSPC); }, longer, false, ENOSPC},
        {"quota used up", [](RecordingReplaceSteps& s) { s.RefuseGrowth(EDQUOT); }, longer, false, EDQUOT},
        {"full disk, no reservation",
         [](RecordingReplaceSteps& s) {
             s.WithoutReservation();
             s.RefuseGrowth(ENOSPC);
         },
         longer, false, ENOSPC},
        {"quota used up, no reservation",
         [](RecordingReplaceSteps& s) {
             s.WithoutReservation();
             s.RefuseGrowth(EDQUOT);
         },
         longer, false, EDQUOT},
        // A write over the old text that fails after all (a disk error, a
        // copy-on-write file system out of room): the old text goes back.
        {"write over the old text fails", [](RecordingReplaceSteps& s) { s.FailOneWriteAfter(4, EIO); }, longer, false,
         EIO},
        {"room, no reservation", [](RecordingReplaceSteps& s) { s.WithoutReservation(); }, longer, true, 0},
        {"room", [](RecordingReplaceSteps&) {}, longer, true, 0},
        {"shorter text on a full disk", [](RecordingReplaceSteps& s) { s.RefuseGrowth(ENOSPC); }, shorter, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string data = dir.file("data.spt");
        const std::string ini = dir.file("s.ini");
        WriteAll(data, oldText);
        WriteAll(ini, "[S]\r\nk=old\r\n");
        const ino_t inode = StatOf(data).st_ino;
        CapturedReports reports;
        RecordingReplaceSteps steps;
        steps.FailAt("create", EACCES);
        c.disk(steps);
        platform::ReplaceOutcome outcome;
        errno = 0;
        EXPECT_EQ(ReplaceFile(data, c.content, -1, nullptr, &outcome), c.saved);
        if (!c.saved) {
            EXPECT_EQ(errno, c.error);
        }
        EXPECT_TRUE(outcome.inPlace) << "the caller learns the save went in place";
        EXPECT_EQ(outcome.targetChanged, c.saved);
        EXPECT_EQ(ReadAll(data), c.saved ? c.content : oldText);
        EXPECT_EQ(StatOf(data).st_ino, inode);
        // The log is told, naming the file.
        const std::vector<std::string> lines = reports.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].find(data), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.saved ? "rewritten in place" : "old text is whole"), std::string::npos) << lines[0];

        const std::string value = c.content == shorter ? "n" : "a new value, longer than the old";
        c.disk(steps);
        EXPECT_EQ(platform::IniFile::WriteString(ini, "S", "k", value.c_str()), c.saved);
        EXPECT_EQ(ReadAll(ini), c.saved ? "[S]\r\nk=" + value + "\r\n" : "[S]\r\nk=old\r\n");
        EXPECT_EQ(Names(dir.path()), (std::vector<std::string>{"data.spt", "s.ini"}));
    }
}

// An in-place save of a longer text proves the file may grow before it
// touches an old byte, and takes back what it added when the growth fails
// part-way: a crash in the middle, or a descriptor open for writing only
// (which cannot read the old text to put it back), must never find the old
// text overwritten, and a failed save never leaves a file longer than it was.
TEST(FileReplace, AnInPlaceSaveGrowsTheFileBeforeItTouchesTheOldText) {
    const std::string oldText = "TITLE=Old\r\n";
    const std::string longer = "TITLE=New title, longer than the old one\r\n";
    struct Case {
        const char* name;
        std::function<void(RecordingReplaceSteps&)> disk;
        bool writeOnly;  // the caller's descriptor, open for writing only
        int error;
    } cases[] = {
        {"full disk, writing only", [](RecordingReplaceSteps& s) { s.RefuseGrowth(ENOSPC); }, true, ENOSPC},
        {"full disk, no reservation, writing only",
         [](RecordingReplaceSteps& s) {
             s.WithoutReservation();
             s.RefuseGrowth(ENOSPC);
         },
         true, ENOSPC},
        {"no reservation, the disk fills part-way through the growth",
         [](RecordingReplaceSteps& s) {
             s.WithoutReservation();
             s.FailOneWriteAfter(3, ENOSPC);
         },
         false, ENOSPC},
        {"no reservation, writing only, the disk fills part-way through the growth",
         [](RecordingReplaceSteps& s) {
             s.WithoutReservation();
             s.FailOneWriteAfter(3, EDQUOT);
         },
         true, EDQUOT},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string data = dir.file("data.spt");
        WriteAll(data, oldText);
        const int held = c.writeOnly ? ::open(data.c_str(), O_WRONLY | O_CLOEXEC) : -1;
        ASSERT_TRUE(!c.writeOnly || held >= 0);
        CapturedReports reports;
        RecordingReplaceSteps steps;
        steps.FailAt("create", EACCES);
        c.disk(steps);
        platform::ReplaceOutcome outcome;
        errno = 0;
        EXPECT_FALSE(ReplaceFile(data, longer, held, nullptr, &outcome));
        EXPECT_EQ(errno, c.error);
        EXPECT_TRUE(outcome.inPlace);
        EXPECT_FALSE(outcome.targetChanged);
        if (held >= 0) ::close(held);
        EXPECT_EQ(ReadAll(data), oldText);
        EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"data.spt"});
    }
}

// A write that the file system refused part of (here the file-size limit)
// fails the save: the target never becomes a file cut short.
TEST(FileReplace, AWriteRefusedPartWayFailsTheSave) {
    TempDir dir;
    const std::string path = dir.file("data.bin");
    WriteAll(path, "old");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{};
        ::getrlimit(RLIMIT_FSIZE, &limit);
        const rlimit small{4096, limit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
        const bool saved = ReplaceFile(path, std::string(3 * 65536, 'x'));
        const int error = errno;
        ::setrlimit(RLIMIT_FSIZE, &limit);
        _exit(saved ? 11 : error == EFBIG ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(ReadAll(path), "old");
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"data.bin"});
}

// A save replaces regular files only. A folder, a pipe, a device node or a
// socket, or a link to one, is left as it was and the save fails saying
// what lies there: renamed over, a device node (a link to /dev/null) or a
// pipe would become a plain file holding the save. A settings file's save,
// which opens its file itself under its lock, refuses them the same way,
// without waiting in the open of a pipe.
TEST(FileReplace, OnlyARegularFileOrALinkToOneIsReplaced) {
    using testsupport::SpecialKind;
    struct Case {
        const char* name;
        SpecialKind kind;
        bool link;
        bool saved;
        int error;
        const char* said;
    } cases[] = {
        {"regular file", SpecialKind::Regular, false, true, 0, ""},
        {"link to a regular file", SpecialKind::Regular, true, true, 0, ""},
        {"folder", SpecialKind::Folder, false, false, EISDIR, "is a folder, not a regular file"},
        {"link to a folder", SpecialKind::Folder, true, false, EISDIR, "is a folder, not a regular file"},
        {"named pipe", SpecialKind::Fifo, false, false, EINVAL, "is a named pipe (FIFO), not a regular file"},
        {"link to a named pipe", SpecialKind::Fifo, true, false, EINVAL, "is a named pipe (FIFO), not a regular file"},
        {"device node", SpecialKind::Device, false, false, EINVAL, "is a character device, not a regular file"},
        {"link to a device node", SpecialKind::Device, true, false, EINVAL,
         "is a character device, not a regular file"},
        {"socket", SpecialKind::Socket, false, false, EINVAL, "is a socket, not a regular file"},
        {"link to a socket", SpecialKind::Socket, true, false, EINVAL, "is a socket, not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string path = dir.file("t");
        if (!testsupport::MakeSpecial(path, c.kind, c.link, "[S]\r\nk=old\r\n")) {
            ASSERT_EQ(c.kind, SpecialKind::Device) << "only a device node may be out of reach";
            ASSERT_FALSE(testsupport::RunningAsRoot());
            continue;
        }
        const std::string before = testsupport::Describe(path);
        const std::vector<std::string> names = Names(dir.path());
        CapturedReports reports;
        testsupport::FifoGuard guard(c.link ? path + ".target" : path);
        platform::ReplaceOutcome outcome;
        errno = 0;
        EXPECT_EQ(ReplaceFile(path, "[S]\r\nk=new\r\n", -1, nullptr, &outcome), c.saved);
        const std::vector<std::string> lines = reports.Lines();
        if (c.saved) {
            EXPECT_EQ(ReadAll(path), "[S]\r\nk=new\r\n");
            EXPECT_EQ(outcome.refused, platform::SaveTarget::None);
            EXPECT_TRUE(lines.empty());
            // The settings file's save goes through too.
            EXPECT_TRUE(platform::IniFile::WriteString(path, "S", "k", "ini"));
            EXPECT_EQ(ReadAll(path), "[S]\r\nk=ini\r\n");
        } else {
            EXPECT_EQ(errno, c.error);
            EXPECT_FALSE(outcome.targetChanged);
            EXPECT_NE(outcome.refused, platform::SaveTarget::None);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_EQ(lines[0].rfind("File not saved, " + path, 0), 0u) << lines[0];
            EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
            EXPECT_EQ(lines[0].find(" (a link to ") != std::string::npos, c.link) << lines[0];
            EXPECT_EQ(testsupport::Describe(path), before);
            errno = 0;
            EXPECT_FALSE(platform::IniFile::WriteString(path, "S", "k", "ini"));
            EXPECT_EQ(errno, c.error);
            EXPECT_EQ(testsupport::Describe(path), before);
        }
        EXPECT_EQ(Names(dir.path()), names) << "nothing is left beside it";
    }
}

std::string LinkText(const std::string& path) {
    std::error_code error;
    return std::filesystem::read_symlink(path, error).string();
}

// A link that leads nowhere, or into a loop of links, is refused with what
// it is, and stays a link: replaced, it became a plain file while the file
// the lab meant (its target) was never made. A settings file's save refuses
// it the same way.
TEST(FileReplace, ALinkThatLeadsNowhereIsRefusedAndStays) {
    using platform::SaveTarget;
    struct Case {
        const char* name;
        // The links made, each name to its target, in the case's folder.
        std::vector<std::pair<std::string, std::string>> links;
        SaveTarget kind;
        int error;
        const char* said;
    } cases[] = {
        {"target missing", {{"t", "missing.ini"}}, SaveTarget::DanglingLink, ENOENT, "a link whose target does not"},
        {"target in a missing folder",
         {{"t", "no/such/folder.ini"}},
         SaveTarget::DanglingLink,
         ENOENT,
         "a link whose target does not"},
        {"target under a file",
         {{"t", "file/below.ini"}},
         SaveTarget::DanglingLink,
         ENOENT,
         "a link whose target does not"},
        {"link to a link that leads nowhere",
         {{"t", "u"}, {"u", "missing.ini"}},
         SaveTarget::DanglingLink,
         ENOENT,
         "a link whose target does not"},
        {"link to itself", {{"t", "t"}}, SaveTarget::LinkLoop, ELOOP, "a loop of links"},
        {"two links to each other", {{"t", "u"}, {"u", "t"}}, SaveTarget::LinkLoop, ELOOP, "a loop of links"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteAll(dir.file("file"), "x");
        for (const auto& [name, target] : c.links) ASSERT_EQ(::symlink(target.c_str(), dir.file(name).c_str()), 0);
        const std::string path = dir.file("t");
        const std::string link = LinkText(path);
        const std::vector<std::string> names = Names(dir.path());
        EXPECT_EQ(platform::LinkTroubleAt(path), c.kind);
        EXPECT_FALSE(platform::MayReplace(c.kind));
        EXPECT_EQ(platform::SaveTargetError(c.kind), c.error);
        CapturedReports reports;
        platform::ReplaceOutcome outcome;
        errno = 0;
        EXPECT_FALSE(ReplaceFile(path, "[S]\r\nk=new\r\n", -1, nullptr, &outcome));
        EXPECT_EQ(errno, c.error);
        EXPECT_EQ(outcome.refused, c.kind);
        EXPECT_FALSE(outcome.targetChanged);
        const std::vector<std::string> lines = reports.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].rfind("File not saved, " + path, 0), 0u) << lines[0];
        EXPECT_NE(lines[0].find(c.said), std::string::npos) << lines[0];
        EXPECT_EQ(platform::WhySaveFailed(path, errno), platform::SaveFailureOf(c.kind));
        errno = 0;
        EXPECT_FALSE(platform::IniFile::WriteString(path, "S", "k", "ini"));
        EXPECT_EQ(errno, c.error);
        EXPECT_FALSE(platform::CheckSaveTarget(path));
        EXPECT_EQ(LinkText(path), link) << "the link stays";
        EXPECT_EQ(Names(dir.path()), names) << "nothing is made, beside it or at its target";
    }
    // A link that leads to a file or a folder is no trouble of a link: it
    // is replaced where it points, or refused for what lies there.
    TempDir dir;
    WriteAll(dir.file("file"), "x");
    ASSERT_EQ(::symlink("file", dir.file("to-file").c_str()), 0);
    ASSERT_EQ(::symlink(".", dir.file("to-folder").c_str()), 0);
    EXPECT_EQ(platform::LinkTroubleAt(dir.file("to-file")), SaveTarget::None);
    EXPECT_EQ(platform::LinkTroubleAt(dir.file("to-folder")), SaveTarget::None);
    EXPECT_EQ(platform::LinkTroubleAt(dir.file("file")), SaveTarget::None);
    EXPECT_EQ(platform::LinkTroubleAt(dir.file("missing")), SaveTarget::None);
}

// Why a save failed, as every program's box says it: what lies at the path
// first, then what the error means to the user; a reason each of its own
// text.
TEST(FileReplace, WhyASaveFailed) {
    using platform::SaveFailure;
    using testsupport::SpecialKind;
    TempDir dir;
    WriteAll(dir.file("regular"), "x");
    const struct {
        SpecialKind kind;
        const char* name;
        SaveFailure failure;
    } kinds[] = {
        {SpecialKind::Folder, "folder", SaveFailure::Folder},
        {SpecialKind::Fifo, "fifo", SaveFailure::Fifo},
        {SpecialKind::Device, "device", SaveFailure::CharDevice},
        {SpecialKind::Socket, "socket", SaveFailure::Socket},
    };
    for (const auto& k : kinds) {
        for (bool link : {false, true}) {
            const std::string path = dir.file(std::string(k.name) + (link ? "-link" : ""));
            if (!testsupport::MakeSpecial(path, k.kind, link, "")) continue;
            testsupport::FifoGuard guard(link ? path + ".target" : path);
            // What lies there decides, whatever error the save ended with.
            for (int error : {0, EINVAL, ENOSPC, EACCES})
                EXPECT_EQ(platform::WhySaveFailed(path, error), k.failure) << path << " " << error;
        }
    }
    const struct {
        int error;
        SaveFailure failure;
    } errors[] = {
        {0, SaveFailure::Unknown},        {ENOSPC, SaveFailure::DiskFull}, {EDQUOT, SaveFailure::DiskFull},
        {EACCES, SaveFailure::NoRight},   {EPERM, SaveFailure::NoRight},   {EROFS, SaveFailure::ReadOnly},
        {EFBIG, SaveFailure::TooLarge},   {EIO, SaveFailure::Unknown},     {ENOENT, SaveFailure::NoFolder},
        {ENOTDIR, SaveFailure::NoFolder},
    };
    for (const auto& e : errors) {
        for (const std::string& path : {dir.file("regular"), dir.file("missing"), std::string()})
            EXPECT_EQ(platform::WhySaveFailed(path, e.error), e.failure) << path << " " << e.error;
    }
    // Every reason has a text of its own; Unknown has none (the box says the
    // system's words).
    std::vector<std::string> keys;
    for (int f = static_cast<int>(SaveFailure::Folder); f <= static_cast<int>(SaveFailure::TooLarge); ++f) {
        const char* key = platform::SaveFailureKey(static_cast<SaveFailure>(f));
        ASSERT_NE(key, nullptr) << f;
        EXPECT_EQ(std::string(key).rfind("IDS_SAVE_", 0), 0u) << key;
        keys.emplace_back(key);
    }
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(std::adjacent_find(keys.begin(), keys.end()), keys.end());
    EXPECT_EQ(platform::SaveFailureKey(SaveFailure::Unknown), nullptr);
    EXPECT_EQ(platform::SaveFailureOf(platform::SaveTarget::Other), SaveFailure::SpecialFile);
    EXPECT_EQ(platform::SaveFailureOf(platform::SaveTarget::Regular), SaveFailure::Unknown);
}

// The decision itself, for every kind a status can give.
TEST(FileReplace, WhatASaveMayReplace) {
    using platform::SaveTarget;
    struct Case {
        mode_t mode;
        SaveTarget target;
        bool may;
        int error;
    } cases[] = {
        {S_IFREG | 0644, SaveTarget::Regular, true, 0},
        {S_IFDIR | 0755, SaveTarget::Folder, false, EISDIR},
        {S_IFIFO | 0644, SaveTarget::Fifo, false, EINVAL},
        {S_IFCHR | 0666, SaveTarget::CharDevice, false, EINVAL},
        {S_IFBLK | 0660, SaveTarget::BlockDevice, false, EINVAL},
        {S_IFSOCK | 0755, SaveTarget::Socket, false, EINVAL},
    };
    for (const Case& c : cases) {
        struct stat st {};
        st.st_mode = c.mode;
        EXPECT_EQ(platform::SaveTargetOf(st), c.target) << c.mode;
        EXPECT_EQ(platform::MayReplace(c.target), c.may) << c.mode;
        EXPECT_EQ(platform::SaveTargetError(c.target), c.error) << c.mode;
        EXPECT_EQ(std::string(platform::SaveTargetName(c.target)).empty(), c.may) << c.mode;
    }
    EXPECT_TRUE(platform::MayReplace(SaveTarget::None));
    TempDir dir;
    EXPECT_EQ(platform::SaveTargetAt(dir.file("missing")), SaveTarget::None);
    ASSERT_EQ(::symlink(dir.file("nowhere").c_str(), dir.file("dangling").c_str()), 0);
    // Nothing there, links followed; the link itself is what a save refuses.
    EXPECT_EQ(platform::SaveTargetAt(dir.file("dangling")), SaveTarget::None);
    EXPECT_EQ(platform::LinkTroubleAt(dir.file("dangling")), SaveTarget::DanglingLink);
}

}  // namespace
