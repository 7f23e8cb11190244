#pragma once
// The section at which the editor's read of a script stopped (the trial data
// or the event section, when it failed): its lines as read, and the lines the
// model made of them then. The save writes that section back line for line,
// with the editor's changes in place of the lines they changed, so that what
// the model could not take is not lost.
#include <string>
#include <vector>

#include "ScriptKeyLines.h"

class ScriptSectionCommands;
class ScriptSectionTrialData;

class ScriptPartialSection {
public:
    void Clear();
    bool IsEmpty() const { return m_name.empty(); }
    const std::string& GetName() const { return m_name; }
    // Whether name (in any case) is the section the read stopped at.
    bool Is(const std::string& name) const;

    // Takes the failing section as the file holds it and as the model read
    // it; nothing when the section is not in the file.
    void Keep(const std::string& path, const ScriptSectionCommands& commands);
    void Keep(const std::string& path, const ScriptSectionTrialData& rows);

    // The section's lines as a save writes them, from the model as it is now
    // (commands when the section is the event section, else the rows). Lines
    // as read come back in their order; a line the editor changed takes its
    // new value; a line the editor removed (one the read had taken) goes; a
    // line the editor added comes after the line it follows in the model. A
    // line the read never took stays, unless the editor made one of the same
    // key: lost names it as "[SECTION] key=value". false when the rows' own
    // lines cannot be made.
    bool Merge(const ScriptSectionCommands& commands, const ScriptSectionTrialData& rows, ScriptKeyLines& out,
               std::vector<std::string>* lost) const;

private:
    void MergeCommands(const ScriptSectionCommands& commands, ScriptKeyLines& out) const;
    bool MergeRows(const ScriptSectionTrialData& rows, ScriptKeyLines& out, std::vector<std::string>* lost) const;
    // The lines the rows' own write gives.
    static bool WrittenLines(const ScriptSectionTrialData& rows, ScriptKeyLines& out);

    std::string m_name;
    ScriptKeyLines m_read;
    // For the event section, the key each command came from and its text.
    ScriptKeyLines m_model;
};
