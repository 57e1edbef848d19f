// A game for the navigation modules' tests: the scene tests' game with the navigation library installed,
// the selectable, trigger and rollover module sets (with their default keys), a 1280 x 720 game window
// and scenes that each get a camera at the origin looking along +z (view angle 60 degrees, aspect 2,
// clips 1 and 101).
#pragma once
#include <string>

#include "foundation/Vector.h"
#include "object/PropertySet.h"
#include "scene/Camera.h"
#include "tests/app/BareGameWindow.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {

class NavModuleTest : public SceneTest {
protected:
    NavModuleTest();
    ~NavModuleTest() override;

    // An open scene of that render priority with its own active camera agent "<scene>_cam".
    Scene* OpenScene(const std::string& name, int32_t priority = 0);
    // An agent of the scene whose set inherits the module set, at the position, with an optional box.
    Agent* MakeAgent(Scene* scene, const std::string& name, const std::string& module,
                     const Vector3& position);
    Agent* MakeBoxed(Scene* scene, const std::string& name, const Vector3& position, const Vector3& min,
                     const Vector3& max);
    // Writes a key of the agent's own set and runs the key callbacks.
    template <class T> static void SetKey(Agent* agent, const char* key, const T& value) {
        agent->GetAgentProps().GetObject()->SetKeyValue(Symbol(key), value);
        PropertySet::ProcessModifiedSets();
    }

    BareGameWindow mWindow;
};

} // namespace cvtest
