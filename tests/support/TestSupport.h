#pragma once
// Small helpers shared by the test programs.
#include <filesystem>
#include <string>

namespace testsupport {

// A fresh folder removed with everything in it when the object goes away.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return m_path; }
    std::string file(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// Removes the folder with everything in it when the process exits: for the
// folder of an environment that a whole test program shares and never deletes
// (it holds the application object, which must outlive every test).
void RemoveAtExit(const std::filesystem::path& folder);

// Whole content of a file as bytes ("" when it cannot be read).
std::string ReadAll(const std::string& path);
// Writes bytes to a file, replacing it.
void WriteAll(const std::string& path, const std::string& bytes);
// tests/fixtures of the source tree.
std::filesystem::path FixturesDir();
// True when the process runs as root (permission tests skip themselves then).
bool RunningAsRoot();

}  // namespace testsupport
