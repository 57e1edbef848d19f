// Installation of the game-logic library into the seams below it: the game-logic state's start-up and
// shutdown, the note categories' shutdown, and the descriptions that find ".rules" and ".note" files.
#include "game/logic/InstallLogicSeams.h"

#include "app/seams/SubsystemSeams.h"
#include "game/logic/GameLogic.h"
#include "game/logic/LogicMetaTypes.h"
#include "game/logic/Note.h"

void InstallLogicSeams() {
    RegisterLogicMetaClassDescriptions();
    gGameSeams.GameLogicLoad = &GameLogic::Load;
    gGameSeams.GameLogicRelease = &GameLogic::Release;
    gGameSeams.ToolNoteRegistryClear = &NoteCategory::ClearRegistry;
}
