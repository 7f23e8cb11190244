#pragma once
// The main runner's devices on SDL: the stimulus window (ZandrelView), its
// sound (ZandrelSound) and the keyboard and joystick read on their thread
// (SZandrelInput), on real time.
#include "ZandrelDevices.h"

ZandrelDevices MakeSdlZandrelDevices();
