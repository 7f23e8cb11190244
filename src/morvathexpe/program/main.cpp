// The web-page experiment runner: one argument, the script to run.
#include "MorvathProgram.h"

int main(int argc, char** argv) { return MorvathMain(argc, argv); }
