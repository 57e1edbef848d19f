// What the script host calls in the subsystems above it (preferences, the engine object, input,
// cursors, subtitles, the dialog user interface, playback controllers, agents, the container script
// functions): function pointers each owner fills when it starts. The defaults do nothing, or answer as
// if the owner held nothing.
#pragma once
#include <cstdint>

struct lua_State;
class Scene;
class String;
class Symbol;

struct ScriptHostSeams {
    // The engine preference set (GameEngine::GetPrefsHandle), parents searched: true and the value when
    // the key holds a String. The script host reads "Project Script", "Engine Script" and
    // "LUA System File" through it. Default: no preference set, so no key.
    bool (*GetPreferenceString)(const Symbol& key, String& value) = [](const Symbol&, String&) {
        return false;
    };

    // GameEngine::HasCommandLine: whether the engine was started with a command line (writes of keys
    // that do not exist are then not reported).
    bool (*EngineHasCommandLine)() = [] { return false; };

    // scene/: the scene an agent is in (an Agent* given as void*), null when none.
    Scene* (*AgentGetScene)(void* agent) = [](void*) -> Scene* { return nullptr; };

    // The container script functions' store (ScriptStoreContainerElement): converts the value at
    // `valueIndex` of L by the element type of the container whose script object is at
    // `containerIndex`, and stores it at the index given at `indexIndex` (0: none, the element is
    // appended), under the key text at `keyIndex` (0: none). The container object's "insert" calls it;
    // until the container functions install theirs, nothing is stored.
    void (*StoreContainerElement)(lua_State* L, int containerIndex, int indexIndex, int valueIndex,
                                  int keyIndex) = [](lua_State*, int, int, int, int) {};

    // lang/: the line of a language resource id in the current language (LanguageDB::FindLanguageRes,
    // its text and prefix chosen by its database's localisation info): true with its text, prefix and
    // flags. Default: no line.
    bool (*FindLanguageLine)(uint32_t id, String& text, String& prefix,
                             uint32_t& flags) = [](uint32_t, String&, String&, uint32_t&) { return false; };

    // Shutdown steps of other subsystems, in the order Shutdown calls them.
    // Subtitle: every subtitle ends.
    void (*SubtitleEndAll)() = [] {};
    // DialogUI: forgets its script callback reference without releasing it (the state goes).
    void (*DialogUIForgetScriptCallback)() = [] {};
    // InputMapper::ReleaseAllOwners: the active and pending mappers drop their script references.
    void (*InputMapperReleaseAllOwners)() = [] {};
    // Subtitle: the four script callback lists (create, destroy, sequence begin and end) are emptied.
    void (*SubtitleClearScriptCallbacks)() = [] {};
    // Cursor: every cursor entry forgets its two script function names.
    void (*CursorClearScriptFunctions)() = [] {};
    // PlaybackController::FlushPending: every controller applies its pending changes with zero time.
    void (*PlaybackControllerFlushPending)() = [] {};
};

extern ScriptHostSeams gScriptHostSeams;
