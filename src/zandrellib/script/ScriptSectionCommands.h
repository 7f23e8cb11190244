#pragma once
// A section of trial commands (the event section every trial runs, or a break
// section): an ordered list of command lines, each a head (the command name,
// optionally after an option list in braces) and parameters in angle
// brackets. Written back under the key names X10, X20, ... Each line is taken
// apart once, when it is read or changed (TrialCommand), so a runner that
// runs the list at every trial parses none of it again.
#include <string>
#include <vector>

#include "ExpeCommands.h"
#include "ScriptKeyBase.h"
#include "ScriptSectionBase.h"
#include "TrialCommand.h"

class ScriptSectionCommands : public ScriptSectionBase {
public:
    ScriptSectionCommands();
    // An unnamed section with empty TITLE and REM holding copies of the commands.
    ScriptSectionCommands(const ScriptSectionCommands& other);
    // Replaces the commands only: name, TITLE and REM of the target stay.
    ScriptSectionCommands& operator=(const ScriptSectionCommands& other);

    // 1 when the section is present and every command name is known. The
    // section's TITLE and REM are not commands and are passed over.
    int Read(const char* file) override;
    bool Write(const char* file) override;
    void Reset() override;

    int GetCommandCount() const { return static_cast<int>(m_commands.size()); }
    // Accessors with a position outside the list give "" (or -1, false) and
    // change nothing.
    bool GetCommand(ScriptKeyBase& out, int i) const;
    int GetCommandId(int i) const;
    int GetCommandParamCount(int i) const;
    bool GetCommandFirstParam(std::string& out, int i) const;
    bool GetCommandParam(std::string& out, int i, int j) const;
    // Value of the first parameter whose first word is name and whose value
    // is not empty.
    bool GetCommandParamByName(std::string& out, const char* name, int i) const;
    // The whole recomposed value of command i.
    std::string GetCommandText(int i) const;
    // The key command i was read from; "" for a command made since. An edit
    // in place keeps it, so a save can put a command's comment back before it.
    std::string GetCommandSourceKey(int i) const;
    // Command i taken apart (an empty command, id -1, outside the list).
    const TrialCommand& GetTrialCommand(int i) const;

    // Editing; a null text changes nothing and gives false.
    bool AddCommand(const char* text);
    bool AddCommandById(int id);
    bool SetCommand(int i, const char* text);
    bool InsertCommand(int i, const char* text);
    bool RemoveCommand(int i);
    bool SetCommandParam(int i, int j, const char* text);

    void LookupCommandName(std::string& out, int id) const { out = ExpeCommands::GetCommandName(id); }
    int LookupCommandId(const char* name) const { return ExpeCommands::GetCommandId(name); }

private:
    // One command line: its key as read or set, the key name it was read
    // from ("" for one made since), and the line taken apart.
    struct Line {
        explicit Line(const ScriptKeyBase& line = ScriptKeyBase(), std::string sourceKey = std::string());
        void Take(const ScriptKeyBase& line);
        ScriptKeyBase key;
        std::string source;
        TrialCommand parsed;
    };
    bool Valid(int i) const { return i >= 0 && i < GetCommandCount(); }
    static ScriptKeyBase MakeCommand(const char* text);

    std::vector<Line> m_commands;
    ExpeCommands m_table;
};
