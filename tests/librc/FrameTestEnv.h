#pragma once
// The frame and document tests' private settings store and temp folder, set
// before anything reads them, the offscreen application, and the French
// language file (the suite's default) as the process's texts.
#include <cstdlib>
#include <string>

#include "Folders.h"
#include "LibResourceString.h"
#include "TestSupport.h"
#include "UiHarness.h"

namespace frametest {

// The built language file of that code becomes the process's texts.
inline bool LoadLanguage(const std::string& code) {
    static LibResourceString* strings = new LibResourceString();
    return strings->Init("STRING_USUAL", (platform::ProgramFolder() + "PackageString." + code).c_str());
}

inline const testsupport::TempDir& Sandbox() {
    static testsupport::TempDir* dir = [] {
        auto* d = new testsupport::TempDir();
        testsupport::RemoveAtExit(d->path());
        ::setenv("XDG_CONFIG_HOME", d->file("config").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", d->file("machine.ini").c_str(), 1);
        uitest::EnsureApplication();
        LoadLanguage("FRA");
        return d;
    }();
    return *dir;
}

}  // namespace frametest
