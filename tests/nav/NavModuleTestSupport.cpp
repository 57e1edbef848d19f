// The navigation modules' test game.
#include "tests/nav/NavModuleTestSupport.h"

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Color.h"
#include "foundation/Quaternion.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"
#include "scene/nav/InstallNavSeams.h"

namespace cvtest {

NavModuleTest::NavModuleTest() {
    InstallNavSeams();
    ResetRenderSurfaceMetrics();
    // Set after the reset, which would otherwise discard the size.
    SetRenderDeviceSize(1280, 720);
    MakeSet("module_scene.prop");
    MakeSet("module_camera.prop");
    PropertySet* const selectable = MakeSet("module_selectable.prop").GetObject();
    selectable->SetKeyValue(Symbol("Extents Min"), Vector3(-0.5f, -0.5f, -0.5f));
    selectable->SetKeyValue(Symbol("Extents Max"), Vector3(0.5f, 0.5f, 0.5f));
    selectable->SetKeyValue(Symbol("Game Selectable"), true);
    // Inherits the selectable keys and overrides three of them: a trigger is not selectable, and
    // its box spans 0 to 0.25 in height instead of -0.5 to 0.5.
    PropertySet* const trigger = MakeSet("module_trigger.prop", {"module_selectable.prop"}).GetObject();
    trigger->SetKeyValue(Symbol("Game Selectable"), false);
    trigger->SetKeyValue(Symbol("Extents Max"), Vector3(0.5f, 0.25f, 0.5f));
    trigger->SetKeyValue(Symbol("Extents Min"), Vector3(-0.5f, 0.0f, -0.5f));
    trigger->SetKeyValue(Symbol("Trigger Entered Callback"), String());
    trigger->SetKeyValue(Symbol("Trigger Exited Callback"), String());
    trigger->SetKeyValue(Symbol("Trigger Target Name"), String());
    trigger->SetKeyValue(Symbol("Trigger Enabled"), true);
    PropertySet* const rollover = MakeSet("module_rollover.prop").GetObject();
    rollover->SetKeyValue(Symbol("Rollover Cursor Props"), Handle<PropertySet>());
    rollover->SetKeyValue(Symbol("Rollover Text Color"), Color(0.0f, 0.0f, 0.0f, 1.0f));
    // Comes last because the module sets must exist, with their default keys, before they are
    // loaded.
    AgentModules::LoadPropertySets();
}

// Scenes go first, while the selection box hook is still in place; then the hook and the window
// metrics are cleared for the next test.
NavModuleTest::~NavModuleTest() {
    Scene::RemoveAll();
    gTextObjectHooks.GetSelectionBox = nullptr;
    ResetRenderSurfaceMetrics();
}

// The scene's name also names its camera: "a" gives the agent "a_cam" with the set "a_cam.prop".
// Scenes opened in one test therefore need different names to have separate camera sets.
Scene* NavModuleTest::OpenScene(const std::string& name, int32_t priority) {
    Scene* const scene = MakeScene(name);
    scene->Open();
    scene->SetRenderPriority(priority);
    Agent* const cameraAgent = scene->CreateAgent(String(name + "_cam"), MakeSet(name + "_cam.prop"),
                                                  Vector3(), Quaternion(), false);
    // The camera's set has no parent module, so the camera data is requested here with true and
    // its agent, lens and clip values are filled in by hand. Activation follows once they are all
    // set.
    Camera* const camera = cameraAgent->GetNode()->GetObjData<Camera>(Symbol(), true);
    camera->SetAgent(cameraAgent);
    camera->SetFOV(80.0f);
    camera->SetAspectRatio(2.0f);
    camera->SetNearClip(1.0f);
    camera->SetFarClip(101.0f);
    camera->Activate();
    return scene;
}

// The set is named after the agent alone, without the scene, so agents in two scenes need
// different names to have separate sets. The module set must already exist, as those made in the
// constructor do.
Agent* NavModuleTest::MakeAgent(Scene* scene, const std::string& name, const std::string& module,
                                const Vector3& position) {
    return scene->CreateAgent(String(name), MakeSet(name + ".prop", {module}), position, Quaternion(), false);
}

Agent* NavModuleTest::MakeBoxed(Scene* scene, const std::string& name, const Vector3& position,
                                const Vector3& min, const Vector3& max) {
    // The box goes into the agent's own set, hiding the inherited one-unit cube without altering
    // it for other selectable agents. It is written before the agent is created, so the agent has
    // its final extents from the start.
    PropertySet* const set = MakeSet(name + ".prop", {"module_selectable.prop"}).GetObject();
    set->SetKeyValue(Symbol("Extents Min"), min);
    set->SetKeyValue(Symbol("Extents Max"), max);
    // Finds the set just filled by its name, which must match the one given to MakeSet above.
    return scene->CreateAgent(String(name), Handle<PropertySet>(String(name + ".prop")), position,
                              Quaternion(), false);
}

} // namespace cvtest
