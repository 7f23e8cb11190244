#pragma once
// One response key of the INPUT key: the category an answer gets when the
// subject presses the key. Both texts are cut to fit with their ending zero.
#include <cstring>

struct CHOICEKEY {
    char category[64];
    char key[32];
};
