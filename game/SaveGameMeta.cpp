// The type descriptions of the save record: "class SaveGame" (extension "save") and its agent entries,
// both serialised member by member in the order listed.
#include "game/SaveGame.h"
#include "object/MetaClassTable.h"
#include "object/MetaContainers.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaFoundationTypes.h"

// Member tables for the save record and its agent entries, from which the type descriptions at the
// end are built.
template <> struct MetaTypeTable<SaveGame::AgentInfo> {
    static constexpr const char* kName = "struct SaveGame::AgentInfo";
    // mbApplied is not listed, so the file never carries it: which placements ApplyAgentInfo has
    // given back is known only to the running game.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&SaveGame::AgentInfo::mAgentName>("mAgentName"),
        MetaMember<&SaveGame::AgentInfo::mPosition>("mPosition"),
        MetaMember<&SaveGame::AgentInfo::mQuaternion>("mQuaternion"),
        MetaMember<&SaveGame::AgentInfo::mbAttached>("mbAttached"),
        MetaMember<&SaveGame::AgentInfo::mAttachedToAgent>("mAttachedToAgent"),
        MetaMember<&SaveGame::AgentInfo::mAttachedToNode>("mAttachedToNode"),
    };
};

template <> struct MetaTypeTable<SaveGame> {
    static constexpr const char* kName = "class SaveGame";
    static constexpr const char* kExtension = SaveGame::kExtension;
    // The two name sets also tell save_file::Read how many stored sets follow the record and in
    // what order: run-time ones first, then additional ones, as Write streams them.
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&SaveGame::mLuaDoFile>("mLuaDoFile"),
        MetaMember<&SaveGame::mAgentInfo>("mAgentInfo"),
        MetaMember<&SaveGame::mRuntimePropNames>("mRuntimePropNames"),
        MetaMember<&SaveGame::mAdditionalPropNames>("mAdditionalPropNames"),
    };
};

template <> MetaClassDescription* GetMetaClassDescription<SaveGame::AgentInfo>() {
    return MetaClassDescriptionFromTable<SaveGame::AgentInfo>();
}
// Write and Read both serialise through this description, so a change to the table changes both
// directions.
template <> MetaClassDescription* GetMetaClassDescription<SaveGame>() {
    return MetaClassDescriptionFromTable<SaveGame>();
}
