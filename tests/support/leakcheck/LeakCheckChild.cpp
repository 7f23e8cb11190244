// Loads the library named on its command line, lets it keep a block or call
// back into this program as the mode after it says, closes it and ends, with
// the leak check and options of a web-engine test program.
//
// It all runs on a thread that has ended before the check: the blocks'
// addresses passed through that thread's stack and registers, and a copy left
// on the stack of a thread still running would make a block look reachable.
#include <dlfcn.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

#include "WebEngineLeakOptions.h"

namespace {

void* g_module = nullptr;
void* volatile g_block = nullptr;

template <typename Function>
Function Entry(const char* name) {
    return reinterpret_cast<Function>(::dlsym(g_module, name));
}

// This program's own leak, in the library's callback.
[[gnu::noinline]] void ChildKeepsABlock() {
    char* block = new char[72];
    std::memset(block, 2, 72);
    g_block = block;
    g_block = nullptr;
}

// The library's own block, allocated in its callback into this program.
[[gnu::noinline]] void ChildHasTheLibraryKeepABlock() { Entry<void (*)()>("zandrel_keep_a_block")(); }

int Run(const char* path, const std::string& mode) {
    g_module = ::dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!g_module) {
        std::fprintf(stderr, "%s\n", ::dlerror());
        return 2;
    }
    const auto keep = Entry<void (*)()>("zandrel_keep_a_block");
    const auto keepHolding = Entry<void (*)(void*)>("zandrel_keep_a_block_holding");
    const auto callBack = Entry<void (*)(void (*)())>("zandrel_call_back");
    if (!keep || !keepHolding || !callBack) return 2;
    if (mode == "keep") {
        keep();
    } else if (mode == "call-back") {
        callBack(&ChildKeepsABlock);
    } else if (mode == "call-back-to-keep") {
        callBack(&ChildHasTheLibraryKeepABlock);
    } else if (mode == "hand-over") {
        // A block of this program's that only the library's kept block holds.
        char* block = new char[72];
        std::memset(block, 3, 72);
        keepHolding(block);
    } else {
        return 2;
    }
    ::dlclose(g_module);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2 && argc != 3) return 2;
    const std::string mode = argc == 3 ? argv[2] : "keep";
    int status = 2;
    std::thread([&] { status = Run(argv[1], mode); }).join();
    return status;
}
