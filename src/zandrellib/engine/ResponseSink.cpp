#include "ResponseSink.h"

// Out of line, so the class's type information lives here and a program that
// uses only a sink does not pull in the whole engine.
ResponseSink::~ResponseSink() = default;
