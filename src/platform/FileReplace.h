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
//   target is rewritten in place, and the caller and the save report learn
//   it: that file cannot be replaced whole at once. Room for a longer text is
//   made first (reserved, or the tail written beyond the old end), so a full
//   disk or a used-up quota fails the save with the old text whole; a write
//   that fails over the old text puts the old text back. Then the whole new
//   text goes over the old, the length is cut, the data synced: a crash
//   never leaves it empty, but one in the middle of the rewrite may leave
//   the new text's start before the old text's end.
// - A link that leads nowhere (its target missing) or into a loop of links
//   is refused too, and stays a link: replaced, it would become a plain file
//   where the lab meant its target to be.
// - Only a regular file is ever replaced. A target that is, or links to, a
//   folder, a named pipe, a device or a socket is refused before anything is
//   made: renamed over, a device node or a pipe would become a plain file
//   (a link to /dev/null would take the machine's with it), and a pipe's
//   open would wait for a reader. The refusal is said as an in-place save is.
// - The folder's sync fails the save when it reports an error (EIO above all:
//   the new name may not survive a crash) even though the new bytes are in
//   place; a folder the file system cannot sync (EINVAL, ENOTSUP, EROFS) or
//   that the process may not open fails nothing.
#include <sys/stat.h>
#include <sys/types.h>

#include <string>
#include <string_view>

namespace platform {

// What lies at a path that a save would replace, links followed.
enum class SaveTarget {
    None,
    Regular,
    Folder,
    Fifo,
    CharDevice,
    BlockDevice,
    Socket,
    Other,
    // A symbolic link whose target does not exist, or that cannot be
    // followed to an end (a loop, too many links): as LinkTroubleAt says.
    DanglingLink,
    LinkLoop,
};

// The kind of a file's status (as stat gives it).
SaveTarget SaveTargetOf(const struct stat& st);
// What lies at path, links followed, without opening it: None when nothing
// is there, also for a link that leads nowhere (see LinkTroubleAt).
SaveTarget SaveTargetAt(const std::string& path);
// DanglingLink or LinkLoop when path is a symbolic link that leads nowhere
// or into a loop of links; None for anything else (a link that leads to a
// file or a folder included).
SaveTarget LinkTroubleAt(const std::string& path);
// True for what a save may replace: nothing yet, or a regular file.
bool MayReplace(SaveTarget target);
// How a line names a target that no save replaces ("a named pipe (FIFO)");
// "" for those it may replace.
const char* SaveTargetName(SaveTarget target);
// The error a refused target gives: EISDIR for a folder, ENOENT for a link
// that leads nowhere, ELOOP for a loop of links, EINVAL for the others; 0
// for those a save may replace.
int SaveTargetError(SaveTarget target);
// For a writer that opens the file itself before it saves (a settings file
// under its lock): true when a save of path may go on; false, with errno
// set and the refusal said through the save report, when path is, or links
// to, something no save replaces, or is a link that leads nowhere or into a
// loop. Nothing at path is opened.
bool CheckSaveTarget(const std::string& path);

// Why a save failed, as the program's box says it: what lies at the path,
// else what the system's error means to the user.
enum class SaveFailure {
    Unknown,  // no reason known: the box says the system's words, if any
    Folder,
    Fifo,
    CharDevice,
    BlockDevice,
    Socket,
    SpecialFile,
    DanglingLink,
    LinkLoop,
    DiskFull,  // ENOSPC, EDQUOT
    NoRight,   // EACCES, EPERM
    ReadOnly,  // EROFS
    NoFolder,  // ENOENT, ENOTDIR: the folder is missing, or is a file
    TooLarge,  // EFBIG
};
// The reason of a failed save of path that ended with error (errno then):
// what lies at path first (looked at, never opened), then the error. 0 and
// an error that says nothing to the user give Unknown.
SaveFailure WhySaveFailed(const std::string& path, int error);
// The failure a refused target gives (Unknown for None and Regular).
SaveFailure SaveFailureOf(SaveTarget target);
// The language file's key of a reason's text ("IDS_SAVE_REFUSED_FIFO");
// nullptr for Unknown.
const char* SaveFailureKey(SaveFailure failure);

// How a save went.
struct ReplaceOutcome {
    // The target was rewritten in place (the folder refused a new file),
    // not replaced by a new file renamed over it.
    bool inPlace = false;
    // The target no longer holds its old bytes: true after a save, and after
    // a failure that came too late to leave them (a folder sync after the
    // rename, a data sync after the rewrite). False: the old file is whole.
    bool targetChanged = false;
    // What the save refused to replace (None: nothing was refused).
    SaveTarget refused = SaveTarget::None;
};

// Replaces the file at path with content; false with errno set on failure.
// heldFd: a descriptor of the target, open for writing, that the caller holds
// (a writer that keeps a lock on it): the target's mode, owner and group come
// from it, and an in-place rewrite goes through it (read too where it is open
// for reading, so that a failed rewrite can put the old text back). written:
// the new file's status once replaced. outcome: how the save went.
bool ReplaceFile(const std::string& path, std::string_view content, int heldFd = -1, struct stat* written = nullptr,
                 ReplaceOutcome* outcome = nullptr);

// Syncs the folder that holds path, so that a name just made there survives a
// crash of the machine. True also where the folder cannot be synced at all (a
// file system without such a sync, a folder the process may not open); false
// with errno set when the sync failed (EIO above all).
bool SyncFolderOf(const std::string& path);

// Where the line about a save that did not replace its file whole goes: one
// line that names the file and says it was rewritten in place (or that the
// rewrite failed), or that it is no regular file and was left alone.
// nullptr: the standard error stream. A program with a log sends it there.
using SaveReport = void (*)(const char* line);
void SetSaveReport(SaveReport report);

// The file a save of path replaces: where a symbolic link points (a link that
// leads nowhere gives path itself, which a save refuses).
std::string ReplaceTargetOf(const std::string& path);

// The calls that make a replacement last, in the order ReplaceFile makes
// them: the data of the written file synced, the rename, the folder synced (an
// in-place rewrite takes the data sync only); and the calls that may meet a
// full disk on the way: the new file made, room reserved, bytes written. Each
// gives 0 (Write: the bytes written), or -1 with errno set. One seam, so that
// a test can see every save take these steps, or make one of them fail.
class FileReplaceSteps {
public:
    virtual ~FileReplaceSteps() = default;
    virtual int SyncData(int fd);
    virtual int Rename(const char* from, const char* to);
    virtual int SyncFolder(const char* folder);
    // A new file, exclusively (open with O_CREAT | O_EXCL): the descriptor.
    virtual int CreateNew(const char* path);
    // Reserves room for the file's first length bytes without changing its
    // size (fallocate with FALLOC_FL_KEEP_SIZE). EOPNOTSUPP where the file
    // system has no such reservation.
    virtual int Reserve(int fd, off_t length);
    // One write: at offset (pwrite), or at the file's position when offset
    // is negative (write: a response line appended).
    virtual ssize_t Write(int fd, const char* data, size_t size, off_t offset);
};

// Writes all of bytes to fd through the steps' Write, as a save writes its
// bytes, so that a test can fill the disk part-way through: from offset on,
// or at the file's position when offset is negative (see WriteAll).
bool WriteThroughSteps(int fd, std::string_view bytes, off_t offset = -1, std::size_t* written = nullptr);

// The steps of every replacement from now on (null: the real ones); gives the
// ones it replaces (null for the real ones). Tests only; not to be changed
// while a save runs.
FileReplaceSteps* SetFileReplaceStepsForTests(FileReplaceSteps* steps);

}  // namespace platform
