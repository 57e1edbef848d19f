// The script functions of the newer language system and the open localisations: lines read by their
// text ids in the current language, the current language read and chosen, the line a dialog speaks
// advanced, and localisation folders switched on and off by name.
#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "app/Localizations.h"
#include "foundation/BracketedText.h"
#include "foundation/Set.h"
#include "foundation/String.h"
#include "foundation/TextNumbers.h"
#include "lang/DirectorsComments.h"
#include "lang/LanguageDB.h"
#include "lang/LanguageSelection.h"
#include "lang/Subtitle.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

constexpr int32_t kCurrentLine = -1;

// A line id as scripts pass it: text (a number as its text form) read as an unsigned decimal number of
// 32 bits; text without leading digits reads as 0.
uint32_t LineIdArg(lua_State* L, int index) {
    return TextToUnsigned32(ScriptArgToText(L, index).c_str());
}

// The text or the prefix of the line of that id in the current language; "" when no database holds it.
String LineText(uint32_t id, bool prefix) {
    LanguageDB* database = nullptr;
    const LanguageRes* const line = LanguageDB::FindLanguageRes(id, &database);
    if (!line || !database)
        return String();
    return prefix ? line->GetPrefix(database->GetLocalizeInfo()) : line->GetText(database->GetLocalizeInfo());
}

// LangGetTextFromID(id [, strip]): director's comments go when `strip` is given and true, or, without it,
// when the preference says so.
int luaLangGetTextFromID(lua_State* L) {
    const uint32_t id = LineIdArg(L, 1);
    const bool strip = ScriptArgToOptionalBool(L, 2, ShouldStripDirectorsComments());
    lua_settop(L, 0);
    String text = LineText(id, false);
    if (strip)
        StripBracketedText(text);
    return ScriptReturnString(L, text);
}

int luaLangGetPrefixFromID(lua_State* L) {
    const uint32_t id = LineIdArg(L, 1);
    return ScriptReturnString(L, LineText(id, true));
}

int luaLangGetCurLanguage(lua_State* L) {
    return ScriptReturnString(L, GetCurrentLocalizationLanguage());
}

// LangSetCurLanguage(language): the language's folders are searched and the databases read again (a
// name that is not one plain name is refused there).
int luaLangSetCurLanguage(lua_State* L) {
    const String language = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    ActivateLanguageFolders(language);
    return 0;
}

// LangAdvanceCurrentLine([dialog]): without a dialog (or -1) the playing line that ends first is cut
// short; with one, that dialog's first line that still plays.
int luaLangAdvanceCurrentLine(lua_State* L) {
    const int32_t dialog =
        lua_gettop(L) >= 1 && !lua_isnil(L, 1) ? ScriptArgToWholeNumber(L, 1) : kCurrentLine;
    lua_settop(L, 0);
    if (dialog == kCurrentLine)
        Subtitle::AdvanceActiveSubtitles();
    else if (Subtitle* const subtitle = Subtitle::FindActiveByID(dialog))
        subtitle->AdvanceToEnd();
    return 0;
}

// ---- the open localisations ----

// "Open Localizations" of the preferences (parents searched); empty when the key is absent.
Set<String> OpenLocalizations() {
    Set<String> names;
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(kPropKeyOpenLocalizations, names);
    return names;
}

// Writes the set under the key (made when missing), then the folders follow the set as it now reads.
void StoreOpenLocalizations(const Set<String>& names) {
    PropertySet* const prefs = GameEngine::GetPreferences();
    if (!prefs)
        return;
    prefs->SetKeyValue(kPropKeyOpenLocalizations, names);
    ApplyOpenLocalizations(OpenLocalizations());
}

// The name as the set keeps it: ASCII letters lowered.
String LocalizationName(lua_State* L, int index) {
    String name = ScriptArgToText(L, index);
    name.ToLower();
    return name;
}

int luaLocalizationGetAll(lua_State* L) {
    lua_settop(L, 0);
    const Set<String> names = OpenLocalizations();
    lua_createtable(L, int(names.size()), 0);
    int key = 1;
    for (const String& name : names) {
        lua_pushlstring(L, name.c_str(), name.size());
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int luaLocalizationGetEnabled(lua_State* L) {
    const String name = LocalizationName(L, 1);
    const Set<String> names = OpenLocalizations();
    return ScriptReturnBool(L, names.find(name) != names.end());
}

// LocalizationSetEnabled(name, on): the name joins or leaves the set, which is written back and applied
// either way. A name that is not one plain folder name is refused: it would name a folder.
int luaLocalizationSetEnabled(lua_State* L) {
    const String name = LocalizationName(L, 1);
    const bool on = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    if (!ScriptNameIsPlain(name, "LocalizationSetEnabled"))
        return 0;
    Set<String> names = OpenLocalizations();
    if (on)
        names.insert(name);
    else
        names.erase(name);
    StoreOpenLocalizations(names);
    return 0;
}

int luaLocalizationClearAll(lua_State* L) {
    lua_settop(L, 0);
    StoreOpenLocalizations(Set<String>());
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(LocalizationSwitches, LangGetTextFromID, &luaLangGetTextFromID);
CV_SCRIPT_FUNCTION(LocalizationSwitches, LangGetPrefixFromID, &luaLangGetPrefixFromID);
CV_SCRIPT_FUNCTION(LocalizationSwitches, LangGetCurLanguage, &luaLangGetCurLanguage);
CV_SCRIPT_FUNCTION(LocalizationSwitches, LangSetCurLanguage, &luaLangSetCurLanguage);
CV_SCRIPT_FUNCTION(LocalizationSwitches, LangAdvanceCurrentLine, &luaLangAdvanceCurrentLine);
CV_SCRIPT_FUNCTION(LocalizationSwitches, LocalizationGetAll, &luaLocalizationGetAll);
CV_SCRIPT_FUNCTION(LocalizationSwitches, LocalizationGetEnabled, &luaLocalizationGetEnabled);
CV_SCRIPT_FUNCTION(LocalizationSwitches, LocalizationSetEnabled, &luaLocalizationSetEnabled);
CV_SCRIPT_FUNCTION(LocalizationSwitches, LocalizationClearAll, &luaLocalizationClearAll);
