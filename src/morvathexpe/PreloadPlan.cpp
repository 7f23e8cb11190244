#include "PreloadPlan.h"

#include <algorithm>

#include "ExpeCommands.h"

PreloadPlan PreloadPlan::For(const std::vector<Line>& lines) {
    PreloadPlan plan;
    const int count = static_cast<int>(lines.size());
    int page = -1;
    for (int i = 0; i < count && page < 0; ++i) {
        if (lines[i].id == EXPE_CMD_NEXT_TRIAL_AUTO) return plan;
        if (lines[i].id == EXPE_CMD_SHOW_TEMPLATE) page = i;
    }
    if (page < 0 || DependsOnAnswer(lines[page].text)) return plan;
    int end = page + 1;
    while (end < count) {
        const int id = lines[end].id;
        const bool pageCommand =
            id == EXPE_CMD_REPLACE_STRING || id == EXPE_CMD_SHOW_MARK || id == EXPE_CMD_SHOW_NEXT_TRIAL_MARK;
        if (!pageCommand || DependsOnAnswer(lines[end].text)) break;
        ++end;
    }
    plan.templateLine = page;
    plan.aheadEnd = end;
    return plan;
}

std::optional<int> PreloadPlan::NextTrialIndex(const Phase& phase) {
    if (!phase.eventSectionActive || phase.phaseTrialIndex < 0) return std::nullopt;
    const int index = phase.phaseTrialIndex;
    const int count = phase.training ? phase.trainingCount : phase.trialCount;
    if (index >= count) return std::nullopt;
    if (std::find(phase.breakTrials.begin(), phase.breakTrials.end(), index) != phase.breakTrials.end())
        return std::nullopt;
    return index;
}
