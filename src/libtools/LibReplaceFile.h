#pragma once
// A file written under a temporary name beside its target and renamed over the
// target on Commit, so that a save that fails or is interrupted never leaves
// half a file in the target's place: the old file, if any, stays whole.
// Abandoned (not committed) temporary files are removed.
#include <cstdio>
#include <string>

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
    // Flushes, syncs and closes the temporary file and renames it over the
    // target; false with errno set on any failure (the target is untouched).
    bool Commit();
    // Closes and removes the temporary file.
    void Abandon();

private:
    std::FILE* m_file = nullptr;
    std::string m_target;
    std::string m_temp;
};
