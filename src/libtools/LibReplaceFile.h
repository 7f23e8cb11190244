#pragma once
// A file written under a temporary name beside its target and renamed over the
// target on Commit, so that a save that fails or is interrupted never leaves
// half a file in the target's place: the old file, if any, stays whole.
// Commit makes the new file last before it takes the target's name (its data
// synced), and the name after (the folder synced), so that a crash of the
// machine brings back either the old file or the new one, whole.
// A target reached through a symbolic link is replaced where the link points,
// so the link stays. Abandoned (not committed) temporary files are removed.
#include <cstdio>
#include <string>
#include <string_view>

class LibReplaceFile {
public:
    LibReplaceFile() = default;
    ~LibReplaceFile();
    LibReplaceFile(const LibReplaceFile&) = delete;
    LibReplaceFile& operator=(const LibReplaceFile&) = delete;

    // Creates the temporary file (mode 0666 less the umask, or the target's own
    // mode when it exists); false with errno set when it cannot be made.
    bool Open(const char* path);
    // The open temporary file, for writing; null before Open.
    std::FILE* GetFile() const { return m_file; }
    // Writes bytes into the temporary file; false with errno set on failure.
    bool Write(std::string_view bytes);
    // Flushes, syncs and closes the temporary file and renames it over the
    // target; false with errno set on any failure, a failed write since Open
    // included (the target is untouched then).
    bool Commit();
    // Closes and removes the temporary file.
    void Abandon();

    // The calls that make a replacement last, in the order Commit makes them:
    // the data of the written file synced, the rename, the folder synced.
    // Each gives 0, or -1 with errno set. One seam, so that a test can see
    // every save take these steps, or make one of them fail.
    class Steps {
    public:
        virtual ~Steps() = default;
        virtual int SyncData(int fd);
        virtual int Rename(const char* from, const char* to);
        virtual int SyncFolder(const char* folder);
    };
    // The steps of every replacement from now on (null: the real ones); gives
    // the ones it replaces. Tests only; not to be changed while a save runs.
    static Steps* SetStepsForTests(Steps* steps);

private:
    std::FILE* m_file = nullptr;
    std::string m_target;
    std::string m_temp;
};
