// RenderObject_Viewport: the object of an agent's viewport module, which draws its scene's render objects
// again through the camera of a named camera agent into a rectangle of the screen (picture in picture,
// overlays), with draw lists of its own.
#pragma once
#include <cstdint>

#include "foundation/Rect.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "scene/SceneDrawLists.h"
#include "scene/SceneDrawTargets.h"

class Agent;
class MetaClassDescription;
class PropertySet;
class Scene;
struct RenderViewport;

// Main thread only. Owned by its agent's node (object data under the empty Symbol); in its scene's
// viewport registry from construction on. The scene and agent pointers are not counted.
class RenderObject_Viewport : public ViewportInterface {
public:
    static constexpr const char* kModuleFileName = "module_viewport.prop";
    // The module file's defaults.
    static constexpr float kDefaultSize = 0.2f;
    static constexpr const char* kDefaultCamera = "cam_default";

    // Joins the scene's viewport registry (none for null); origin and size (0, 0), relative.
    explicit RenderObject_Viewport(Scene* scene);
    // Leaves the registry and lets go of every key callback it bound.
    ~RenderObject_Viewport() override;
    RenderObject_Viewport(const RenderObject_Viewport&) = delete;
    RenderObject_Viewport& operator=(const RenderObject_Viewport&) = delete;

    // The module's set-up: an agent that carries the module set and has no viewport yet gets one, bound
    // to its keys and attached to its node.
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    static RenderObject_Viewport* FindForAgent(const Agent& agent);
    // Writes "module_viewport.prop" with the four keys and their defaults; false when it cannot.
    static bool CreateModuleProps();
    // The module set's keys and defaults (the file CreateModuleProps writes).
    static void FillModuleProps(PropertySet& set);

    // Takes the agent and binds "Viewport Origin", "Viewport Size", "Viewport Camera" and "Viewport
    // Relative" of its property set, applying their values at once.
    void SetAgent(Agent* agent);
    // The same four keys bound on the set, applied at once.
    void BindKeys(PropertySet& props);
    // From now on the y of a relative viewport counts from the bottom of the render viewport.
    void SetOriginAtBottom() { mbOriginAtBottom = true; }

    // The key setters.
    void SetViewportOrigin(Vector2 origin) { mViewportOrigin = origin; }
    void SetViewportSize(Vector2 size) { mViewportSize = size; }
    void SetCamera(const String& camera) { mCamera = camera; }
    void SetViewportRelative(bool relative) { mbViewportRelative = relative; }

    // The rectangle in device pixels, depth 0 to 1: relative origin and size are fractions of the render
    // viewport (its letterbox offset added), absolute ones pixels; every product truncates toward zero.
    void GetRenderViewport(RenderViewport& out) const;

    // ---- ViewportInterface ----
    Agent* GetAgent() const override { return mpAgent; }
    // The scene's visible render objects drawn through the camera agent's camera, nested (so they update
    // no render texture); nothing without that agent or its camera.
    void BuildDrawLists(uint32_t passMask) override;
    void ResetDrawLists() override;
    // The rectangle in the targets the frame draws the viewport into: a relative one takes the letterbox
    // offset only while the back buffer is bound (the post-effect targets hold the game area alone).
    void GetFrameViewport(SceneViewport& out) override;

    const Vector2& GetViewportOrigin() const { return mViewportOrigin; }
    const Vector2& GetViewportSize() const { return mViewportSize; }
    bool IsViewportRelative() const { return mbViewportRelative; }
    const String& GetCamera() const { return mCamera; }
    bool IsOriginAtBottom() const { return mbOriginAtBottom; }
    const SceneDrawLists& GetDrawLists() const { return mLists; }
    Scene* GetScene() const { return mpScene; }

private:
    template <class> friend struct MetaTypeTable;

    // The rectangle with a relative one moved by `offset`.
    void ComputeRectangle(RenderViewport& out, const IntPoint& offset) const;

    SceneDrawLists mLists;
    Scene* mpScene = nullptr;
    Agent* mpAgent = nullptr;
    Vector2 mViewportOrigin{0.0f, 0.0f};
    Vector2 mViewportSize{0.0f, 0.0f};
    bool mbViewportRelative = true;
    String mCamera;
    bool mbOriginAtBottom = false;
    // The first build of each binding writes a progress line with the rectangle.
    bool mbReported = false;
};

template <> MetaClassDescription* GetMetaClassDescription<RenderObject_Viewport>();
