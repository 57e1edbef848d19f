// The script functions that read a running legacy dialog: the choices of its current branch, its active
// dialog, the controller of its current line, and facts of its current item and exchange.
#include "anim/PlaybackController.h"
#include "chore/Chore.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogManager.h"
#include "foundation/BracketedText.h"
#include "lang/DialogUI.h"
#include "lang/DirectorsComments.h"
#include "lang/TimedText.h"
#include "render/C3Texture.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptControllerArg.h"
#include "scriptapi/ScriptDialogArgs.h"

namespace {

// The instance of argument 1 and the choice number of argument 2 (from 1), taken as the runtime's index
// (from 0) when the instance has that choice.
struct ChoiceArgs {
    DialogInstance* mpInstance = nullptr;
    int32_t mIndex = -1;
    explicit ChoiceArgs(lua_State* L) {
        DialogInstance* const instance = ScriptFindDialogInstance(ScriptArgToDialogID(L, 1));
        const int32_t number = ScriptArgToDialogID(L, 2);
        lua_settop(L, 0);
        if (instance && number >= 1 && number <= instance->GetNumChoices()) {
            mpInstance = instance;
            mIndex = number - 1;
        }
    }
    explicit operator bool() const { return mpInstance != nullptr; }
};

// The text as the player is shown it: without director's comments unless the preference keeps them.
int PushShownText(lua_State* L, String text) {
    if (ShouldStripDirectorsComments())
        StripBracketedText(text);
    lua_pushlstring(L, text.data(), text.size());
    return lua_gettop(L);
}

int PushText(lua_State* L, const String& text) {
    lua_pushlstring(L, text.data(), text.size());
    return lua_gettop(L);
}

// The handle's script object when its resource is loaded or loads now; nil otherwise.
int PushLoadedHandle(lua_State* L, const HandleBase& handle) {
    if (handle.IsEmpty() || !handle.HasObject()) {
        lua_pushnil(L);
        return lua_gettop(L);
    }
    ScriptPushHandleObject(L, handle);
    return lua_gettop(L);
}

int PushControllerOrNil(lua_State* L, const Ptr<PlaybackController>& controller) {
    ScriptPushController(L, controller.get());
    return lua_gettop(L);
}

// The item instance a query of argument 1 reads: the instance's solo item, else its current item.
DialogItemInstance* QueriedItem(lua_State* L) {
    DialogInstance* const instance = ScriptFindDialogInstance(ScriptArgToDialogID(L, 1));
    lua_settop(L, 0);
    return instance ? instance->GetCurrentItemInstance() : nullptr;
}

// DialogGetNumChoices(id): the choices of the instance's current branch; -1 for an unknown id.
int luaDialogGetNumChoices(lua_State* L) {
    lua_checkstack(L, 2);
    const DialogInstance* const instance = ScriptFindDialogInstance(ScriptArgToDialogID(L, 1));
    lua_settop(L, 0);
    lua_pushinteger(L, instance ? instance->GetNumChoices() : -1);
    return lua_gettop(L);
}

// DialogGetChoiceDispText(id, n): the n-th choice's display text, shown as the player sees it; "" when
// there is no such choice.
int luaDialogGetChoiceDispText(lua_State* L) {
    lua_checkstack(L, 2);
    const ChoiceArgs choice(L);
    return choice ? PushShownText(L, choice.mpInstance->GetChoiceDispText(choice.mIndex))
                  : PushText(L, String());
}

// DialogGetChoiceFirstLine(id, n): the text of the n-th choice's first line, likewise.
int luaDialogGetChoiceFirstLine(lua_State* L) {
    lua_checkstack(L, 2);
    const ChoiceArgs choice(L);
    return choice ? PushShownText(L, choice.mpInstance->GetChoiceFirstLine(choice.mIndex))
                  : PushText(L, String());
}

// DialogGetChoiceName(id, n): the n-th choice's item name, as it stands.
int luaDialogGetChoiceName(lua_State* L) {
    lua_checkstack(L, 2);
    const ChoiceArgs choice(L);
    return PushText(L, choice ? choice.mpInstance->GetChoiceName(choice.mIndex) : String());
}

// DialogGetChoiceUserdata(id, n): the n-th choice's user data as a symbol; nil without the choice.
int luaDialogGetChoiceUserdata(lua_State* L) {
    lua_checkstack(L, 2);
    const ChoiceArgs choice(L);
    if (!choice) {
        lua_pushnil(L);
        return lua_gettop(L);
    }
    ScriptPushSymbol(L, choice.mpInstance->GetChoiceUserdata(choice.mIndex));
    return lua_gettop(L);
}

// DialogGetChoiceTexture(id, n): the n-th choice's texture object; nil without one that loads.
int luaDialogGetChoiceTexture(lua_State* L) {
    lua_checkstack(L, 2);
    const ChoiceArgs choice(L);
    return PushLoadedHandle(L, choice ? choice.mpInstance->GetChoiceTexture(choice.mIndex)
                                      : Handle<C3Texture>());
}

// DialogGetInstanceActiveDlgName(id): the dialog the instance plays; "" without one.
int luaDialogGetInstanceActiveDlgName(lua_State* L) {
    lua_checkstack(L, 2);
    const DialogInstance* const instance = ScriptFindDialogInstance(ScriptArgToDialogID(L, 1));
    lua_settop(L, 0);
    return PushText(L, instance ? instance->GetActiveDialogName() : String());
}

// DialogGetCurPlaybackController([id]): the controller of the instance's (without an id, or with -1, the
// current one's) current line: its item's exchange chore, else its timed text's line; nil without one.
int luaDialogGetCurPlaybackController(lua_State* L) {
    lua_checkstack(L, 2);
    int32_t id = lua_gettop(L) == 1 ? ScriptArgToDialogID(L, 1) : kNoDialog;
    lua_settop(L, 0);
    if (id == kNoDialog)
        id = DialogManager::Get().GetCurrentID();
    const DialogInstance* const instance = ScriptFindDialogInstance(id);
    if (!instance) {
        lua_pushnil(L);
        return lua_gettop(L);
    }
    const DialogItemInstance* const item = instance->GetCurrentItemInstance();
    const Ptr<PlaybackController> chore = item ? item->GetPlaybackController() : nullptr;
    if (chore)
        return PushControllerOrNil(L, chore);
    const TimedText* const text = DialogUI::FindTimedText(id);
    return PushControllerOrNil(L, text ? text->GetPlaybackController() : nullptr);
}

// DialogGetPlaybackController(id): the exchange chore's controller of the instance's (else the current
// one's) current item; nil without one.
int luaDialogGetPlaybackController(lua_State* L) {
    lua_checkstack(L, 2);
    const DialogInstance* instance = ScriptFindDialogInstance(ScriptArgToDialogID(L, 1));
    lua_settop(L, 0);
    if (!instance)
        instance = DialogManager::Get().GetCurrentInstance();
    const DialogItemInstance* const item = instance ? instance->GetCurrentItemInstance() : nullptr;
    return PushControllerOrNil(L, item ? item->GetPlaybackController() : nullptr);
}

// DialogIsSoloItemCutscene(id): whether the solo item the instance plays, or is waiting to start, is a
// cutscene.
int luaDialogIsSoloItemCutscene(lua_State* L) {
    lua_checkstack(L, 2);
    const int32_t id = ScriptArgToDialogID(L, 1);
    lua_settop(L, 0);
    DialogManager& manager = DialogManager::Get();
    const DialogItem* item = nullptr;
    Ptr<DialogItem> pending;
    if (manager.IsPending(id)) {
        pending = manager.GetPendingSoloItem(id);
        item = pending.get();
    } else if (const DialogInstance* const instance = ScriptFindDialogInstance(id)) {
        const DialogItemInstance* const solo = instance->GetSoloItemInstance();
        item = solo ? solo->GetItem() : nullptr;
    }
    return ScriptReturnBool(L, item && item->mbCutscene);
}

// DialogGetSoloItemChore(id): the chore object of the exchange the instance's solo item plays; nil without
// one that loads.
int luaDialogGetSoloItemChore(lua_State* L) {
    lua_checkstack(L, 2);
    const DialogInstance* const instance = ScriptFindDialogInstance(ScriptArgToDialogID(L, 1));
    lua_settop(L, 0);
    DialogItemInstance* const solo = instance ? instance->GetSoloItemInstance() : nullptr;
    const Ptr<DialogExchange> exchange = solo ? solo->GetCurrentExchange() : nullptr;
    return PushLoadedHandle(L, exchange ? exchange->mhChore : Handle<Chore>());
}

// DialogItemExitsDialog(id): whether the instance's current item leaves the dialog; nil without one.
int luaDialogItemExitsDialog(lua_State* L) {
    lua_checkstack(L, 2);
    const DialogItemInstance* const item = QueriedItem(L);
    if (!item || !item->GetItem()) {
        lua_pushnil(L);
        return lua_gettop(L);
    }
    return ScriptReturnBool(L, item->GetItem()->mExitTrigger == DialogExchange::kExitDialog);
}

// DialogExchangeExitsDialog(id): the same answer, given only while the item stands on an exchange; nil
// otherwise.
int luaDialogExchangeExitsDialog(lua_State* L) {
    lua_checkstack(L, 2);
    DialogItemInstance* const item = QueriedItem(L);
    if (!item || !item->GetItem() || !item->GetCurrentExchange()) {
        lua_pushnil(L);
        return lua_gettop(L);
    }
    return ScriptReturnBool(L, item->GetItem()->mExitTrigger == DialogExchange::kExitDialog);
}

} // namespace

CV_SCRIPT_FUNCTION(Dialogs, DialogGetNumChoices, &luaDialogGetNumChoices);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetChoiceDispText, &luaDialogGetChoiceDispText);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetChoiceFirstLine, &luaDialogGetChoiceFirstLine);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetChoiceName, &luaDialogGetChoiceName);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetChoiceUserdata, &luaDialogGetChoiceUserdata);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetChoiceTexture, &luaDialogGetChoiceTexture);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetInstanceActiveDlgName, &luaDialogGetInstanceActiveDlgName);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetCurPlaybackController, &luaDialogGetCurPlaybackController);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetPlaybackController, &luaDialogGetPlaybackController);
CV_SCRIPT_FUNCTION(Dialogs, DialogIsSoloItemCutscene, &luaDialogIsSoloItemCutscene);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetSoloItemChore, &luaDialogGetSoloItemChore);
CV_SCRIPT_FUNCTION(Dialogs, DialogItemExitsDialog, &luaDialogItemExitsDialog);
CV_SCRIPT_FUNCTION(Dialogs, DialogExchangeExitsDialog, &luaDialogExchangeExitsDialog);
