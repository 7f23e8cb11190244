#pragma once
// The one way the suite replaces a whole file so that the change lasts: every
// document, settings file and signal file is saved through it.
// - The new bytes go to a temporary file beside the target, are synced, and
//   the temporary file is renamed over the target; the folder is synced
//   after, so that a crash of the machine brings back the old file or the new
//   one, whole. A failure before the rename leaves the target untouched and no
//   temporary file behind.
// - A target reached through a symbolic link is replaced where the link
//   points, so the link stays.
// - The new file keeps the old one's mode, and its owner and group where the
//   process may give them (a file in a shared group folder stays the group's);
//   a new file takes 0666 less the umask.
// - Where the folder refuses a new file but the target may be written, the
//   target is rewritten in place: the whole new text over the old, then its
//   length cut, then synced, so that a crash never leaves it empty.
// - The folder's sync fails the save when it reports an error (EIO above all:
//   the new name may not survive a crash) even though the new bytes are in
//   place; a folder the file system cannot sync (EINVAL, ENOTSUP, EROFS) or
//   that the process may not open fails nothing.
#include <sys/stat.h>

#include <string>
#include <string_view>

namespace platform {

// Replaces the file at path with content; false with errno set on failure.
// heldFd: a descriptor of the target, open for writing, that the caller holds
// (a writer that keeps a lock on it): the target's mode, owner and group come
// from it, and an in-place rewrite goes through it. written: the new file's
// status once replaced.
bool ReplaceFile(const std::string& path, std::string_view content, int heldFd = -1, struct stat* written = nullptr);

// The file a save of path replaces: where a symbolic link points (a link that
// leads nowhere is replaced itself).
std::string ReplaceTargetOf(const std::string& path);

// The calls that make a replacement last, in the order ReplaceFile makes
// them: the data of the written file synced, the rename, the folder synced (an
// in-place rewrite takes the data sync only). Each gives 0, or -1 with errno
// set. One seam, so that a test can see every save take these steps, or make
// one of them fail.
class FileReplaceSteps {
public:
    virtual ~FileReplaceSteps() = default;
    virtual int SyncData(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int SyncFolder(const char* folder);
};

// The steps of every replacement from now on (null: the real ones); gives the
// ones it replaces (null for the real ones). Tests only; not to be changed
// while a save runs.
FileReplaceSteps* SetFileReplaceStepsForTests(FileReplaceSteps* steps);

}  // namespace platform
