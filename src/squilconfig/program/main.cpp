// The subject and script configuration program: an optional configuration
// file to open.
#include "SConfigApp.h"

int main(int argc, char** argv) { return SQuilConfigMain(argc, argv); }
