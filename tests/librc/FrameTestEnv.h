#pragma once
// The frame and document tests' private settings store and temp folder, set
// before anything reads them, and the offscreen application.
#include <cstdlib>
#include <string>

#include "TestSupport.h"
#include "UiHarness.h"

namespace frametest {

inline const testsupport::TempDir& Sandbox() {
    static testsupport::TempDir* dir = [] {
        auto* d = new testsupport::TempDir();
        testsupport::RemoveAtExit(d->path());
        ::setenv("XDG_CONFIG_HOME", d->file("config").c_str(), 1);
        ::setenv("ZANDREL_MACHINE_REGISTRY", d->file("machine.ini").c_str(), 1);
        uitest::EnsureApplication();
        return d;
    }();
    return *dir;
}

}  // namespace frametest
