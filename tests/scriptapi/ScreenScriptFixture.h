// Scripts over a street seen through a camera on a 1280 x 720 window that keeps its cursor: the camera
// agent "cam" at a given point looking along +z (vertical view angle 60 degrees, near clip 1), cursor 0,
// the selectable module whose box spans x -1..1, y 0..2 and z -0.5..0.5 around an agent's origin, and
// "V(v)", a script function giving a vector as "x y z" rounded to four decimals.
#pragma once
#include <string>

#include "app/input/Cursor.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/nav/InstallNavSeams.h"
#include "tests/scriptapi/CursorKeepingWindow.h"
#include "tests/scriptapi/SceneScriptFixture.h"

namespace cvtest {

class ScreenScriptTest : public SceneScriptTest {
protected:
    explicit ScreenScriptTest(const Vector3& cameraPosition) {
        InstallNavSeams();
        ResetRenderSurfaceMetrics();
        SetRenderDeviceSize(1280, 720);
        PropertySet* const selectable = MakeSet("module_selectable.prop").GetObject();
        selectable->SetKeyValue(Symbol("Extents Min"), Vector3(-1.0f, 0.0f, -0.5f));
        selectable->SetKeyValue(Symbol("Extents Max"), Vector3(1.0f, 2.0f, 0.5f));
        selectable->SetKeyValue(Symbol("Game Selectable"), true);
        MakeSet("module_camera.prop");
        AgentModules::LoadPropertySets();
        Agent* const cam =
            mpStreet->CreateAgent(String("cam"), MakeSet("cam.prop"), cameraPosition, Quaternion(), false);
        Camera* const camera = cam->GetNode()->GetObjData<Camera>(Symbol(), true);
        camera->SetAgent(cam);
        camera->SetFOV(80.0f);
        camera->SetAspectRatio(1280.0f / 720.0f);
        camera->SetNearClip(1.0f);
        camera->SetFarClip(101.0f);
        camera->Activate();
        Cursor::CreateDefault();
        Run("function V(v) if type(v) ~= 'table' then return tostring(v) end\n"
            "  local function r(n) return string.format('%g', math.floor(n * 10000 + 0.5) / 10000) end\n"
            "  return r(v.x) .. ' ' .. r(v.y) .. ' ' .. r(v.z) end");
        ScriptErrors();
    }
    ~ScreenScriptTest() override {
        Cursor::DestroyAll();
        Cursor::SetMultipleEnabled(false);
        gTextObjectHooks.GetSelectionBox = nullptr;
        ResetRenderSurfaceMetrics();
    }
    static std::string V(const std::string& expression) { return Run("return V(" + expression + ")"); }
    // An agent with the selectable module's box.
    Agent* MakeBoxed(const char* name, const Vector3& pos) {
        return mpStreet->CreateAgent(String(name),
                                     MakeSet(std::string(name) + ".prop", {"module_selectable.prop"}), pos,
                                     Quaternion(), false);
    }

    CursorKeepingWindow mWindow;
};

} // namespace cvtest
