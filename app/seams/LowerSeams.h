// Seams to the object model's cache and property sets, the engine preferences and the script host:
// services of libraries below the application whose owners install them once those services exist.
//
// Every seam is a plain function pointer named after the owner's function; the default does nothing
// (or gives the answer written beside it), so the engine runs, headless and without game data, before
// the owner arrives. The owner assigns its functions at start-up, before GameEngine::Main; tests
// assign recorders and restore the defaults with ResetAllSeams (app/seams/Seams.h).
#pragma once
#include <cstdint>

class FunctionBase;
class String;
class Symbol;
struct Rect;
struct Vector2;

struct ObjectSeams {
    // PropertySet::ProcessModifiedSets: runs the pending key callbacks of the modified property sets
    // (the frame step's drain points). Default: the object model's drain itself.
    void (*ProcessModifiedSets)();
    // ObjCacheManager::Update: the object cache's per-frame step (flush or memory check and unload).
    void (*ObjCacheManagerUpdate)() = [] {};
    // ObjCacheManager::BeginRenderFrame: the cache's bookkeeping before a frame is drawn.
    void (*ObjCacheManagerBeginRenderFrame)() = [] {};

    // The object cache's property set of a resource name (Handle<PropertySet> by name, loaded on
    // first use), read key by key with its parents searched. Default: no set can be loaded.
    bool (*IsPropertySetLoaded)(const String& name) = [](const String&) { return false; };
    // PropertySet::GetKeyValue<String>, <int> and <bool>: true and the value when the set is loaded
    // and holds the key with that type; false otherwise, the value untouched.
    bool (*GetPropertySetString)(const String& name, const Symbol& key,
                                 String& value) = [](const String&, const Symbol&, String&) { return false; };
    bool (*GetPropertySetInt)(const String& name, const Symbol& key,
                              int32_t& value) = [](const String&, const Symbol&, int32_t&) { return false; };
    bool (*GetPropertySetBool)(const String& name, const Symbol& key,
                               bool& value) = [](const String&, const Symbol&, bool&) { return false; };
    // PropertySet::GetTextureHandle: the resource name of the texture handle the key holds.
    bool (*GetPropertySetTextureName)(const String& name, const Symbol& key, String& textureName) =
        [](const String&, const Symbol&, String&) { return false; };

    ObjectSeams();
};

// The engine preference set (GameEngine::GetPrefsHandle once it exists).
struct PreferenceSeams {
    // PropertySet::GetKeyValue<bool> on the preference set, parents searched, the set loaded first
    // when needed: true and the value when the key holds a bool. Default: false, value untouched.
    bool (*GetKeyValueBool)(const Symbol& key, bool& value) = [](const Symbol&, bool&) { return false; };

    // Whether the preference set is loaded (Handle<PropertySet>::IsLoaded, without loading it). The
    // window reads and writes its keys only then. Default: false, so the window works from its
    // defaults until the preferences arrive.
    bool (*IsLoaded)() = [] { return false; };
    // PropertySet::GetKeyValue<T> on the loaded set, parents searched: true and the value when the
    // key holds a T; false otherwise, the value untouched.
    bool (*GetKeyValueVector2)(const Symbol& key, Vector2& value) = [](const Symbol&, Vector2&) {
        return false;
    };
    bool (*GetKeyValueRect)(const Symbol& key, Rect& value) = [](const Symbol&, Rect&) { return false; };
    bool (*GetKeyValueString)(const Symbol& key, String& value) = [](const Symbol&, String&) {
        return false;
    };
    // PropertySet::SetKeyValue<T> on the loaded set (the key made in the set itself when missing).
    void (*SetKeyValueBool)(const Symbol& key, bool value) = [](const Symbol&, bool) {};
    void (*SetKeyValueVector2)(const Symbol& key, const Vector2& value) = [](const Symbol&, const Vector2&) {
    };
    void (*SetKeyValueRect)(const Symbol& key, const Rect& value) = [](const Symbol&, const Rect&) {};

    // Key callbacks on the loaded set, as the render device binds them. PropertySet::AddKeyCallback:
    // the set owns the callback from now on (default: no set takes it, so it is deleted; false).
    bool (*AddKeyCallback)(const Symbol& key, FunctionBase* callback);
    // PropertySet::RemoveKeyCallback: deletes the first callback of the key equal to `like`, which
    // stays the caller's. Default: false.
    bool (*RemoveKeyCallback)(const Symbol& key, const FunctionBase* like) =
        [](const Symbol&, const FunctionBase*) { return false; };
    // PropertySet::CallAllCallbacks: every key callback of the set, once, with its key's current value.
    void (*CallAllKeyCallbacks)() = [] {};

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
    // RunShutdownScriptCallback: calls the scripts' shutdown callback ("RegisterShutdownCallback") with
    // no value, then drops every script callback's reference; the first step of the engine shutdown.
    void (*RunShutdownCallback)();
    // ScriptManager::Shutdown: closes the script state (the engine shutdown's script-host step).
    void (*Shutdown)();
};

extern ObjectSeams gObjectSeams;
extern PreferenceSeams gPreferenceSeams;
extern ScriptSeams gScriptSeams;
