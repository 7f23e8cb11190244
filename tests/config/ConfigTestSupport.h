#pragma once
// Helpers of the configuration tests: a private settings store, program folder
// and log folder for each test.
#include <cstdlib>
#include <string>
#include <vector>

#include "Folders.h"
#include "LibRegistry.h"
#include "RecordingPrompt.h"
#include "TestSupport.h"

namespace configtest {

// A user and machine settings store and a program folder of the test's own;
// the package key is the suite's.
class Sandbox {
public:
    Sandbox() {
        ::setenv("XDG_CONFIG_HOME", m_dir.file("config").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", m_dir.file("machine.ini").c_str(), 1);
        std::filesystem::create_directories(m_dir.path() / "programs");
        platform::SetProgramFolderForTests(ProgramFolder());
        m_registry = new LibRegistry("ZandrelPackage", "ORVIKdev");
    }
    ~Sandbox() {
        delete m_registry;
        platform::SetProgramFolderForTests(std::string());
    }

    std::string ProgramFolder() const { return m_dir.file("programs") + "/"; }
    std::string UserHive() const { return m_dir.file("config") + "/ORVIKdev/registry.ini"; }
    const testsupport::TempDir& Dir() const { return m_dir; }
    std::string File(const std::string& name) const { return m_dir.file(name); }

private:
    testsupport::TempDir m_dir;
    LibRegistry* m_registry = nullptr;
};

}  // namespace configtest
