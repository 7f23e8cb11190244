/*
 * Turns a script key line into a TrialCommand once: the command id comes from the line head, and
 * parameter 0 and each named parameter are parsed into a TrialText; Named then looks values up by
 * exact name.
 */
#include "TrialCommand.h"

#include "ExpeCommands.h"
#include "ScriptKeyBase.h"

TrialCommand TrialCommand::Of(const ScriptKeyBase& line) {
    TrialCommand command;
    command.id = ExpeCommands::GetCommandId(line.GetHead().c_str());
    command.first = TrialText::Of(line.GetParam(0));
    for (int j = 0; j < line.GetParamCount(); ++j) {
        const std::string name = line.GetParamName(j);
        const std::string value = line.GetParamValue(j);
        bool seen = false;
        for (auto& [known, text] : command.named) {
            if (known != name) continue;
            seen = true;
            // A later parameter of the same name stands in for an empty one.
            if (text.text.empty()) text = TrialText::Of(value);
            break;
        }
        // Names keep the order in which they first appear; e.g. two X parameters, the first empty
        // and the second 5, leave one X entry with text 5.
        if (!seen) command.named.emplace_back(name, TrialText::Of(value));
    }
    return command;
}

const TrialText& TrialCommand::Named(const char* name) const {
    static const TrialText none;
    if (!name) return none;
    for (const auto& [known, text] : named)
        if (known == name) return text;
    return none;
}
