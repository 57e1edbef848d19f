// The script functions of save games: saves by name and numbered saves in the save folder, load and
// new-game requests, the save image, the run-time property sets saves carry, removing the user's files,
// and the hooks of storage this platform leaves empty.
#include <algorithm>
#include <cstdio>
#include <string>

#include "app/GameEngine.h"
#include "app/platform/Platform.h"
#include "filesys/FileSysBase.h"
#include "filesys/PathName.h"
#include "foundation/DCArray.h"
#include "game/SaveGame.h"
#include "object/RuntimePropertySets.h"
#include "render/C3Texture.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// A load request holds back this many frames of drawing, so the torn-down world is never shown.
constexpr int kLoadRenderDelayFrames = 3;
// Numbered saves: "<base> - <number>.save", the number of at least two digits.
const char* const kNumberedSaveFormat = "%s - %02d.save";
const char* const kNumberSeparator = " - ";
// A number read from a file name saturates here, so the next one still counts up.
constexpr int kMaxSaveNumber = 999999999;
const char* const kUserFilesPattern = "*.*";

FileSys_Directory* SaveFolder() {
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs)
        return nullptr;
    fs->SetCurrentDirectoryFromLocation(FileSysBase::eLocation_Save);
    return fs->GetLocation(FileSysBase::eLocation_Save);
}

// The base of a numbered save: the file-name part without its extension, up to its first " - ".
String NumberedSaveBase(const String& text) {
    String base = pathname::FileName(text.View());
    base.RemoveExtension();
    const size_t cut = base.Find(kNumberSeparator);
    return cut == String::npos ? base : base.Substr(0, cut);
}

// The leading decimal number after a file name's last " - " (the whole name without one); 0 when it does
// not start with a digit.
int SaveNumberOf(const String& fileName) {
    const size_t separator = fileName.FindLast(kNumberSeparator);
    const size_t start =
        separator == String::npos ? 0 : separator + std::char_traits<char>::length(kNumberSeparator);
    int number = 0;
    for (size_t i = start; i < fileName.size() && fileName[i] >= '0' && fileName[i] <= '9'; ++i)
        number = number > (kMaxSaveNumber - 9) / 10 ? kMaxSaveNumber : number * 10 + (fileName[i] - '0');
    return number;
}

// The numbered save after the highest of the base's numbered saves in the save folder.
String NextNumberedSave(const String& base) {
    int highest = 0;
    if (FileSys_Directory* const folder = SaveFolder()) {
        const String pattern = "*" + base + "*." + SaveGame::kExtension;
        for (String found = folder->FindFirst(pattern); !found.empty(); found = folder->FindNext(pattern))
            highest = std::max(highest, SaveNumberOf(found));
        folder->CloseFind();
    }
    const int next = highest + 1;
    const int length = std::snprintf(nullptr, 0, kNumberedSaveFormat, base.c_str(), next);
    String name(size_t(length > 0 ? length : 0), '\0');
    std::snprintf(name.data(), name.size() + 1, kNumberedSaveFormat, base.c_str(), next);
    return name;
}

// The flag both save functions take (read only when exactly two arguments are given) goes to a save
// routine that does not use it, so it is not read here.
int luaSaveGame(lua_State* L) {
    const String text = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    if (text.empty())
        return ScriptReturnNil(L);
    const String fileName = SaveGameFileName(text);
    SaveFolder();
    if (!SaveGame::Save(fileName))
        return ScriptReturnNil(L);
    return ScriptReturnString(L, fileName);
}

// The numbered name, whatever the save's outcome (the save reports its own failure).
int luaSaveGameIncremental(lua_State* L) {
    const String text = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    if (text.empty())
        return ScriptReturnString(L, String());
    const String name = NextNumberedSave(NumberedSaveBase(text));
    SaveGame::Save(name);
    return ScriptReturnString(L, name);
}

int luaLoadGame(lua_State* L) {
    const String name = ScriptArgToText(L, 1);
    if (!name.empty()) {
        if (GameEngine::GetRenderDelay() < kLoadRenderDelayFrames)
            GameEngine::SetRenderDelay(kLoadRenderDelayFrames);
        SaveGame::RequestLoad(name);
    }
    return ScriptReturnNothing(L);
}

// An empty name cancels a pending request; a script name starts the scripts afresh from it.
int luaNewGame(lua_State* L) {
    SaveGame::RequestLoad(ScriptArgToText(L, 1));
    return ScriptReturnNothing(L);
}

int luaSaveLoadGetRuntimeProperties(lua_State* L) {
    const Handle<PropertySet> set = GetOrCreatePropertySet(ScriptArgToText(L, 1));
    lua_settop(L, 0);
    if (!set.GetObject())
        return ScriptReturnNil(L);
    ScriptPushPropertySetHandle(L, set);
    return 1;
}

// Keeps its arguments: they come back as its results.
int luaSaveLoadClearRuntimeProperties(lua_State* L) {
    SaveGame::ClearRuntimeProperties(false);
    return lua_gettop(L);
}

// Keeps its arguments: they come back as its results.
int luaCacheSaveGameImage(lua_State* L) {
    SaveGame::CacheImage();
    return lua_gettop(L);
}

int luaGetSaveGameImage(lua_State* L) {
    const Handle<C3Texture> image = SaveGame::LoadImage(ScriptArgToText(L, 1));
    lua_settop(L, 0);
    ScriptPushHandleObject(L, image);
    return 1;
}

// Every file of the save folder goes; one that cannot be deleted is reported by the folder.
int luaSaveLoadRemoveUserFiles(lua_State* L) {
    lua_settop(L, 0);
    const StorageAccessScope bracket;
    if (FileSys_Directory* const folder = SaveFolder()) {
        DCArray<String> names;
        for (String found = folder->FindFirst(kUserFilesPattern); !found.empty();
             found = folder->FindNext(kUserFilesPattern))
            names.PushBack(found);
        folder->CloseFind();
        for (const String& name : names)
            folder->DeleteFile(name);
    }
    return 0;
}

// The folders of this platform hold whatever is written to them.
int luaSaveLoadHasAvailableSpace(lua_State* L) {
    return ScriptReturnBool(L, true);
}

int luaSaveLoadGetSystemWriteOpUnderwayMessage(lua_State* L) {
    return ScriptReturnString(L, String());
}

int luaSaveLoadCreateBanner(lua_State* L) {
    return ScriptReturnBool(L, false);
}

// The platform's own save brackets: nothing here.
int luaSaveLoadDoNothing(lua_State* L) {
    return ScriptReturnNothing(L);
}

// Keeps its arguments: they come back as its results.
int luaSaveLoadSetSaveDisplayName(lua_State* L) {
    return lua_gettop(L);
}

} // namespace

CV_SCRIPT_FUNCTION(SaveGames, SaveGame, &luaSaveGame);
CV_SCRIPT_FUNCTION(SaveGames, SaveGameIncremental, &luaSaveGameIncremental);
CV_SCRIPT_FUNCTION(SaveGames, LoadGame, &luaLoadGame);
CV_SCRIPT_FUNCTION(SaveGames, NewGame, &luaNewGame);
CV_SCRIPT_FUNCTION(SaveGames, SaveLoadGetRuntimeProperties, &luaSaveLoadGetRuntimeProperties);
CV_SCRIPT_FUNCTION(SaveGames, SaveLoadClearRuntimeProperties, &luaSaveLoadClearRuntimeProperties);
CV_SCRIPT_FUNCTION(SaveGames, CacheSaveGameImage, &luaCacheSaveGameImage);
CV_SCRIPT_FUNCTION(SaveGames, GetSaveGameImage, &luaGetSaveGameImage);
CV_SCRIPT_FUNCTION(SaveGames, SaveLoadRemoveUserFiles, &luaSaveLoadRemoveUserFiles);
CV_SCRIPT_FUNCTION(SaveGames, SaveLoadHasAvailableSpace, &luaSaveLoadHasAvailableSpace);
CV_SCRIPT_FUNCTION(SaveGames, SaveLoadGetSystemWriteOpUnderwayMessage,
                   &luaSaveLoadGetSystemWriteOpUnderwayMessage);
CV_SCRIPT_FUNCTION(SaveGames, SaveLoadCreateBanner, &luaSaveLoadCreateBanner);
CV_SCRIPT_FUNCTION(SaveGames, SaveLoadPreSave, &luaSaveLoadDoNothing);
CV_SCRIPT_FUNCTION(SaveGames, SaveLoadPostSave, &luaSaveLoadDoNothing);
CV_SCRIPT_FUNCTION(SaveGames, SaveLoadSetSaveDisplayName, &luaSaveLoadSetSaveDisplayName);
