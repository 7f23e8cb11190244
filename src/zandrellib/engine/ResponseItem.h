#pragma once
// One response item of a trial: the subject's answer, the result of its last
// evaluation and the item's running score over the test phase.

// Evaluation results.
constexpr int RESPONSE_CORRECT = 1;
constexpr int RESPONSE_WRONG = -1;
constexpr int RESPONSE_NONE = 0;
constexpr int RESPONSE_NOT_EXPECTED = 2;

// An answer keeps at most this many characters.
constexpr int RESPONSE_MAX_LENGTH = 254;

struct RESPONSE_ITEM {
    char response[256] = {};  // zero-terminated answer text
    int status = RESPONSE_NONE;
    unsigned int evaluated = 0;  // test trials evaluated 1 or -1
    unsigned int correct = 0;    // test trials evaluated 1
};
