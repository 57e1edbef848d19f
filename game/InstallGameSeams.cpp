// Installation of the game-state library into the seams below it: the scene's agent-shape questions,
// which need both the render objects and the skeletons, and the save games (the frame step's pending
// load, the placements given back as agents appear, the shutdown's clean-up of the run-time sets) and the
// shutdown of the poker odds' preflop worker. Every
// other seam keeps the default that lets the engine run without this library.
#include "game/InstallGameSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "game/AgentShapeSeams.h"
#include "game/SaveGame.h"
#include "game/poker/PokerOddsCalculator.h"
#include "scene/SceneHooks.h"

void InstallGameSeams() {
    InstallAgentShapeSeams();
    GetMetaClassDescription<SaveGame>();
    gGameSeams.SaveGameUpdate = [] { SaveGame::Update(); };
    gGameSeams.SaveGameShutdown = &SaveGame::Shutdown;
    gSceneHooks.mAgentsCreated.Add(&SaveGame::ApplyAgentInfo);
    gGameSeams.PokerOddsShutdown = &PokerOddsCalculator::Shutdown;
}
