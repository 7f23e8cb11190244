// The response-file joiner.
#include "CQuilPostProcessingApp.h"

int main(int argc, char** argv) { return QuilPostProcessingMain(argc, argv); }
