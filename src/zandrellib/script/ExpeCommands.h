#pragma once
// The fixed table of trial commands, and the parser of the option list that
// may stand in braces before a command name: {ID=3,RETRIGGERABLE=1}PLAY_SOUND.
#include <string>
#include <vector>

constexpr int MAX_EXPE_COMMANDS = 50;
constexpr int MAX_EXPE_PARAMS = 20;

// Kinds of a command parameter, as the editor offers them.
constexpr int EXPE_PARAM_VALUE = 0;  // a text or a number typed by the user
constexpr int EXPE_PARAM_COLOR = 1;  // a colour
constexpr int EXPE_PARAM_FILE = 2;   // a file chosen with a file dialog

struct EXPE_COMMAND_PARAM {
    int type;
    char label[30];     // IDS_ key of the caption
    char dlgTitle[30];  // IDS_ key of the file dialog's text; "" for other types
    char ext[30];       // extension the file dialog offers
    char keyword[30];   // name written before the value; "" when taken by position
};

struct EXPE_COMMAND {
    int id;              // 0 in an empty slot
    char name[80];       // as written in scripts; "" in an empty slot
    char listLabel[80];  // IDS_ key of the editor's list label; "" when none
    int paramCount;      // 0 to MAX_EXPE_PARAMS
    EXPE_COMMAND_PARAM params[MAX_EXPE_PARAMS];
};

// Slots 0 to 20 hold the commands; the others are empty (id 0, no name).
extern const EXPE_COMMAND ExpeCommandTable[MAX_EXPE_COMMANDS];

// Command numbers of the table.
constexpr int EXPE_CMD_REM = 1;
constexpr int EXPE_CMD_BEGIN = 2;
constexpr int EXPE_CMD_END = 3;
constexpr int EXPE_CMD_DISPLAY_TEXT = 4;
constexpr int EXPE_CMD_DISPLAY_FILEBMP = 5;
constexpr int EXPE_CMD_CLEAR_SCREEN = 6;
constexpr int EXPE_CMD_PLAY_SOUND = 7;
constexpr int EXPE_CMD_WAIT = 8;
constexpr int EXPE_CMD_GET_INPUT = 9;
constexpr int EXPE_CMD_START_CHRONO = 10;
constexpr int EXPE_CMD_INSTRUCTIONS_READ = 11;
constexpr int EXPE_CMD_SHOW_TEMPLATE = 12;
constexpr int EXPE_CMD_SHOW_MARK = 13;
constexpr int EXPE_CMD_REPLACE_STRING = 14;
constexpr int EXPE_CMD_SHOW_NEXT_TRIAL_MARK = 15;
constexpr int EXPE_CMD_NEXT_TRIAL_AUTO = 16;
constexpr int EXPE_CMD_NEXT_TRIAL = 17;
constexpr int EXPE_CMD_POST_RESPONSES = 18;
constexpr int EXPE_CMD_GET_RESPONSES = 19;
constexpr int EXPE_CMD_RESET_SCORE = 20;
constexpr int EXPE_CMD_FINISHED = 21;

class ExpeCommands {
public:
    ExpeCommands() = default;
    ~ExpeCommands() = default;

    // Each operation with a command text parses it first (replacing the item
    // list); a null text works on the items of the last parse.
    int ParseParams(const char* command);
    int GetParamCount(const char* command = nullptr);
    std::string GetParam(int i, const char* command = nullptr);       // "" outside the list
    std::string GetParamName(int i, const char* command = nullptr);   // before the first "="
    std::string GetParamValue(int i, const char* command = nullptr);  // after the first "="
    std::string GetParamValueByName(const char* name, const char* command = nullptr);
    bool HasId(const char* command = nullptr);
    int GetId(const char* command = nullptr);
    int GetRetriggerable(const char* command = nullptr);

    // Table look-ups; they keep no state.
    static int GetCommandId(const char* text);       // -1 when no slot has the name
    static std::string GetCommandName(int id);       // "" when no slot has the number
    static const EXPE_COMMAND* FindCommand(int id);  // nullptr when none (0 included)
    static std::string Trim(const char* text);

private:
    void ParseIfGiven(const char* command);
    std::vector<std::string> m_items;
};
