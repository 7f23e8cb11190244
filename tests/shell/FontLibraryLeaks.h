#pragma once
// The system's font library keeps its caches for the life of the process; the
// leak checker is told so. Included by one file of each shell test program and
// of the runner the tests start, which opens its window and so its fonts.
// A program that links the device host takes the host's list instead, which
// names the font library too.
extern "C" __attribute__((used, weak)) const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
