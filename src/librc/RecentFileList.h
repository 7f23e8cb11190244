#pragma once
// The recent files of a program, newest first, kept in the program's own key
// of the user settings ("Software\ORVIKdev\<program>\Recent File List",
// values File1, File2, ...). Paths are bytes of the file system, kept absolute
// and normalised, so that an entry names the same file from any working
// folder and a file is listed once. CMainFrame owns one and shows it in its
// File menu.
#include <string>
#include <vector>

class RecentFileList {
public:
    RecentFileList(std::string programName, int size);

    // The list as stored (missing or empty values are skipped).
    void Load();
    // Puts a path at the head (a path already listed moves up) and stores
    // the list.
    void Add(const std::string& path);
    // Removes a path (a file that could not be opened) and stores the list.
    void Remove(const std::string& path);
    const std::vector<std::string>& GetPaths() const { return m_paths; }
    int GetSize() const { return m_size; }
    std::string GetKeyPath() const;

    // The absolute, normalised form of a path ("" for none).
    static std::string Normalise(const std::string& path);

private:
    void Store() const;

    std::string m_programName;
    int m_size;
    std::vector<std::string> m_paths;
};
