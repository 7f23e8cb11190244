// A tiny program built with its version block; the version-block test reads
// the block back from this file, and the program checks that it can read its
// own (exit code 0 when it can).
#include <cstdio>

#include "SystemAppVersion.h"

int main() {
    SystemAppVersion self;
    std::printf("%s %s\n", self.GetProductName().c_str(), self.GetProductVersion(4).c_str());
    return self.IsValid() && self.GetCompanyName() == "ORVIKdev" ? 0 : 1;
}
