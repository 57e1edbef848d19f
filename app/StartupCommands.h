// Start-up commands: a command string split into words, the first naming a command that runs with
// the others as its arguments; the builders that make the commands, kept in one engine-wide list.
#pragma once
#include <string_view>

#include "foundation/DCArray.h"
#include "foundation/LinkedList.h"
#include "foundation/String.h"

// The console channel of the start-up commands.
inline constexpr std::string_view kCommandLineChannel = "CommandLine";
// The characters that separate the words of a command string by default.
inline constexpr std::string_view kCommandLineDelimiters = " \t\n\r";

// One command of a command string. Made by its builder for one run, then destroyed.
class GameEngineCommand : public ListNode<GameEngineCommand, 0> {
public:
    // Runs the command with the words after its name; false makes the run entry report the command
    // string as a command-line error.
    virtual bool Execute(const DCArray<String>& arguments) = 0;
    virtual ~GameEngineCommand();

    // Whether the command wants the engine's run on a thread of its own: no command of this engine
    // does.
    bool mbRunOnOwnThread = false;
    // What the command answers to the run entry; empty unless the command writes into it. A first
    // result "false" makes the run's exit code 1.
    DCArray<String> mResults;
};

// Makes the command of one name.
class CommandBuilder : public ListNode<CommandBuilder, 0> {
public:
    explicit CommandBuilder(const String& name) : mName(name) {}
    virtual ~CommandBuilder();
    CommandBuilder(const CommandBuilder&) = delete;
    CommandBuilder& operator=(const CommandBuilder&) = delete;

    virtual String GetName() const { return mName; }
    // A new command; the caller deletes it.
    virtual GameEngineCommand* Create() const = 0;

private:
    String mName;
};

template <class Cmd> class CommandBuilder_Typed final : public CommandBuilder {
public:
    using CommandBuilder::CommandBuilder;
    GameEngineCommand* Create() const override { return new Cmd; }
};

// The engine-wide builder list: builders are appended at the tail, and the first whose name matches a
// command word makes the command.
LinkedList<CommandBuilder>& GetCommandBuilders();
// Appends the builders "Run", "LoadScript" and "SetLanguageDatabase" (every engine start).
void RegisterCommandBuilders();
// Deletes every builder and empties the list (every engine shutdown).
void ClearCommandBuilders();

// Whether the command named by the first word of the string (the text before the first blank) wants
// a thread of its own. False for no string, an empty one or an unknown command.
bool CommandWantsOwnThread(const char* commandString);

// Splits the string into words, turns every "/" into "\" and runs the command named by the first word
// with the other words as its arguments; its results are copied into `results` (emptied first).
// Answers the command's own answer, true for an unknown command word, and false for no string or one
// that holds no word.
bool RunCommandLine(const char* commandString, DCArray<String>& results);

// Appends the words of `text` to `words`. Runs of delimiters separate words; a word starting with a
// double or a single quote runs to the next quote of its kind (delimiters included), and each word is
// trimmed of blanks, tabs and line breaks. Empty words are dropped, except a pair of double quotes,
// which gives an empty word. A quote that is never closed starts the last word and stays in it:
//   LoadScript "my script.lua"  ->  LoadScript | my script.lua
//   a "" b ''                   ->  a | (empty) | b
//   x "open end                 ->  x | "open end
void SplitCommandLine(std::string_view text, DCArray<String>& words,
                      std::string_view delimiters = kCommandLineDelimiters);

// The run entry's command path. A string of at least two characters other than "Run " takes it.
bool IsCommandRunString(const char* commandString);
// Runs the string with RunCommandLine into `results`; a failure shows the string in a
// "Command Line Error" box. Answers the run's exit code: 1 when the first result is "false", else 0.
int RunCommandString(const char* commandString, DCArray<String>& results);
