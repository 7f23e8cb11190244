#pragma once
// A file or folder path split into server (UNC), drive, directory, title and
// extension; the parts can be replaced one by one and composed back, and the
// file system can be asked about the path.
// Both '\' and '/' separate folders. Where a separator must be added, the one
// the directory already uses is taken, else '/'. Only a leading "\\" starts a
// UNC path. Parts are not limited in length.
#include <memory>
#include <string>
#include <vector>

class LibPath {
public:
    LibPath();
    explicit LibPath(const char* path);
    LibPath(const LibPath& other);
    LibPath& operator=(const LibPath& other);
    ~LibPath();

    void SetPath(const char* path);
    void Clear();
    void CopyFrom(const LibPath& other);

    void SplitPath(const char* path);
    void SetDrive(const char* drive);
    void SetDirectoryPart(const char* directory);
    void AppendSubDirectory(const char* name);
    void SetFileTitle(const char* title);
    void SetExtension(const char* extension);
    void SetDirectory(const char* folder);
    void SetFileName(const char* name);

    std::string GetFullPath() const;
    std::string GetDirectory() const;
    std::string GetFileName() const;
    std::string GetExtension(bool withDot) const;
    std::string GetFileTitle() const { return m_title; }
    std::string GetDrive() const { return m_drive; }
    std::string GetServer() const { return m_server; }
    std::string GetDirectoryPart() const { return m_directory; }
    bool IsUnc() const { return m_unc; }

    // access(): 0 exists, 2 writable, 4 readable, 6 readable and writable.
    bool Access(int mode) const;
    bool IsAccessible(int mode) const { return Access(mode); }
    bool CanOpenForRead() const;
    // Creates the file only when it does not exist; true when created.
    bool CreateNewFile() const;
    // Title "%s(%d)" with 1, 2, ... until no file of that full path exists.
    void MakeUniqueFileTitle();

    // Sub-folders of GetDirectory ("." and ".." included) and files matching
    // GetFileName as a wildcard pattern (with case; hidden files and folders
    // left out); sorted; return the count.
    int ScanSubDirectories();
    int ScanFiles();
    // Scan on first use; null when index is not below the count. Owned here.
    LibPath* GetSubDirectory(int index);
    LibPath* GetFile(int index);
    void FreeSubDirectories();
    void FreeFiles();

private:
    char Separator() const;

    std::string m_server;
    std::string m_drive;
    std::string m_directory;
    std::string m_title;
    std::string m_extension;
    bool m_unc = false;
    bool m_subDirsScanned = false;
    bool m_filesScanned = false;
    std::vector<std::unique_ptr<LibPath>> m_subDirectories;
    std::vector<std::unique_ptr<LibPath>> m_files;
};
