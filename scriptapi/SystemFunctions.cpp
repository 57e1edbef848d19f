// The script functions of the system around a script: small settings kept by the platform, where another
// program is installed, a whole text file, loading and running more script code, starting an outside
// program, enumerations for property values, type names, symbols, note categories and the post-update
// script call.
#include "anim/values/DiscreteValueTypes.h"
#include "app/GameEngine.h"
#include "app/StartupCommands.h"
#include "app/platform/Platform.h"
#include "filesys/FileInterface.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/Color.h"
#include "foundation/Console.h"
#include "foundation/DCArray.h"
#include "foundation/EngineFunctions.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "game/logic/Note.h"
#include "object/MetaClassDescription.h"
#include "object/MetaIntrinsics.h"
#include "platform/Process.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptFolder.h"

#include <algorithm>
#include <cinttypes>
#include <climits>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

// The settings' booleans are stored as these texts.
const char* const kSettingTrue = "true";
const char* const kSettingFalse = "false";
// The prefix of the type name of a script enumeration.
const char* const kScriptEnumPrefix = "ScriptEnum:";
// The only member of a script enumeration's description.
const char* const kScriptEnumMember = "mCurValue";
// What Execute answers: a started program (any value above 32 means success to old scripts), and a
// refusal.
constexpr int32_t kExecuteStarted = 42;
constexpr int32_t kExecuteFailed = -1;
// The one verb Execute knows besides none.
const char* const kOpenVerb = "open";
const char* const kWebSchemes[] = {"http://", "https://"};
// Hex64ToDec: "%llu" of an unsigned 64-bit value needs at most 20 digits.
constexpr size_t kDecimalTextBytes = 24;

// ---- settings ----

// A stored text as the value scripts get back: the booleans, 0 for nothing, a number when it is made
// only of digits, '-' and '.', else the text itself.
int PushSettingValue(lua_State* L, const String& text) {
    if (text == kSettingTrue || text == kSettingFalse) {
        lua_pushboolean(L, text == kSettingTrue);
        return 1;
    }
    if (text.empty()) {
        lua_pushnumber(L, 0);
        return 1;
    }
    const std::string_view view = text.View();
    if (view.find_first_not_of("0123456789-.") != std::string_view::npos) {
        lua_pushlstring(L, text.data(), text.size());
        return 1;
    }
    if (view.find('.') != std::string_view::npos) {
        lua_pushnumber(L, static_cast<lua_Number>(std::atof(text.c_str())));
        return 1;
    }
    // atoi's reading, with a value past 32 bits held at its nearest end instead of left undefined.
    const long long whole = std::strtoll(text.c_str(), nullptr, 10);
    lua_pushnumber(L, static_cast<lua_Number>(std::clamp<long long>(whole, INT32_MIN, INT32_MAX)));
    return 1;
}

int luaRegistryKeyExists(lua_State* L) {
    return ScriptReturnBool(L, false);
}

int luaRegistryGetValue(lua_State* L) {
    const String key = ScriptArgToText(L, 2);
    const String section = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    String text;
    if (const Platform* const platform = GetPlatform())
        platform->ReadSetting(section, key, text);
    return PushSettingValue(L, text);
}

// A value the store refuses (too long) is reported by the store; scripts hear nothing of it.
int luaRegistrySetValue(lua_State* L) {
    const String key = ScriptArgToText(L, 2);
    const String section = ScriptArgToText(L, 1);
    const String value = lua_isboolean(L, 3) ? String(lua_toboolean(L, 3) ? kSettingTrue : kSettingFalse)
                                             : ScriptArgToText(L, 3);
    lua_settop(L, 0);
    if (Platform* const platform = GetPlatform())
        platform->WriteSetting(section, key, value);
    return 0;
}

// The folder of the program a bare name starts, with '/' at its end; nil for a name with a folder
// part or one no folder of the PATH holds.
int luaGetInstallPath(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    if (name.View().find_first_of("/\\") != std::string_view::npos)
        return ScriptReturnNil(L);
    const String folder = String(platform::FindProgramOnPath(name.StdString()).c_str()).GetDirectory();
    return folder.empty() ? ScriptReturnNil(L) : ScriptReturnString(L, folder);
}

// The whole file up to its first zero byte, without its trailing line breaks; empty when the file is
// missing or empty.
int luaGetTextFileContents(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs || name.empty() || !fs->ExistFile(name))
        return ScriptReturnString(L, String());
    FileInterface* file = fs->OpenFile(name, eFileRead, FileSysBase::eSource_Any);
    if (!file)
        return ScriptReturnString(L, String());
    std::string bytes;
    const int32_t size = file->GetSize();
    if (size > 0) {
        bytes.resize(static_cast<size_t>(size));
        bytes.resize(static_cast<size_t>(std::max(file->Read(bytes.data(), size), 0)));
    }
    fs->ReleaseFile(file);
    String text(bytes.c_str());
    text.TrimTrailingNewlines();
    return ScriptReturnString(L, text);
}

// ---- script loading ----

// Keeps its arguments, then the name.
int luaScriptManagerGetCurrentScriptName(lua_State* L) {
    const String& name = ScriptManager::GetCurrentScriptName();
    lua_pushlstring(L, name.data(), name.size());
    return lua_gettop(L);
}

int luaScriptManagerSetCurrentScriptName(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    ScriptManager::SetCurrentScriptName(name);
    return 0;
}

// Nothing is checked now: the next frame's script step replaces the whole script state and runs the
// file, and only then does a missing or failing file show.
int luaLoadScript(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    ScriptManager::SetBootScript(name, false);
    return 0;
}

// The code's first run as a script thread: what it returned or yielded, or its error, each as text;
// "FAILED" when it does not compile. The text is the game's own code, so a precompiled chunk runs too,
// as the scripts' own "loadstring" would run it.
int luaDoString(lua_State* L) {
    const String code = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    const DCArray<String> results =
        ScriptManager::RunString(code, ScriptManager::CodeForm::eSourceOrPrecompiled);
    for (int i = 0; i < results.GetSize(); ++i)
        lua_pushlstring(L, results[i].data(), results[i].size());
    return results.GetSize();
}

bool IsWebAddress(const String& text) {
    for (const char* const scheme : kWebSchemes) {
        const std::string_view prefix(scheme);
        if (text.size() > prefix.size() &&
            EqualsIgnoreCaseAscii(text.View().substr(0, prefix.size()), prefix))
            return true;
    }
    return false;
}

int ExecuteFailed(lua_State* L, const String& file, const char* why) {
    ConsoleLine(eConsoleError, "") << "Execute \"" << file << "\": " << why;
    lua_settop(L, 0);
    lua_pushnumber(L, kExecuteFailed);
    return 1;
}

// Never through a shell: the program starts on its own with the parameters split into its arguments
// (quotes group words), in the folder given or the scripts' folder. A web address opens through the
// platform's opener. The show mode (argument 5) means nothing here.
int luaExecute(lua_State* L) {
    const String file = ScriptArgToText(L, 1);
    const String parameters = ScriptArgToText(L, 2);
    const String verb = ScriptArgToText(L, 3);
    const String folder = ScriptArgToText(L, 4);
    if (!verb.empty() && !EqualsIgnoreCaseAscii(verb.View(), kOpenVerb))
        return ExecuteFailed(L, file, "only the verb \"open\" is known");
    if (file.empty())
        return ExecuteFailed(L, file, "no program named");
    if (IsWebAddress(file)) {
        Platform* const platform = GetPlatform();
        if (!platform)
            return ExecuteFailed(L, file, "no platform opens web addresses");
        platform->OpenUrl(file);
        lua_settop(L, 0);
        lua_pushnumber(L, kExecuteStarted);
        return 1;
    }
    DCArray<String> words;
    SplitCommandLine(parameters.View(), words);
    std::vector<std::string> args;
    for (int i = 0; i < words.GetSize(); ++i)
        args.push_back(words[i].StdString());
    const std::string program = pathname::ToOsPath(file.c_str());
    const std::string where = folder.empty() ? GetScriptFolder() : ScriptPathToOsPath(folder);
    std::string error;
    if (!platform::StartDetached(program, args, where, error))
        return ExecuteFailed(L, file, error.c_str());
    lua_settop(L, 0);
    lua_pushnumber(L, kExecuteStarted);
    return 1;
}

int luaSetDoPostUpdateScriptCall(lua_State* L) {
    const bool on = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    GameEngine::SetDoPostUpdateScriptCall(on);
    return 0;
}

// ---- enumerations, types and symbols ----

MetaClassDescription* StringDescription() {
    return GetMetaClassDescription<String>();
}

// "ScriptEnum:<name>" with the value names in argument order, made once: a later call with the same name
// leaves the first values. Descriptions go with all others when the engine restarts.
int luaScriptEnumSetValues(lua_State* L) {
    const int count = lua_gettop(L);
    const String typeName = kScriptEnumPrefix + ScriptArgToText(L, 1);
    if (!MetaClassDescription::FindByName(typeName.c_str())) {
        MetaClassDescription* const generic = GetMetaClassDescription<ScriptEnum>();
        MetaClassDescription* const named = MetaClassDescription::CreateOnHeap(typeName.c_str());
        named->mFlags |= eMetaFlag_EnumKind | eMetaFlag_HeapAllocated | eMetaFlag_ScriptEnum |
                         eMetaFlag_EnumWrapper | eMetaFlag_PlainValue;
        named->mClassSize = generic->mClassSize;
        named->mpVTable = generic->mpVTable;
        MetaMemberDescription* const member = MetaMemberDescription::CreateOnHeap(kScriptEnumMember);
        member->mFlags |= eMemberFlag_TypeResolved | eMemberFlag_ScriptEnumValues | eMemberFlag_HeapAllocated;
        member->mOffset = static_cast<uint32_t>(offsetof(ScriptEnum, mCurValue));
        member->mpHostClass = named;
        member->mpGetMemberType = &StringDescription;
        member->mpMemberDesc = StringDescription();
        // Each value goes to the front of the list: from the last argument back, so the list keeps their
        // order.
        for (int i = count; i >= 2; --i)
            member->AddEnumValue(
                MetaMemberDescription::CreateEnumOnHeap(ScriptArgToText(L, i).c_str(), i - 2));
        named->mpFirstMember = member;
        named->Initialize(named->mpTypeInfoName);
        ScriptEnum::RegisterOperations(named);
    }
    lua_settop(L, 0);
    return 0;
}

// The script language's own type names; a script object's is its object's ("Symbol", "Handle<T>", a
// thread's state).
int luaTypeName(lua_State* L) {
    const int type = lua_type(L, 1);
    if (type != LUA_TNONE && !(type == LUA_TTABLE && ScriptIsScriptObject(L, 1))) {
        const String name(lua_typename(L, type));
        return ScriptReturnString(L, name);
    }
    const Ptr<ScriptObject> object = ScriptArgToObject(L, 1);
    return ScriptReturnString(L, object ? object->GetTypeName() : String());
}

int luaIsScriptObject(lua_State* L) {
    return ScriptReturnBool(L, ScriptIsScriptObject(L, 1));
}

int luaStringToSymbol(lua_State* L) {
    const Symbol symbol(ScriptArgToText(L, 1));
    lua_settop(L, 0);
    ScriptPushSymbol(L, symbol);
    return 1;
}

// Symbols keep no text: the argument is only checked.
int luaSymbolToString(lua_State* L) {
    ScriptArgToSymbol(L, 1);
    return ScriptReturnString(L, String());
}

// strtoull's reading in base 16 (white space, a sign and "0x" taken; an overflow gives the largest
// value), written in decimal.
int luaHex64ToDec(lua_State* L) {
    const String text = ScriptArgToText(L, 1);
    const unsigned long long value = std::strtoull(text.c_str(), nullptr, 16);
    char decimal[kDecimalTextBytes];
    std::snprintf(decimal, sizeof(decimal), "%llu", value);
    return ScriptReturnString(L, String(decimal));
}

// The symbol table's text dump keeps no texts: the file name is formed and nothing is written.
int luaWriteSymbolTable(lua_State* L) {
    WriteSymbolTable(String(GameEngine::GetProjectName()));
    return ScriptReturnNothing(L);
}

int luaConsoleSetVerbosity(lua_State* L) {
    const int32_t level = ScriptArgToWholeNumber(L, 1);
    lua_settop(L, 0);
    ConsoleBase& console = ConsoleBase::Get();
    console.SetVerbosity(level);
    console.SetLevel(eConsoleError);
    console.SetChannel(nullptr);
    return 0;
}

// A colour that is missing or no table is reported and the category is black; a name taken already is
// reported by the registry.
int luaNoteAddCategory(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    Color color(0.0f, 0.0f, 0.0f, 1.0f);
    ScriptArgToColor(L, 2, color);
    lua_settop(L, 0);
    NoteCategory::Add(name, color);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Engine, RegistryKeyExists, &luaRegistryKeyExists);
CV_SCRIPT_FUNCTION(Engine, RegistryGetValue, &luaRegistryGetValue);
CV_SCRIPT_FUNCTION(Engine, RegistrySetValue, &luaRegistrySetValue);
CV_SCRIPT_FUNCTION(Engine, GetInstallPath, &luaGetInstallPath);
CV_SCRIPT_FUNCTION(Engine, GetTextFileContents, &luaGetTextFileContents);
CV_SCRIPT_FUNCTION(Engine, ScriptManagerGetCurrentScriptName, &luaScriptManagerGetCurrentScriptName);
CV_SCRIPT_FUNCTION(Engine, ScriptManagerSetCurrentScriptName, &luaScriptManagerSetCurrentScriptName);
CV_SCRIPT_FUNCTION(Engine, LoadScript, &luaLoadScript);
CV_SCRIPT_FUNCTION(Engine, DoString, &luaDoString);
CV_SCRIPT_FUNCTION(Engine, Execute, &luaExecute);
CV_SCRIPT_FUNCTION(Engine, SetDoPostUpdateScriptCall, &luaSetDoPostUpdateScriptCall);
CV_SCRIPT_FUNCTION(Engine, ScriptEnumSetValues, &luaScriptEnumSetValues);
CV_SCRIPT_FUNCTION(Engine, TypeName, &luaTypeName);
CV_SCRIPT_FUNCTION(Engine, IsScriptObject, &luaIsScriptObject);
CV_SCRIPT_FUNCTION(Engine, StringToSymbol, &luaStringToSymbol);
CV_SCRIPT_FUNCTION(Engine, SymbolToString, &luaSymbolToString);
CV_SCRIPT_FUNCTION(Engine, Hex64ToDec, &luaHex64ToDec);
CV_SCRIPT_FUNCTION(Engine, WriteSymbolTable, &luaWriteSymbolTable);
CV_SCRIPT_FUNCTION(Engine, ConsoleSetVerbosity, &luaConsoleSetVerbosity);
CV_SCRIPT_FUNCTION(Engine, NoteAddCategory, &luaNoteAddCategory);
