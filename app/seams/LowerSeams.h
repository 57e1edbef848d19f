// Seams to the object model's cache and property sets, the engine preferences and the script host:
// services of libraries below the application whose owners install them once those services exist.
//
// Every seam is a plain function pointer named after the owner's function; the default does nothing
// (or gives the answer written beside it), so the engine runs, headless and without game data, before
// the owner arrives. The owner assigns its functions at start-up, before GameEngine::Main; tests
// assign recorders and restore the defaults with ResetAllSeams (app/seams/Seams.h).
#pragma once

class String;
class Symbol;

struct ObjectSeams {
    // PropertySet::ProcessModifiedSets: runs the pending key callbacks of the modified property sets
    // (the frame step's drain points). Default: the object model's drain itself.
    void (*ProcessModifiedSets)();
    // ObjCacheManager::Update: the object cache's per-frame step (flush or memory check and unload).
    void (*ObjCacheManagerUpdate)() = [] {};
    // ObjCacheManager::BeginRenderFrame: the cache's bookkeeping before a frame is drawn.
    void (*ObjCacheManagerBeginRenderFrame)() = [] {};

    ObjectSeams();
};

// The engine preference set (GameEngine::GetPrefsHandle once it exists).
struct PreferenceSeams {
    // PropertySet::GetKeyValue<bool> on the preference set, parents searched, the set loaded first
    // when needed: true and the value when the key holds a bool. Default: false, value untouched.
    bool (*GetKeyValueBool)(const Symbol& key, bool& value) = [](const Symbol&, bool&) { return false; };
};

struct ScriptSeams {
    // ScriptManager::SetBootScript: queues the file that starts the next script state.
    void (*SetBootScript)(const String& name, bool loaded) = [](const String&, bool) {};
    // ScriptManager::Update: the script host's frame step.
    void (*Update)() = [] {};
    // ScriptManager::RunProjectScript: the start-up's project script.
    void (*RunProjectScript)() = [] {};
    // ScriptManager::HasGlobalFunction: whether the script state has a global function of the name.
    // Default: false.
    bool (*HasGlobalFunction)(const String& name) = [](const String&) { return false; };
    // Calls that global function without arguments as a protected call (FindGlobalFunction, then
    // ScriptManager::ProtectedCall); an error goes to the script host's error report.
    void (*CallGlobalFunction)(const String& name) = [](const String&) {};
};

extern ObjectSeams gObjectSeams;
extern PreferenceSeams gPreferenceSeams;
extern ScriptSeams gScriptSeams;
