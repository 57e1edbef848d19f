// The script functions that read a legacy dialog resource without running it: its names, display texts,
// solo items, exchanges and notes, a report of the exchanges whose chores are missing, and the two
// setters of background chores (in memory only).
#include <string>
#include <unordered_set>

#include "chore/Chore.h"
#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogMeta.h"
#include "dialog/DialogResource.h"
#include "foundation/BracketedText.h"
#include "game/logic/Note.h"
#include "lang/DirectorsComments.h"
#include "object/MetaOperation.h"
#include "object/MetaOperationData.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The kinds DialogGetAllNames lists (letter case ignored); no kind lists all three.
constexpr const char* kKindInteractive = "interactive";
constexpr const char* kKindSolo = "solo";
constexpr const char* kKindText = "text";
// The fields of one note entry in DialogGetSoloItemNotes' tables.
constexpr const char* kNoteCategoryField = "category";
constexpr const char* kNoteTextField = "text";

// The resource of argument 1 (a name completed with "dlg", or its object), loaded for the call; null
// when it cannot be had. The lock keeps the cache from letting it go while the function reads it.
class ResourceArg {
public:
    ResourceArg(lua_State* L, int index) {
        mHandle.SetObjectInfo(ScriptArgToHandle<DialogResource>(L, index).GetHandleObjectInfo());
        mpResource = mHandle.GetObject();
    }
    DialogResource* operator->() const { return mpResource; }
    explicit operator bool() const { return mpResource != nullptr; }

private:
    HandleLock<DialogResource> mHandle;
    DialogResource* mpResource = nullptr;
};

int PushString(lua_State* L, const String& text) {
    lua_pushlstring(L, text.data(), text.size());
    return lua_gettop(L);
}

// t[#t + 1] = text, for the table on top of the stack.
void AppendString(lua_State* L, int& count, const String& text) {
    lua_pushlstring(L, text.data(), text.size());
    lua_rawseti(L, -2, ++count);
}

// Whether the chore handle names a chore that is loaded or loads now (which the check brings into the
// cache).
bool ChorePresent(const Handle<Chore>& chore) {
    return !chore.IsEmpty() && chore.HasObject();
}

// DialogExists(resource, name [, availableOnly]): a dialog of that name, else a solo item of that name
// (with availableOnly, only one that passes its availability test).
int luaDialogExists(lua_State* L) {
    lua_checkstack(L, 2);
    const ResourceArg resource(L, 1);
    const String name = ScriptArgToText(L, 2);
    const bool availableOnly = ScriptArgToOptionalBool(L, 3, false);
    lua_settop(L, 0);
    return ScriptReturnBool(
        L, resource && (resource->FindDialog(name) || resource->FindSoloItem(name, availableOnly)));
}

// DialogGetAllNames(resource [, kind]): the names of the dialogs, then the solo items, then the display
// texts, in their lists' order; a kind (read only as the second of exactly two arguments) keeps one of
// them, an unknown kind none. Nil when the resource cannot be had.
int luaDialogGetAllNames(lua_State* L) {
    lua_checkstack(L, 4);
    const ResourceArg resource(L, 1);
    const String kind = lua_gettop(L) == 2 ? ScriptArgToText(L, 2) : String();
    lua_settop(L, 0);
    if (!resource)
        return ScriptReturnNil(L);
    const auto wants = [&kind](const char* name) { return kind.empty() || kind.EqualsIgnoreCase(name); };
    lua_newtable(L);
    int count = 0;
    if (wants(kKindInteractive))
        for (const int id : resource->mDialogs)
            if (const Ptr<DialogDialog> dialog = resource->GetDialog(id))
                AppendString(L, count, dialog->mName);
    if (wants(kKindSolo))
        for (const int id : resource->mSoloItems)
            if (const Ptr<DialogItem> item = resource->GetItem(id))
                AppendString(L, count, item->mName);
    if (wants(kKindText))
        for (const int id : resource->mTexts)
            if (const Ptr<DialogText> text = resource->GetText(id))
                AppendString(L, count, text->mName);
    return lua_gettop(L);
}

// DialogGetText(resource, name): the display text of that name, read again from the language database,
// shown as the player sees it; "" without it.
int luaDialogGetText(lua_State* L) {
    lua_checkstack(L, 2);
    const ResourceArg resource(L, 1);
    const String name = ScriptArgToText(L, 2);
    lua_settop(L, 0);
    const Ptr<DialogText> text = resource ? resource->FindTextByName(name) : nullptr;
    return PushString(L, text ? text->GetText(true, ShouldStripDirectorsComments()) : String());
}

// The solo item of argument 2 in the resource of argument 1, the stack emptied; null without one.
Ptr<DialogItem> SoloItemArg(lua_State* L, const ResourceArg& resource, bool availableOnly) {
    const String name = ScriptArgToText(L, 2);
    lua_settop(L, 0);
    return resource ? resource->FindSoloItem(name, availableOnly) : nullptr;
}

// DialogGetSoloItemUserdata(resource, name): the user data symbol of the available solo item; nil without.
int luaDialogGetSoloItemUserdata(lua_State* L) {
    lua_checkstack(L, 2);
    const ResourceArg resource(L, 1);
    const Ptr<DialogItem> item = SoloItemArg(L, resource, true);
    if (!item)
        return ScriptReturnNil(L);
    ScriptPushSymbol(L, item->mUserData);
    return lua_gettop(L);
}

// DialogGetSoloItemNumExchanges(resource, name): how many exchanges the solo item lists; nil without it.
int luaDialogGetSoloItemNumExchanges(lua_State* L) {
    lua_checkstack(L, 2);
    const ResourceArg resource(L, 1);
    const Ptr<DialogItem> item = SoloItemArg(L, resource, false);
    if (!item)
        return ScriptReturnNil(L);
    lua_pushinteger(L, item->mExchanges.GetSize());
    return lua_gettop(L);
}

// DialogGetSoloItemNotes(resource, name): {category, text} for each entry of each note the solo item
// holds through its exchanges (collection order, notes in ascending id); nothing without the item.
int luaDialogGetSoloItemNotes(lua_State* L) {
    lua_checkstack(L, 6);
    const ResourceArg resource(L, 1);
    const Ptr<DialogItem> item = SoloItemArg(L, resource, false);
    if (!item)
        return ScriptReturnNothing(L);
    // The item's own members, then each exchange it lists once with its lines: a damaged item that lists
    // one exchange many times holds its notes once, and the walk stays as long as the lists.
    CollectTypedArray request(GetMetaClassDescription<NoteCollection>());
    RunMetaOperation(item.get(), GetMetaClassDescription<DialogItem>(), nullptr, eMetaOp_CollectTyped,
                     &request);
    request.mFlags |= kCollectFollowChildren;
    std::unordered_set<int> seen;
    for (int e = 0; e < item->mExchanges.GetSize(); ++e)
        if (const Ptr<DialogExchange> exchange = item->GetExchange(e);
            exchange && seen.insert(item->mExchanges[e]).second)
            RunMetaOperation(exchange.get(), GetMetaClassDescription<DialogExchange>(), nullptr,
                             eMetaOp_CollectTyped, &request);
    lua_newtable(L);
    int count = 0;
    for (int32_t c = 0; request.mpArray && c < request.mpArray->mCount; ++c) {
        const auto* const notes = static_cast<const NoteCollection*>(request.mpArray->mpItems[c]);
        Set<int32_t> ids;
        notes->GetNoteIDs(ids, true);
        for (const int32_t id : ids) {
            const Note* const note = notes->Find(id);
            if (!note)
                continue;
            for (const Ptr<Note::Entry>& entry : note->mEntries) {
                if (!entry)
                    continue;
                lua_newtable(L);
                lua_pushlstring(L, entry->mCategory.data(), entry->mCategory.size());
                lua_setfield(L, -2, kNoteCategoryField);
                lua_pushlstring(L, entry->mText.data(), entry->mText.size());
                lua_setfield(L, -2, kNoteTextField);
                lua_rawseti(L, -2, ++count);
            }
        }
    }
    return lua_gettop(L);
}

// The exchange of the id of argument 2 (the resource's id maps in their order; anything but an exchange
// gives null), the stack emptied.
Ptr<DialogExchange> ExchangeArg(lua_State* L, const ResourceArg& resource) {
    const int32_t id = ScriptArgToWholeNumber(L, 2);
    lua_settop(L, 0);
    if (!resource)
        return nullptr;
    // The kind field comes from the file: the exchange map, not the field, says what the element is.
    const Ptr<DialogExchange> exchange = resource->GetExchange(id);
    return exchange && resource->GetObjectByID(id) == exchange.get() ? exchange : nullptr;
}

// DialogExchangeGetNumLines(resource, id): the exchange's lines; nil for an id of anything else.
int luaDialogExchangeGetNumLines(lua_State* L) {
    lua_checkstack(L, 2);
    const ResourceArg resource(L, 1);
    const Ptr<DialogExchange> exchange = ExchangeArg(L, resource);
    if (!exchange)
        return ScriptReturnNil(L);
    lua_pushinteger(L, exchange->GetNumLines());
    return lua_gettop(L);
}

// DialogExchangeGetChore(resource, id): the exchange's chore object when it loads; nil otherwise.
int luaDialogExchangeGetChore(lua_State* L) {
    lua_checkstack(L, 2);
    const ResourceArg resource(L, 1);
    const Ptr<DialogExchange> exchange = ExchangeArg(L, resource);
    if (!exchange || !ChorePresent(exchange->mhChore))
        return ScriptReturnNil(L);
    return ScriptPushHandleObject(L, exchange->mhChore);
}

// One line per exchange whose chore is missing: the exchanges of every dialog's branches (enter items,
// items, exit items), then those of the solo items, each numbered from 1 within its item; a damaged file
// whose lists repeat children stops the report after the walk's budget of exchanges.
void ReportMissingChores(lua_State* L, DialogResource& resource) {
    int count = 0;
    int walked = 0;
    const String& file = resource.mName;
    // False once the report has used up its budget of exchanges.
    const auto reportItem = [&](const DialogItem& item, const String& where) {
        for (int n = 0; n < item.mExchanges.GetSize(); ++n) {
            if (++walked > DialogResource::kMaxWalkedExchanges)
                return false;
            const Ptr<DialogExchange> exchange = item.GetExchange(n);
            if (!exchange || ChorePresent(exchange->mhChore))
                continue;
            AppendString(L, count,
                         "FILE: " + file + where + item.mName +
                             "\t EXCHANGE NUMBER: " + String(std::to_string(n + 1).c_str()));
        }
        return true;
    };
    resource.ForEachPlayedItem(
        [&](DialogItem& item, const DialogDialog* dialog, const DialogBranch* branch, int list) {
            if (!dialog || !branch)
                return reportItem(item, String("\t SOLO ITEM: "));
            const String place = "\t DIALOG: " + dialog->mName + "\t BRANCH: " + branch->mName;
            return reportItem(item, place + (list == DialogBranch::eEnterItems  ? "\t ENTER ITEM: "
                                             : list == DialogBranch::eExitItems ? "\t EXIT ITEM: "
                                                                                : "\t ITEM: "));
        });
}

// DialogGetMissingChores(resource): the report lines as a table; nothing when the resource cannot be had.
int luaDialogGetMissingChores(lua_State* L) {
    lua_checkstack(L, 4);
    const ResourceArg resource(L, 1);
    lua_settop(L, 0);
    if (!resource)
        return ScriptReturnNothing(L);
    lua_newtable(L);
    ReportMissingChores(L, *resource.operator->());
    return lua_gettop(L);
}

// DialogSetDialogBackgroundChore(resource, dialog, chore): the dialog's background chore, when the
// resource and the chore load and the dialog exists.
int luaDialogSetDialogBackgroundChore(lua_State* L) {
    lua_checkstack(L, 2);
    const ResourceArg resource(L, 1);
    const String name = ScriptArgToText(L, 2);
    const Handle<Chore> chore = ScriptArgToHandle<Chore>(L, 3);
    lua_settop(L, 0);
    if (!resource || !ChorePresent(chore))
        return 0;
    if (const Ptr<DialogDialog> dialog = resource->FindDialog(name))
        dialog->mhBackgroundChore = chore;
    return 0;
}

// DialogSetBranchBackgroundChore(resource, dialog, branch, chore): the same for a branch of the dialog.
int luaDialogSetBranchBackgroundChore(lua_State* L) {
    lua_checkstack(L, 2);
    const ResourceArg resource(L, 1);
    const String dialogName = ScriptArgToText(L, 2);
    const String branchName = ScriptArgToText(L, 3);
    const Handle<Chore> chore = ScriptArgToHandle<Chore>(L, 4);
    lua_settop(L, 0);
    if (!resource || !ChorePresent(chore))
        return 0;
    const Ptr<DialogDialog> dialog = resource->FindDialog(dialogName);
    if (const Ptr<DialogBranch> branch = dialog ? dialog->FindBranch(branchName) : nullptr)
        branch->mhBackgroundChore = chore;
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Dialogs, DialogExists, &luaDialogExists);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetAllNames, &luaDialogGetAllNames);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetText, &luaDialogGetText);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetSoloItemUserdata, &luaDialogGetSoloItemUserdata);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetSoloItemNumExchanges, &luaDialogGetSoloItemNumExchanges);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetSoloItemNotes, &luaDialogGetSoloItemNotes);
CV_SCRIPT_FUNCTION(Dialogs, DialogExchangeGetNumLines, &luaDialogExchangeGetNumLines);
CV_SCRIPT_FUNCTION(Dialogs, DialogExchangeGetChore, &luaDialogExchangeGetChore);
CV_SCRIPT_FUNCTION(Dialogs, DialogGetMissingChores, &luaDialogGetMissingChores);
CV_SCRIPT_FUNCTION(Dialogs, DialogSetDialogBackgroundChore, &luaDialogSetDialogBackgroundChore);
CV_SCRIPT_FUNCTION(Dialogs, DialogSetBranchBackgroundChore, &luaDialogSetBranchBackgroundChore);
