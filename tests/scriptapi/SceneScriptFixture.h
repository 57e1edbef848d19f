// Scripts over open scenes: the scene tests' game with every script family registered, the scene
// "street.scene" open, and the class sets "hero.prop" and "door.prop" made.
#pragma once
#include "scene/Scene.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {

class SceneScriptTest : public SceneTest {
protected:
    SceneScriptTest() {
        mpStreet = MakeScene("street.scene");
        MakeSet("hero.prop");
        MakeSet("door.prop");
        mpStreet->Open();
        StartScripts();
        TakeLines();
    }
    // Requests a test left pending are carried out, so that none reaches the next test.
    ~SceneScriptTest() override { Scene::UpdateAll(); }
    // Runs the code and answers its first result as text; "error: ..." when it fails.
    static std::string Run(const std::string& code) { return Eval(code); }
    // Number of "ScriptError" marks since the last call.
    size_t ScriptErrors() { return TakeReports("ScriptError").size(); }

    Scene* mpStreet = nullptr;
};

} // namespace cvtest
