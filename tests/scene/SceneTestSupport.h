// A game for scene tests: the script host tests' folders and preferences, an object cache, the scene
// library installed, scenes registered in the cache by name, named property sets (module sets, class
// sets) and a log that module set-ups and script functions write into.
#pragma once
#include <string>
#include <vector>

#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "tests/script/ScriptHostFixture.h"

namespace cvtest {

class SceneTest : public ScriptHostTest {
public:
    // The log of set-ups, hooks and script calls; Take empties it.
    static std::vector<std::string>& Log();
    static std::vector<std::string> TakeLog();

protected:
    SceneTest();
    ~SceneTest() override;

    // A new scene registered in the cache under the name, which it also takes as its own name (as a
    // scene loaded by that name does). The cache owns it.
    Scene* MakeScene(const std::string& name);
    // A new empty property set registered under the name, with the named sets (made when missing) as
    // its parents in order.
    Handle<PropertySet> MakeSet(const std::string& name, const std::vector<std::string>& parents = {});
    // A module's set: like MakeSet, but the module slots may have named its cache entry already (without
    // an object), and then the entry gets the new set.
    PropertySet* MakeModuleSet(const std::string& name);
    // A script state with "Log(text)", which appends text to the log, and the given script code run.
    void StartScripts(const std::string& code = "");
    // The names of the open scenes, front to back.
    static std::vector<std::string> OpenSceneNames();
    // The value of a String key of the agent's agent set (parents searched); "<none>" when absent.
    static std::string KeyText(Agent& agent, const char* key);

    ObjCacheManager mCache;

private:
    SceneHooks mSavedHooks;
};

// An agent-hidden hook: showing the agent named "doomed" deletes it through its scene, as a script's
// camera-change callback may when a chore that the agent's walk animator starts again pushes a layer.
void DeleteDoomedWhenShown(Agent& agent, bool hidden);

} // namespace cvtest
