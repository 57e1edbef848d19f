// Seams to the object model's cache and to the script host: services of libraries below the
// application, named here so that tests can record the order of the engine's calls into them.
//
// Every seam is a plain function pointer named after the owner's function; the default is the owner's
// function (or gives the answer written beside it). Tests assign recorders and restore the defaults with
// ResetAllSeams (app/seams/Seams.h). The engine preferences are the application's own
// (GameEngine::GetPreferences, app/EnginePreferences.h) and need no seam; property sets of the object
// cache are read by name through app/PropertySetAccess.h.
#pragma once

class String;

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

    ObjectSeams();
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
    // with no value; nothing happens while none is bound.
    void (*CallShutdownCallback)();
    // LUAFunction::UnrefAll: every script callback drops its reference.
    void (*LUAFunctionUnrefAll)();
};

extern ObjectSeams gObjectSeams;
extern ScriptSeams gScriptSeams;
