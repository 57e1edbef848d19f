// The script functions of the legacy language databases: a line's text by id.
#include "foundation/BracketedText.h"
#include "foundation/String.h"
#include "lang/DirectorsComments.h"
#include "lang/LanguageDatabase.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// LanguageGetTextFromID(database, id [, strip]): the text of the database's line of that id ("" when
// the database does not load or has no such line). Director's comments go when `strip` is given and
// true, or, without it, when the preference says so.
int luaLanguageGetTextFromID(lua_State* L) {
    lua_checkstack(L, 2);
    const Handle<LanguageDatabase> handle = ScriptArgToHandle<LanguageDatabase>(L, 1);
    int32_t id = 0;
    ScriptNumberToInt(float(lua_tonumber(L, 2)), id);
    const bool strip = ScriptArgToOptionalBool(L, 3, ShouldStripDirectorsComments());
    lua_settop(L, 0);
    String text;
    if (LanguageDatabase* const database = handle.GetObject())
        if (const Ptr<LanguageResource> line = database->FindResource(id))
            text = line->GetText();
    if (strip)
        StripBracketedText(text);
    lua_pushlstring(L, text.data(), text.size());
    return lua_gettop(L);
}

} // namespace

CV_SCRIPT_FUNCTION(Languages, LanguageGetTextFromID, &luaLanguageGetTextFromID);
