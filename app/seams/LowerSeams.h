// Seams to the object model's cache and property sets, the engine preferences and the script host:
// services of libraries below the application whose owners install them once those services exist.
//
// Every seam is a plain function pointer named after the owner's function; the default is the owner's
// function where it exists, else it does nothing (or gives the answer written beside it), so the engine
// runs, headless and without game data, before the owner arrives. The owner assigns its functions at
// start-up, before GameEngine::Main; tests assign recorders and restore the defaults with ResetAllSeams
// (app/seams/Seams.h).
#pragma once
#include <cstdint>

class String;
class Symbol;

struct ObjectSeams {
    // PropertySet::ProcessModifiedSets: runs the pending key callbacks of the modified property sets
    // (the frame step's drain points). Default: the object model's drain itself.
    void (*ProcessModifiedSets)();
    // ObjCacheManager::Update: the object cache's per-frame step (flush or memory check and unload).
    // Default: the engine's object cache, when one exists.
    void (*ObjCacheManagerUpdate)();
    // ObjCacheManager::BeginRenderFrame: the cache's bookkeeping before a frame is drawn (its loading
    // call committed, the render-pass counter raised). Default: the engine's object cache.
    void (*ObjCacheManagerBeginRenderFrame)();

    // The object cache's property set of a resource name (Handle<PropertySet> by name, loaded on
    // first use), read key by key with its parents searched. Default: the object cache itself
    // (app/PropertySetAccess.h, which new code calls directly).
    bool (*IsPropertySetLoaded)(const String& name);
    // PropertySet::GetKeyValue<String>, <int> and <bool>: true and the value when the set is loaded
    // and holds the key with that type; false otherwise, the value untouched.
    bool (*GetPropertySetString)(const String& name, const Symbol& key, String& value);
    bool (*GetPropertySetInt)(const String& name, const Symbol& key, int32_t& value);
    bool (*GetPropertySetBool)(const String& name, const Symbol& key, bool& value);
    // PropertySet::GetTextureHandle: the resource name of the texture handle the key holds.
    bool (*GetPropertySetTextureName)(const String& name, const Symbol& key, String& textureName);

    ObjectSeams();
};

// The engine preference set (GameEngine::GetPreferences, app/EnginePreferences.h).
struct PreferenceSeams {
    // PropertySet::GetKeyValue<bool> on the preference set, parents searched: true and the value when
    // the key holds a bool. Default: the engine's preference set; false, value untouched, without one.
    bool (*GetKeyValueBool)(const Symbol& key, bool& value);

    PreferenceSeams();
};

// The script host (script/ScriptManager.h): the defaults are its functions (app/seams/Seams.cpp),
// since it lies below the application; tests put recorders in their place.
struct ScriptSeams {
    ScriptSeams();
    // ScriptManager::SetBootScript: queues the file that starts the next script state.
    void (*SetBootScript)(const String& name, bool loaded);
    // ScriptManager::Update: the script host's frame step.
    void (*Update)();
    // ScriptManager::RunProjectScript: the start-up's project script.
    void (*RunProjectScript)();
    // ScriptManager::HasGlobalFunction: whether the script state has a global function of the name.
    bool (*HasGlobalFunction)(const String& name);
    // ScriptManager::CallGlobalProtected: calls that global function without arguments as a protected
    // call; an error goes to the script host's error report.
    void (*CallGlobalFunction)(const String& name);
    // ScriptManager::CallGlobalWithString: calls that global function with one text argument (as a
    // new script thread while the script host's thread-call switch is on).
    void (*CallGlobalWithString)(const String& name, const String& text);
    // ScriptManager::Shutdown: closes the script state (the engine shutdown's script-host step).
    void (*Shutdown)();
    // LUAFunction::Call of the scripts' shutdown callback (the one "RegisterShutdownCallback" binds),
    // with no value. Default: nothing is bound, nothing is called.
    void (*CallShutdownCallback)() = [] {};
    // LUAFunction::UnrefAll: every script callback drops its reference.
    void (*LUAFunctionUnrefAll)();
};

extern ObjectSeams gObjectSeams;
extern PreferenceSeams gPreferenceSeams;
extern ScriptSeams gScriptSeams;
