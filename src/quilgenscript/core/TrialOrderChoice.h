#pragma once
// What the trial-order page shows of an order key and writes back: which
// trials (all, or a selection from min to max) and in which sequence
// (random, a predefined list, or the natural order), for the first block of
// TRIAL_ORDER or TRAINING_ORDER.
#include <string>

class DataRandom;
class ScriptKeyTrialOrder;

class TrialOrderChoice {
public:
    enum Block { kNoBlock = -1, kAllTrials = 0, kSelection = 1 };
    enum Sequence { kNoSequence = -1, kRandom = 0, kPredefined = 1, kNormal = 2 };
    // Why Next is refused; the page names the message and, where said, the
    // trial count.
    enum class Refusal { None, CaptureData, MinNotBelowMax, MaxOutside, MinOutside, ListAboveCount };

    explicit TrialOrderChoice(int trialCount) : trialCount(trialCount) {}

    // The choices from the key's first block, as the order key defines it:
    // "RANDOM" with its bounds (0 and 0 for all trials), " " for a range,
    // else the list with its smallest and largest number.
    void Load(const std::string& definition, int first, int last);

    // Radio handlers; false when the page says why nothing was chosen
    // (IDS_MSG_CAPTURE_DATA for a block, IDS_MSG7 for a sequence).
    bool ChooseAllTrials();
    bool ChooseSelection();
    bool ChooseSequence(Sequence chosen);
    // The Random button: a permutation of the block's trials into the list.
    // Refusal CaptureData stands for IDS_MSG8 (fewer than two trials) here;
    // MinNotBelowMax is not used. false with the message key in *message.
    bool DrawRandomList(DataRandom& random, const char** message);

    // Next and Finish: the checks, in order; the list loses its trailing
    // blanks. A first trial that is not below the last one is refused only
    // when the user made it so: a value loaded from the script that shows
    // as one trial (<5>, <7-7>, which the runner accepts) passes unchanged.
    Refusal Check();
    // Writes the chosen block into the key; no sequence leaves it alone, and
    // neither does a single-trial value passed unchanged (the page could only
    // write it back as something else).
    void Write(ScriptKeyTrialOrder& key) const;
    // The choices are still those Load made.
    bool IsAsLoaded() const;
    // The last Check passed a loaded single-trial value: Write keeps the key.
    bool KeepsTheLoadedValue() const { return m_keepLoaded; }

    int block = kNoBlock;
    int sequence = kNoSequence;
    int min = 0;
    int max = 0;
    std::string list;
    int trialCount;

private:
    struct Loaded {
        int block, sequence, min, max;
        std::string list;
    };
    Loaded m_loaded{kNoBlock, kNoSequence, 0, 0, std::string()};
    bool m_wasLoaded = false;
    // Check let a loaded single-trial value through: Write keeps the key.
    bool m_keepLoaded = false;
};
