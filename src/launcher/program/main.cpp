// The launcher of the Zandrel suite: no argument.
#include "CSQuilManagerApp.h"

int main(int argc, char** argv) { return SQuilManagerMain(argc, argv); }
