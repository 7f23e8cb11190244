/*
 * Holds the trial-order page's choices for one order key. Load takes the key's first block and
 * keeps a copy, so IsAsLoaded can tell whether the user changed anything. The Choose handlers and
 * DrawRandomList edit the block, sequence, bounds and list. Check tests them for Next and sets the
 * flag that makes Write leave the key alone, so Write must follow a Check. Bounds of -1 stand for
 * the first and last trial and are resolved by DrawRandomList and Check.
 */
#include "TrialOrderChoice.h"

#include "DataRandom.h"
#include "Numbers.h"
#include "ScriptKeyTrialOrder.h"

void TrialOrderChoice::Load(const std::string& definition, int first, int last) {
    // "RANDOM" with bounds 0 and 0 means all trials: the bounds become 1 to the trial count, so
    // with 10 trials the block below is kAllTrials.
    if (first == 0 && last == 0 && definition == "RANDOM") {
        first = 1;
        last = trialCount;
    }
    min = first;
    max = last;
    // The full range from 1, or any single trial (max == min), counts as all trials. With 10
    // trials, 1-10 and 5-5 give kAllTrials, while 2-10 gives kSelection.
    block = (max - min == trialCount - 1 && min == 1) || max == min ? kAllTrials : kSelection;
    if (definition == "RANDOM") {
        sequence = kRandom;
    } else if (definition == " ") {
        sequence = kNormal;
    } else {
        sequence = kPredefined;
        list = definition;
    }
    // The copy IsAsLoaded compares against is taken after the bounds were set, so a RANDOM 0/0
    // load compares as 1 to the trial count.
    m_loaded = {block, sequence, min, max, list};
    m_wasLoaded = true;
    m_keepLoaded = false;
}

// False before any Load, whatever the fields hold.
bool TrialOrderChoice::IsAsLoaded() const {
    return m_wasLoaded && block == m_loaded.block && sequence == m_loaded.sequence && min == m_loaded.min &&
           max == m_loaded.max && list == m_loaded.list;
}

bool TrialOrderChoice::ChooseAllTrials() {
    // The bounds are set before the count check, so a refusal still leaves them at 1 and the trial
    // count.
    min = 1;
    max = trialCount;
    if (trialCount <= 0) {
        block = kNoBlock;
        return false;
    }
    block = kAllTrials;
    return true;
}

bool TrialOrderChoice::ChooseSelection() {
    if (trialCount <= 0) {
        block = kNoBlock;
        return false;
    }
    block = kSelection;
    // Both 0 or both -1 mean no range was given, so the selection starts at the full range. Any
    // other bounds are kept, a single trial included.
    if ((min == 0 && max == 0) || (min == -1 && max == -1)) {
        min = 1;
        max = trialCount;
    }
    return true;
}

bool TrialOrderChoice::ChooseSequence(Sequence chosen) {
    // There is no sequence without a block: the sequence is cleared and the page says why.
    if (block == kNoBlock) {
        sequence = kNoSequence;
        return false;
    }
    sequence = chosen;
    return true;
}

bool TrialOrderChoice::DrawRandomList(DataRandom& random, const char** message) {
    // -1 bounds stand for the first and last trial.
    if (min == -1) min = 1;
    if (max == -1) max = trialCount;
    if (trialCount < 2) {
        list.clear();
        *message = "IDS_MSG8";
        return false;
    }
    if (block == kNoBlock) {
        sequence = kNoSequence;
        *message = "IDS_MSG7";
        return false;
    }
    // All trials are 1 to the trial count, whatever Min held before.
    const bool all = block == kAllTrials;
    // n is one less than the number of trials drawn. All of 10 trials gives n = 9, and a selection
    // from 3 to 7 gives n = 4. n is taken before 0 bounds are replaced, so min 0 with max 7 gives
    // n = 7.
    const int n = all ? trialCount - 1 : max - min;
    if (min == 0) min = 1;
    if (max == 0) max = trialCount;
    // Each drawn value is shifted by base: a selection from 3 to 7 writes five numbers, each a
    // drawn value plus 3, separated by blanks.
    const int base = all ? 1 : min;
    list.clear();
    // A selection whose max is below min draws nothing and leaves an empty list, yet still counts
    // as success.
    if (n < 0) return true;
    random.Init(n + 1);
    for (int i = 0; i <= n; ++i) {
        if (i > 0) list += ' ';
        list += std::to_string(random.GetAt(i) + base);
    }
    return true;
}

TrialOrderChoice::Refusal TrialOrderChoice::Check() {
    // Compared before the -1 bounds take their meaning: Load keeps them so.
    const bool asLoaded = IsAsLoaded();
    // Cleared first, so a refusal never leaves an earlier keep flag for Write.
    m_keepLoaded = false;
    if (min == -1) min = 1;
    if (max == -1) max = trialCount;
    // The checks run in a fixed order, and only the first one that fails is reported.
    if (trialCount < 2) return Refusal::CaptureData;
    if (min >= max) {
        // A min equal to max passes only when it is unchanged since Load, such as a loaded <7-7>.
        // A min above max is refused in every case.
        if (!asLoaded || min != max) return Refusal::MinNotBelowMax;
        m_keepLoaded = true;
    }
    if (max > trialCount || max < 1) return Refusal::MaxOutside;
    if (min > trialCount || min < 1) return Refusal::MinOutside;
    if (sequence == kPredefined) {
        std::size_t from = 0;
        // The added blank lets the loop take the last number too: "3 1 2" becomes "3 1 2 " and
        // yields 3, 1 and 2.
        const std::string items = list + ' ';
        for (std::size_t blank; (blank = items.find(' ', from)) != std::string::npos; from = blank + 1)
            if (platform::AtoI(items.substr(from, blank - from).c_str()) > trialCount) return Refusal::ListAboveCount;
        // Trailing blanks are dropped only once every number has passed.
        list.erase(list.find_last_not_of(' ') + 1);
    }
    return Refusal::None;
}

void TrialOrderChoice::Write(ScriptKeyTrialOrder& key) const {
    // A single-trial value that Check let through stays in the key exactly as loaded.
    if (m_keepLoaded) return;
    switch (sequence) {
        case kRandom:
            // All trials are written with -1 as the lower bound; a selection passes its own
            // bounds, upper bound first.
            if (block == kAllTrials)
                key.SetRandom(trialCount, -1);
            else
                key.SetRandom(max, min);
            break;
        case kPredefined:
            key.SetList(list.c_str());
            break;
        case kNormal:
            if (block == kAllTrials)
                key.SetSequence(trialCount, 1);
            else
                key.SetSequence(max, min);
            break;
        // With no sequence chosen, nothing is written.
        default:
            break;
    }
}
