// Start-up registration of the logic library's type descriptions.
#include "game/logic/LogicMetaTypes.h"

#include "game/logic/Note.h"
#include "game/logic/Rule.h"
#include "game/logic/Rules.h"
#include "object/MetaHandle.h"

// Asks the getters for the rule and note descriptions and drops the returned pointers, because the
// calls themselves are what make the descriptions exist.
void RegisterLogicMetaClassDescriptions() {
    GetMetaClassDescription<Rules>();
    GetMetaClassDescription<Handle<Rules>>();
    GetMetaClassDescription<Rule>();
    GetMetaClassDescription<Handle<Rule>>();
    GetMetaClassDescription<Note>();
    GetMetaClassDescription<NoteCollection>();
}
