// What the script host calls in the subsystems above it (preferences, input, cursors, subtitles, the
// dialog user interface, playback controllers, asynchronous callbacks): function pointers each owner
// fills when it starts. The defaults do nothing, or answer as if the owner held nothing.
#pragma once

struct lua_State;
class String;
class Symbol;

struct ScriptHostSeams {
    // The engine preference set (GameEngine::GetPrefsHandle), parents searched: true and the value when
    // the key holds a String. The script host reads "Project Script", "Engine Script" and
    // "LUA System File" through it. Default: no preference set, so no key.
    bool (*GetPreferenceString)(const Symbol& key, String& value) = [](const Symbol&, String&) {
        return false;
    };

    // LuaCallback::DrainAll: runs the asynchronous script callbacks whose results are ready, on the
    // given state (null when none exists); once per Update.
    void (*LuaCallbackDrainAll)(lua_State* L) = [](lua_State*) {};
    // LuaCallback::ClearAll: drops every queued asynchronous script callback (first step of Shutdown).
    void (*LuaCallbackClearAll)() = [] {};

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
