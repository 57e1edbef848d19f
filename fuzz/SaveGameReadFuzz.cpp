// Fuzz target: a ".save" file read as a load reads it: first into scratch objects (the check made before
// the world is torn down), then, when that passed, over the live run-time sets.
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/SaveGame.h"
#include "game/SaveGameFile.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "object/RuntimePropertySets.h"

namespace {

void RegisterSaveGameReadTypes() {
    RegisterMetaClassDescriptions();
    GetMetaClassDescription<SaveGame>();
}

} // namespace

// Whatever the bytes, both reads end cleanly and the record holds no more entries than the file had
// bytes. A file the check accepts reads over the live sets too: a load that passed its check never
// fails half-way through a torn-down world.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterSaveGameReadTypes();
    ObjCacheManager cache;
    {
        std::vector<uint8_t> bytes(data, data + size);
        SaveGame checked;
        const bool passed =
            save_file::Read(bytes, String("fuzz.save"), checked, save_file::ReadTarget::eScratch, true);
        if (uint64_t(checked.mAgentInfo.GetSize()) > size ||
            checked.mRuntimePropNames.size() + checked.mAdditionalPropNames.size() > size)
            FuzzFail("the record holds more entries than the file held bytes");
        if (passed != SaveGame::CheckSaveBytes(bytes))
            FuzzFail("the load's check and the public check disagree");
        if (passed) {
            SaveGame live;
            if (!save_file::Read(bytes, String("fuzz.save"), live, save_file::ReadTarget::eLive, true))
                FuzzFail("a save that passed the check failed over the live sets");
            if (live.mAgentInfo.GetSize() != checked.mAgentInfo.GetSize() ||
                live.mRuntimePropNames != checked.mRuntimePropNames)
                FuzzFail("the live read gave another record than the check");
        }
        SaveGame::ClearRuntimeProperties(true);
    }
    cache.Shutdown();
    return 0;
}

// Saves our own writer makes: a record with agent entries (attached and not), run-time sets of several
// kinds of values and an additional set; and the bare record in each stream form.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterSaveGameReadTypes();
    ObjCacheManager cache;
    {
        SaveGame record;
        record.mLuaDoFile = String("_boot.lua");
        SaveGame::AgentInfo& hero = record.mAgentInfo.PushBackDefault();
        hero.mAgentName = String("hero");
        hero.mPosition = Vector3(0.5f, 0.0f, 2.0f);
        SaveGame::AgentInfo& lantern = record.mAgentInfo.PushBackDefault();
        lantern.mAgentName = String("lantern");
        lantern.mbAttached = true;
        lantern.mAttachedToAgent = String("hero");
        lantern.mAttachedToNode = Symbol("hand");
        GetOrCreatePropertySet(String("journal.prop"))
            .GetObject()
            ->SetKeyValue(Symbol("Chapter"), int32_t(2));
        PropertySet* const logic = GetOrCreatePropertySet(String("runtime_game_logic.prop")).GetObject();
        logic->SetKeyValue(Symbol("Lamps"), 3.5f);
        logic->SetKeyValue(Symbol("Keeper"), String("the lamplighter"));
        GetOrCreatePropertySet(String("notes.prop")).GetObject()->SetKeyValue(Symbol("Seen"), true);
        record.mRuntimePropNames.insert(String("journal.prop"));
        record.mRuntimePropNames.insert(String("runtime_game_logic.prop"));
        record.mAdditionalPropNames.insert(String("notes.prop"));
        std::vector<uint8_t> bytes;
        if (!save_file::Write(record, String("seed.save"), bytes))
            FuzzFail("the writer cannot make a seed");
        out.push_back(std::move(bytes));
        for (int form = 0; form < kFuzzStreamForms; ++form) {
            SaveGame bare = record;
            bare.mRuntimePropNames.clear();
            bare.mAdditionalPropNames.clear();
            FuzzAppendSeed(bare, form, "seed.save", out);
        }
        SaveGame::ClearRuntimeProperties(true);
    }
    cache.Shutdown();
}
