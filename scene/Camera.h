// Camera: the stored state of a scene camera (its agent, view angle, clip planes, depth of field and
// picture filters), the part of a camera that scene files, property keys and reflection see.
#pragma once
#include "foundation/Color.h"
#include "object/MetaClassGetter.h"

class Agent;

// A camera is object data of its agent's node (found there as ObjOwner::GetObjData<Camera>). This is
// the state every camera keeps, with its values in a new camera; the projection, culling and screen
// mapping that work on it complete the class. Main thread only.
class Camera {
public:
    Agent* mpAgent = nullptr; // the agent whose node places the camera (not counted); null for a free one
    float mHFOV = -1.0f;      // degrees, horizontal on a 4:3 picture; -1: not set
    float mHFOVScale = 1.0f;
    float mNearClip = -1.0f; // -1: not set
    float mFarClip = -1.0f;
    float mDOFNear = 2.0f; // depth-of-field distances and their fall-off lengths
    float mDOFFar = 4.0f;
    float mDOFNearRamp = 1.0f;
    float mDOFFarRamp = 4.0f;
    bool mbDOFEnabled = false;
    bool mFXColorActive = false;
    Color mFXColor{0.0f, 0.0f, 0.0f, 1.0f};
    float mFXColorOpacity = 0.0f;
    bool mFXLevelsActive = false;
    float mFXLevelsBlack = 0.0f;
    float mFXLevelsWhite = 0.0f;
    float mFXLevelsIntensity = 0.0f;
    bool mFXRadialBlurActive = false;
    float mFXRadialBlurInnerRadius = 0.0f; // 0..1
    float mFXRadialBlurOuterRadius = 1.0f; // 0..1
    float mFXRadialBlurIntensity = 0.0f;   // 0..2
    Color mFXRadialBlurTint{0.0f, 0.0f, 0.0f, 1.0f};
    float mFXRadialBlurTintIntensity = 0.0f; // 0..2
    float mFXRadialBlurScale = 0.0f;         // not below 0
};

// Camera: no type flags and no operations; made, copied and ended by its own constructors. Its members,
// in this order, are the fields above; "mpAgent" is described as a pointer that is never stored.
template <> MetaClassDescription* GetMetaClassDescription<Camera>();
