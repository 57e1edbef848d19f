// Fuzz target: the legacy dialog resource queries and setters called with arguments of every kind (names
// in any case, unknown names, ids of every kind of element, numbers out of range, NaN, tables, chores that
// load and chores that do not), over a resource with dialogs, branches, solo items, notes and texts.
#include "chore/Chore.h"
#include "chore/ChoreMeta.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogMeta.h"
#include "dialog/DialogResource.h"
#include "dialog/InstallDialogSeams.h"
#include "foundation/String.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptCallText.h"
#include "game/logic/LogicMetaTypes.h"
#include "game/logic/Note.h"
#include "lang/LangMetaTypes.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/ScriptObjectSeams.h"
#include "script/lua/Lua.h"
#include "app/seams/Seams.h"

#include <string>

namespace {

const char* const kDialogResourceFunctions[] = {
    "DialogExists",
    "DialogGetAllNames",
    "DialogGetText",
    "DialogGetSoloItemUserdata",
    "DialogGetSoloItemNumExchanges",
    "DialogGetSoloItemNotes",
    "DialogExchangeGetNumLines",
    "DialogExchangeGetChore",
    "DialogGetMissingChores",
    "DialogSetDialogBackgroundChore",
    "DialogSetBranchBackgroundChore",
};
const char* const kDialogResourceArguments[] = {
    "nil",    "'talk'", "'TALK.DLG'", "'intro'", "'start'", "'bark'", "'plaque'", "'solo'",
    "'TEXT'", "'say'",  "'lost'",     "''",      "{}",      "0/0",    "1e38",     "-1e38",
    "-1",     "0",      "1",          "2",       "3",       "4",      "true",     "string.rep('a', 300)",
};
constexpr size_t kDialogResourceMaxArguments = 5;
constexpr size_t kDialogResourceMaxCalls = 64;

// talk.dlg: "intro" with branches "start" (an enter item with a chore, an item without) and "later"; the
// solo item "bark" with a noted exchange whose chore is missing; the text "plaque".
void BuildScriptedResource(DialogResource& resource) {
    const Ptr<DialogDialog> intro = resource.NewDialog();
    intro->mName = "intro";
    const Ptr<DialogBranch> start = intro->GetBranch(0);
    start->mName = "start";
    intro->AddNewBranch()->mName = "later";
    const auto exchange = [&resource](DialogItem& item, const char* chore) {
        const Ptr<DialogExchange> made = item.AddNewExchange();
        Ptr<DialogLine> line;
        made->AddLineElem(resource.CreateLine(&line));
        line->mLangResProxy.mLangID = 1;
        if (chore)
            made->mhChore = Handle<Chore>(String(chore));
        return made;
    };
    exchange(*start->AddNewItem(DialogBranch::eEnterItems), "say.chore");
    exchange(*start->AddNewItem(DialogBranch::eChoiceItems), nullptr);
    const Ptr<DialogItem> bark = resource.NewSoloItem();
    bark->mName = "bark";
    Note* note = nullptr;
    exchange(*bark, "lost.chore")->mNotes.AddNote(&note);
    note->AddEntry().mText = "again";
    resource.NewText()->mName = "plaque";
}

} // namespace

// Whatever the arguments, no script function raises a script error.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterChoreDescriptions();
    RegisterDialogDescriptions();
    ObjCacheManager cache;
    InstallDialogSeams();
    auto* const say = new Chore;
    say->mName = "say.chore";
    cache.AddObject(String("say.chore"), say, GetMetaClassDescription<Chore>());
    auto* const resource = new DialogResource;
    resource->mName = "talk.dlg";
    BuildScriptedResource(*resource);
    cache.AddObject(String("talk.dlg"), resource, GetMetaClassDescription<DialogResource>());
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    const std::string script = ScriptCallsOf(data, size, kDialogResourceFunctions, kDialogResourceArguments,
                                             kDialogResourceMaxArguments, kDialogResourceMaxCalls);
    if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    lua_settop(L, 0);
    ScriptManager::Shutdown();
    gScriptObjectSeams = ScriptObjectSeams{};
    cache.Shutdown();
    ResetAllSeams();
    gScriptHostSeams = ScriptHostSeams{};
    return 0;
}

void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    // DialogGetAllNames('talk', 'solo'); DialogGetSoloItemNotes('talk', 'bark');
    // DialogGetMissingChores('talk').
    out.push_back({1, 2, 1, 7, 5, 2, 1, 5, 8, 1, 1});
    // DialogSetBranchBackgroundChore('talk', 'intro', 'start', 'say'); DialogExchangeGetNumLines('talk',
    // 0/0).
    out.push_back({10, 4, 1, 3, 4, 9, 6, 2, 1, 13});
}
