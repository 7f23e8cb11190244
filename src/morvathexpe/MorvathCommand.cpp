/*
 * Parses a command's text once into its key, keeps the text verbatim, and looks up its table
 * number.
 */
#include "MorvathCommand.h"

#include "ExpeCommands.h"

MorvathCommand MorvathCommand::Of(const std::string& text) {
    MorvathCommand command;
    command.text = text;
    command.key.SetValue(text.c_str());
    command.id = ExpeCommands::GetCommandId(command.key.GetHead().c_str());
    return command;
}
