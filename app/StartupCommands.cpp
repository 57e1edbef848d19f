// The command builder list and running a command string: finding the command, running it, and the run
// entry's handling of its answer.
#include "app/StartupCommands.h"

#include <cstring>
#include <memory>

#include "app/StartupCommandTypes.h"
#include "platform/MessageBox.h"

namespace {

// The command string that shows the window as if there were none.
const char* const kPlainRunString = "Run ";
// Shorter strings hold no command.
constexpr size_t kMinCommandStringLength = 2;
const char* const kCommandLineErrorCaption = "Command Line Error";
// A first result of this text fails the run.
const char* const kFailedResult = "false";

// The first builder of that name; names match byte for byte, case included.
const CommandBuilder* FindCommandBuilder(std::string_view name) {
    const LinkedList<CommandBuilder>& builders = GetCommandBuilders();
    for (const CommandBuilder* builder = builders.GetHead(); builder; builder = builders.GetNext(builder))
        if (builder->GetName().View() == name)
            return builder;
    return nullptr;
}

} // namespace

GameEngineCommand::~GameEngineCommand() = default;
CommandBuilder::~CommandBuilder() = default;

LinkedList<CommandBuilder>& GetCommandBuilders() {
    static LinkedList<CommandBuilder> builders;
    return builders;
}

void RegisterCommandBuilders() {
    LinkedList<CommandBuilder>& builders = GetCommandBuilders();
    builders.PushTail(new CommandBuilder_Typed<Cmd_GameEngineRun>(String("Run")));
    builders.PushTail(new CommandBuilder_Typed<Cmd_LoadScript>(String("LoadScript")));
    builders.PushTail(new CommandBuilder_Typed<Cmd_SetLanguageDatabase>(String("SetLanguageDatabase")));
}

void ClearCommandBuilders() {
    GetCommandBuilders().DeleteAll();
}

bool CommandWantsOwnThread(const char* commandString) {
    if (!commandString || !*commandString)
        return false;
    const std::string_view text(commandString);
    const CommandBuilder* const builder = FindCommandBuilder(text.substr(0, text.find(' ')));
    if (!builder)
        return false;
    const std::unique_ptr<GameEngineCommand> command(builder->Create());
    return command->mbRunOnOwnThread;
}

bool RunCommandLine(const char* commandString, DCArray<String>& results) {
    results.Clear();
    if (!commandString || !*commandString)
        return false;
    DCArray<String> words;
    SplitCommandLine(commandString, words);
    // Only delimiters: there is no command to run.
    if (words.GetSize() == 0)
        return false;
    for (int i = 0; i < words.GetSize(); ++i)
        words[i].ReplaceForwardSlashes();

    const CommandBuilder* const builder = FindCommandBuilder(words[0].View());
    // An unknown command is no error: the run goes on as without a command.
    if (!builder)
        return true;
    DCArray<String> arguments;
    for (int i = 1; i < words.GetSize(); ++i)
        arguments.PushBack(words[i]);
    const std::unique_ptr<GameEngineCommand> command(builder->Create());
    const bool ok = command->Execute(arguments);
    results = command->mResults;
    return ok;
}

bool IsCommandRunString(const char* commandString) {
    return commandString && std::strlen(commandString) >= kMinCommandStringLength &&
           std::strcmp(commandString, kPlainRunString) != 0;
}

int RunCommandString(const char* commandString, DCArray<String>& results) {
    if (!RunCommandLine(commandString, results))
        platform::ShowMessageBox(kCommandLineErrorCaption, commandString);
    return results.GetSize() > 0 && results[0] == kFailedResult ? 1 : 0;
}
