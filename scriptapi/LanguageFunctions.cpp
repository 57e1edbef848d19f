// The script functions of the legacy language databases: the current database chosen and read, an empty
// database written, lines read by id or by file (their resource objects too), a line's animation changed,
// and a phoneme table's entries filled for lip sync.
#include "anim/Animation.h"
#include "anim/behave/PhonemeTable.h"
#include "app/EngineKeys.h"
#include "app/GameEngine.h"
#include "chore/Chore.h"
#include "filesys/FileSysBase.h"
#include "foundation/BracketedText.h"
#include "foundation/Console.h"
#include "foundation/String.h"
#include "lang/DirectorsComments.h"
#include "lang/LanguageDatabase.h"
#include "lang/LanguageSelection.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/PropertySet.h"
#include "script/ScriptChannels.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptObject.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

constexpr const char* kDatabaseExtension = "langdb";
// New databases go into this folder of the pack location.
constexpr const char* kDatabaseFolder = "Language\\";
constexpr const char* kFileSystemChannel = "FileSystem";
constexpr int32_t kNewResourceId = -1;

// A database argument given by name must be one plain file name: the name becomes a file name.
bool DatabaseNameIsPlain(lua_State* L, int index, const char* function) {
    return lua_type(L, index) != LUA_TSTRING || ScriptNameIsPlain(ScriptArgToText(L, index), function);
}

// The database argument 1 with its line of argument 2 (either may be null); the stack is left as it is.
struct LineArgs {
    Handle<LanguageDatabase> mhDatabase;
    LanguageDatabase* mpDatabase = nullptr;
    Ptr<LanguageResource> mpLine;
    LineArgs(lua_State* L, const char* function) {
        if (!DatabaseNameIsPlain(L, 1, function))
            return;
        mhDatabase = ScriptArgToHandle<LanguageDatabase>(L, 1);
        mpDatabase = mhDatabase.GetObject();
        if (mpDatabase)
            mpLine = mpDatabase->FindResource(ScriptArgToWholeNumber(L, 2));
    }
};

// The database argument 1 with the line argument 2 names by file.
Ptr<LanguageResource> LineByFile(lua_State* L, const char* function) {
    if (!DatabaseNameIsPlain(L, 1, function))
        return nullptr;
    const Handle<LanguageDatabase> handle = ScriptArgToHandle<LanguageDatabase>(L, 1);
    LanguageDatabase* const database = handle.GetObject();
    return database ? database->FindResourceByFile(ScriptArgToText(L, 2)) : nullptr;
}

// The name without its extension (everything from the last ".").
String WithoutExtension(const String& name) {
    const size_t dot = name.rfind('.');
    return dot == String::npos ? name : String(name.substr(0, dot));
}

// LanguageSetDatabase(database): a database that loads becomes current, and its file name is kept in
// the preferences.
int luaLanguageSetDatabase(lua_State* L) {
    const bool plain = DatabaseNameIsPlain(L, 1, "LanguageSetDatabase");
    const Handle<LanguageDatabase> handle =
        plain ? ScriptArgToHandle<LanguageDatabase>(L, 1) : Handle<LanguageDatabase>();
    lua_settop(L, 0);
    PropertySet* const prefs = GameEngine::GetPreferences();
    if (!prefs || !handle.GetObject())
        return 0;
    const String name = handle.GetObjectName();
    prefs->SetKeyValue(kPropKeyGameLanguageDatabase, name);
    SetCurrentLanguage(name);
    return 0;
}

int luaLanguageGetDatabase(lua_State* L) {
    lua_settop(L, 0);
    const Handle<LanguageDatabase> current = LanguageDatabase::GetCurrent();
    if (!current.GetObject())
        return ScriptReturnNil(L);
    ScriptPushHandleObject(L, current);
    return 1;
}

// LanguageGetCurLanguage(): the current database's name without its extension; "" when it does not load.
int luaLanguageGetCurLanguage(lua_State* L) {
    lua_settop(L, 0);
    const Handle<LanguageDatabase> current = LanguageDatabase::GetCurrent();
    return ScriptReturnString(L, current.GetObject() ? WithoutExtension(current.GetObjectName()) : String());
}

// LanguageCreateDatabase(name): writes an empty database "Language\<name>.langdb" into the pack location;
// false for a database of that name that loads already, and when the file cannot be written.
int luaLanguageCreateDatabase(lua_State* L) {
    const String given = ScriptArgToText(L, 1);
    lua_settop(L, 0);
    if (!ScriptNameIsPlain(given, "LanguageCreateDatabase"))
        return ScriptReturnBool(L, false);
    const String name = WithoutExtension(given) + "." + kDatabaseExtension;
    const Handle<LanguageDatabase> existing(name);
    if (existing.GetObject()) {
        ScriptFunctionFailed("LanguageCreateDatabase: the database exists already");
        return ScriptReturnBool(L, false);
    }
    FileSysBase* const fs = FileSysBase::Get();
    if (!fs)
        return ScriptReturnBool(L, false);
    const String path = fs->GetLocationPath(FileSysBase::eLocation_Pack) + kDatabaseFolder + name;
    MetaStream stream;
    bool written = false;
    if (stream.Open(path, MetaStream::eMetaStream_Write)) {
        LanguageDatabase empty;
        written = PerformMetaSerialize(stream, &empty, GetMetaClassDescription<LanguageDatabase>());
        ConsoleLine(eConsoleInfo, kFileSystemChannel) << "wrote the empty language database " << path.c_str();
    }
    written = stream.Close() && written;
    // The look above found no file and marked the entry so; the database written now must load when the
    // game next asks for it.
    HandleObjectInfo* const entry = existing.GetHandleObjectInfo();
    if (written && entry && entry->mpObjDescription == GetMetaClassDescription<LanguageDatabase>())
        entry->ResetLocateState();
    return ScriptReturnBool(L, written);
}

// LanguageDatabaseAdd(database, text, animation, voice): lines cannot be made at run time, so the
// database asks for one and gets none; a line it did get would take the values.
int luaLanguageDatabaseAdd(lua_State* L) {
    if (!DatabaseNameIsPlain(L, 1, "LanguageDatabaseAdd"))
        return ScriptReturnNothing(L);
    const Handle<LanguageDatabase> handle = ScriptArgToHandle<LanguageDatabase>(L, 1);
    const String text = ScriptArgToText(L, 2);
    const Handle<Animation> animation = ScriptArgToHandle<Animation>(L, 3);
    Handle<SoundData> voice;
    ScriptArgToHandleWithExtension(voice, L, 4, GetMetaClassDescription<SoundData>(), nullptr);
    lua_settop(L, 0);
    LanguageDatabase* const database = handle.GetObject();
    if (!database)
        return 0;
    if (const Ptr<LanguageResource> line = database->CreateResource(kNewResourceId)) {
        line->SetText(text);
        line->SetAnimation(animation);
        line->SetVoiceData(voice);
        line->SetShared(false);
    }
    return 0;
}

// LanguageGetResource(database, id): the line's script object; nil without it.
int luaLanguageGetResource(lua_State* L) {
    const LineArgs args(L, "LanguageGetResource");
    lua_settop(L, 0);
    const Ptr<ScriptObject> object = ScriptObjectFromLanguageResource(args.mpLine.get());
    if (!object)
        return ScriptReturnNil(L);
    ScriptPushObjectTable(L, object.get(), false);
    return 1;
}

int luaLanguageGetRecordLipSyncIgnoreText(lua_State* L) {
    const LineArgs args(L, "LanguageGetRecordLipSyncIgnoreText");
    return ScriptReturnBool(
        L, args.mpLine && (args.mpLine->GetFlags() & LanguageResource::eFlag_LipsyncIgnoreText) != 0);
}

// LanguageGetTextFromID(database, id [, strip]): the text of the database's line of that id ("" when
// the database does not load or has no such line). Director's comments go when `strip` is given and
// true, or, without it, when the preference says so.
int luaLanguageGetTextFromID(lua_State* L) {
    lua_checkstack(L, 2);
    const LineArgs args(L, "LanguageGetTextFromID");
    const bool strip = ScriptArgToOptionalBool(L, 3, ShouldStripDirectorsComments());
    lua_settop(L, 0);
    String text = args.mpLine ? args.mpLine->GetText() : String();
    if (strip)
        StripBracketedText(text);
    return ScriptReturnString(L, text);
}

// The line found by file: its text (never stripped), its prefix, its id.
int luaLanguageGetTextFromFile(lua_State* L) {
    const Ptr<LanguageResource> line = LineByFile(L, "LanguageGetTextFromFile");
    return ScriptReturnString(L, line ? line->GetText() : String());
}
int luaLanguageGetPrefixFromFile(lua_State* L) {
    const Ptr<LanguageResource> line = LineByFile(L, "LanguageGetPrefixFromFile");
    return ScriptReturnString(L, line ? line->GetPrefix() : String());
}
int luaLanguageGetIDFromFile(lua_State* L) {
    const Ptr<LanguageResource> line = LineByFile(L, "LanguageGetIDFromFile");
    lua_settop(L, 0);
    lua_pushinteger(L, line ? line->GetId() : 0);
    return 1;
}

// LanguageSetAnimationFile(database, id, animation): the line's animation becomes the one of that name
// (not loaded here); the line is marked changed.
int luaLanguageSetAnimationFile(lua_State* L) {
    const LineArgs args(L, "LanguageSetAnimationFile");
    const String animation = ScriptArgToText(L, 3);
    lua_settop(L, 0);
    if (args.mpLine)
        args.mpLine->SetAnimation(Handle<Animation>(animation));
    return 0;
}

// PhonemeTableAddAnimation(table, phoneme, resource): an animation or a chore that loads becomes the
// phoneme's entry; a resource of any other kind changes nothing.
int luaPhonemeTableAddAnimation(lua_State* L) {
    const Handle<PhonemeTable> handle = ScriptArgToHandle<PhonemeTable>(L, 1);
    const Symbol phoneme(ScriptArgToText(L, 2));
    const HandleBase resource = ScriptArgToHandleBase(L, 3);
    lua_settop(L, 0);
    PhonemeTable* const table = handle.GetObject();
    HandleObjectInfo* const entry = resource.GetHandleObjectInfo();
    if (!table || !entry || !resource.GetObject())
        return 0;
    if (entry->mpObjDescription == GetMetaClassDescription<Animation>())
        table->SetEntryAnimation(phoneme, Handle<Animation>(entry));
    else if (entry->mpObjDescription == GetMetaClassDescription<Chore>())
        table->SetEntryChore(phoneme, Handle<Chore>(entry));
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Languages, LanguageSetDatabase, &luaLanguageSetDatabase);
CV_SCRIPT_FUNCTION(Languages, LanguageGetDatabase, &luaLanguageGetDatabase);
CV_SCRIPT_FUNCTION(Languages, LanguageGetCurLanguage, &luaLanguageGetCurLanguage);
CV_SCRIPT_FUNCTION(Languages, LanguageCreateDatabase, &luaLanguageCreateDatabase);
CV_SCRIPT_FUNCTION(Languages, LanguageDatabaseAdd, &luaLanguageDatabaseAdd);
CV_SCRIPT_FUNCTION(Languages, LanguageGetResource, &luaLanguageGetResource);
CV_SCRIPT_FUNCTION(Languages, LanguageGetRecordLipSyncIgnoreText, &luaLanguageGetRecordLipSyncIgnoreText);
CV_SCRIPT_FUNCTION(Languages, LanguageGetTextFromID, &luaLanguageGetTextFromID);
CV_SCRIPT_FUNCTION(Languages, LanguageGetTextFromFile, &luaLanguageGetTextFromFile);
CV_SCRIPT_FUNCTION(Languages, LanguageGetPrefixFromFile, &luaLanguageGetPrefixFromFile);
CV_SCRIPT_FUNCTION(Languages, LanguageGetIDFromFile, &luaLanguageGetIDFromFile);
CV_SCRIPT_FUNCTION(Languages, LanguageSetAnimationFile, &luaLanguageSetAnimationFile);
CV_SCRIPT_FUNCTION(Languages, PhonemeTableAddAnimation, &luaPhonemeTableAddAnimation);
