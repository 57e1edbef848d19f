// Script function registration: one static entry per script function, linked into its family's list.
#pragma once

struct lua_State;
typedef int (*lua_CFunction)(lua_State* L);

// The families of script functions, in the order every new script state registers their lists: a
// later family's function replaces an earlier family's function of the same name.
enum class ScriptFunctionFamily : int {
    ActorAgentMapping, // actor-to-agent mapping and style-guide idles
    Agents,
    Animations,
    AudioPlayback, // audio and voice playback
    Sounds,
    Cameras,
    Chores,
    Cursor,
    Dialogs, // legacy dialogs and the dialog user interface
    Files,
    Input, // input and input mappers
    Mail,
    Engine,      // engine and system
    Controllers, // playback controllers
    PropertySets,
    Resources,
    Rollovers,
    Scenes,
    LightsShaders, // lights and shaders
    Reserved20,    // registered, and always empty
    Languages,     // languages and localised text
    TextObjects,
    ScriptThreads,
    WalkBoxes,
    Rendering,
    Subtitles,
    Containers,
    Meshes,
    GameLogic,
    Rules,
    PathMovement,
    PhotosTextures, // photos and textures
    Dictionaries,
    Debugging,       // tracing and debugging
    Database,        // the database connection stubs
    Math,            // math and vectors
    InstallInfo,     // install information
    EngineCallbacks, // engine callbacks and the frame number
    PhysicsMovement,
    PlatformServices,
    LocalizationSwitches,
    SaveGames,
    Dlg, // the Dlg dialog graph
    IdleSlotDefaults,
    StringPaths, // string paths and symbol comparison
    Poker,       // poker odds
    RemoteSync,  // remote file synchronisation
    WebRequests,
    Reserved49,      // registered, and always empty
    ConsolePlatform, // console-platform services
};
constexpr int kScriptFunctionFamilyCount = 50;
static_assert(static_cast<int>(ScriptFunctionFamily::ConsolePlatform) + 1 == kScriptFunctionFamilyCount);

struct ScriptFunctionEntry;

// The entries of one family, the last constructed first. Lives for the whole process.
struct ScriptFunctionList {
    ScriptFunctionEntry* mpFirst = nullptr;
};

// One script function: its global name and its C function. Construction links it at the front of its
// list, so within one source file the function declared last is installed first (and an earlier
// declaration of the same name is the one that stays).
struct ScriptFunctionEntry {
    ScriptFunctionEntry(ScriptFunctionList& list, lua_CFunction function, const char* name);
    ScriptFunctionEntry(const ScriptFunctionEntry&) = delete;
    ScriptFunctionEntry& operator=(const ScriptFunctionEntry&) = delete;

    const char* mpName;
    lua_CFunction mpFunction;
    ScriptFunctionEntry* mpNext;
};

// The list of a family. Usable from any static initialiser: the lists need no construction.
ScriptFunctionList& GetScriptFunctionList(ScriptFunctionFamily family);

// Declares one script function of a family, at namespace scope in the family's binding file:
//   CV_SCRIPT_FUNCTION(Agents, AgentCreate, &luaAgentCreate);
// The entry registers itself before start-up. A linker keeps an archive member only when something
// names it, and nothing names a binding file: a library holding binding files is therefore declared
// with cv_library(... WHOLE_ARCHIVE), which links all of its objects into every program.
#define CV_SCRIPT_FUNCTION(family, name, function)                                                           \
    static ScriptFunctionEntry sScriptFunctionEntry_##name(                                                  \
        GetScriptFunctionList(ScriptFunctionFamily::family), function, #name)
