#pragma once
// A program's own world for an interface test: a settings store, a program
// folder holding the suite's language files as built, and a folder for the
// test's files. Made before the program starts, undone after it ends.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "Folders.h"
#include "TestSupport.h"

namespace testsupport {

class ProgramSandbox {
public:
    ProgramSandbox() {
        ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", m_dir.file("machine.ini").c_str(), 1);
        const std::string built = platform::ProgramFolder();
        std::filesystem::create_directories(m_dir.path() / "programs");
        std::filesystem::create_directories(m_dir.path() / "data");
        for (const char* code : {"FRA", "ENG"}) {
            std::filesystem::copy_file(built + "PackageString." + code, ProgramFolder() + "PackageString." + code);
        }
        platform::SetProgramFolderForTests(ProgramFolder());
    }
    ~ProgramSandbox() { platform::SetProgramFolderForTests(std::string()); }
    ProgramSandbox(const ProgramSandbox&) = delete;
    ProgramSandbox& operator=(const ProgramSandbox&) = delete;

    // Ends with "/".
    std::string ProgramFolder() const { return m_dir.file("programs") + "/"; }
    // Ends with "/".
    std::string DataFolder() const { return m_dir.file("data") + "/"; }
    std::string Data(const std::string& name) const { return DataFolder() + name; }
    std::string LanguageFile(const std::string& code) const { return ProgramFolder() + "PackageString." + code; }
    const TempDir& Dir() const { return m_dir; }

private:
    TempDir m_dir;
};

}  // namespace testsupport
