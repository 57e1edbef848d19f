// The engine's start-up commands: "Run", "LoadScript" and "SetLanguageDatabase".
#pragma once
#include "app/StartupCommands.h"

// Runs the game: the window opens and the main loop runs on the calling thread.
class Cmd_GameEngineRun final : public GameEngineCommand {
public:
    bool Execute(const DCArray<String>& arguments) override;
};

// Makes argument 0 the script that starts the next script state, then runs the game as "Run" does.
class Cmd_LoadScript final : public GameEngineCommand {
public:
    bool Execute(const DCArray<String>& arguments) override;
};

// Hands argument 0 to the script function "LanguageSetDatabase".
class Cmd_SetLanguageDatabase final : public GameEngineCommand {
public:
    bool Execute(const DCArray<String>& arguments) override;
};
