// The experiment-script editor: an optional argument, the script to open.
#include "CQuilGenScriptApp.h"

int main(int argc, char** argv) { return QuilGenScriptMain(argc, argv); }
