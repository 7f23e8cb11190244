// Loads the library named on its command line, lets it keep a block, closes
// it and ends, with the leak check and options of a web-engine test program.
#include <dlfcn.h>

#include <cstdio>

#include "WebEngineLeakOptions.h"

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    void* module = ::dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 2;
    }
    auto keep = reinterpret_cast<void (*)()>(::dlsym(module, "zandrel_keep_a_block"));
    if (!keep) return 2;
    keep();
    ::dlclose(module);
    return 0;
}
