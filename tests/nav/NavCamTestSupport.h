// A scene for navigation camera tests: the camera "cam" at the origin looking along +z with the camera
// and navigation camera modules, the target "hero" five units ahead, a 640 x 480 viewport and a frame
// clock whose average frame time the test sets.
#pragma once
#include <string>

#include "anim/AnimationPlay.h"
#include "foundation/Polar.h"
#include "foundation/Vector.h"
#include "object/PropertySet.h"
#include "scene/nav/NavCam.h"
#include "tests/scene/SceneTestSupport.h"

class Camera;

namespace cvtest {

class NavCamFixture : public SceneTest {
protected:
    NavCamFixture();
    ~NavCamFixture() override;

    // The average frame time the damping reads, in milliseconds.
    static void SetAverageFrameMs(uint32_t milliseconds);
    // Writes a key into the camera agent's own set and runs the pending key callbacks.
    template <class T> void SetCamKey(const char* key, const T& value) {
        mpCam->GetAgentProps().GetObject()->SetKeyValue(Symbol(key), value);
        PropertySet::ProcessModifiedSets();
    }
    void SetMode(int32_t mode);
    NavCam& Nav() const { return *NavCam::FindForAgent(mpCam); }
    Camera& Cam() const;
    // The camera agent's node placed and turned as the navigation camera's transform value says.
    Transform Written() const;

    Scene* mpScene = nullptr;
    Agent* mpCam = nullptr;
    Agent* mpHero = nullptr;

private:
    AnimatedValueRoutes mSavedRoutes;
};

} // namespace cvtest
