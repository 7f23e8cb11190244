#include "PreloadPlan.h"

#include <algorithm>
#include <string_view>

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

namespace {

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool Letter(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }
bool Space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/'; }

// Whether a tag, lowered and without its angle brackets, makes its page act.
bool TagActs(std::string_view tag) {
    size_t i = 0;
    while (i < tag.size() && Space(tag[i])) ++i;
    size_t n = i;
    while (n < tag.size() && Letter(tag[n])) ++n;
    const std::string_view name = tag.substr(i, n - i);
    // Code, or a page of its own that may hold code.
    for (std::string_view acting : {"script", "iframe", "frame", "object", "embed", "applet"})
        if (name == acting) return true;
    // An event handler (on...=), media that start by themselves. An attribute
    // follows a space, so none starts the tag ("!doctype" has no name).
    for (size_t p = std::max<size_t>(n, 1); p < tag.size(); ++p) {
        if (!Space(tag[p - 1]) || !Letter(tag[p])) continue;
        size_t e = p;
        while (e < tag.size() && (Letter(tag[e]) || tag[e] == '-')) ++e;
        const std::string_view attribute = tag.substr(p, e - p);
        if (attribute == "autoplay") return true;
        size_t q = e;
        while (q < tag.size() && Space(tag[q]) && tag[q] != '/') ++q;
        const bool valued = q < tag.size() && tag[q] == '=';
        if (valued && attribute.size() > 2 && attribute.substr(0, 2) == "on") return true;
        // A page that moves on by itself.
        if (valued && attribute == "http-equiv") {
            ++q;
            while (q < tag.size() && (Space(tag[q]) || tag[q] == '"' || tag[q] == '\'')) ++q;
            if (tag.substr(q, 7) == "refresh") return true;
        }
        p = e;
    }
    return false;
}

}  // namespace

bool PreloadPlan::RunsOnItsOwn(const std::string& html) {
    // Read by hand, not with a regular expression, whose matcher recurses
    // with the length of what it reads: a page with a large inline picture
    // would exhaust the experiment thread's stack.
    std::string text(html.size(), '\0');
    std::transform(html.begin(), html.end(), text.begin(), Lower);
    for (size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        size_t end = text.find('>', at + 1);
        if (end == std::string::npos) end = text.size();
        if (TagActs(std::string_view(text).substr(at + 1, end - at - 1))) return true;
    }
    return false;
}
