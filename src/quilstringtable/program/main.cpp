// The string-table editor.
#include "CQuilStringTableApp.h"

int main(int argc, char** argv) { return QuilStringTableMain(argc, argv); }
