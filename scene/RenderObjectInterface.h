// RenderObjectInterface: the base of every drawable part of an agent (mesh and text drawers): its place
// in its scene's render-object list, the agent it draws, its render layer and the render-dirty bits
// through which key callbacks tell it what to recompute; and DrawContext, the argument of its draw.
#pragma once
#include <cstdint>

#include "foundation/LinkedList.h"
#include "object/MetaClassGetter.h"

class Agent;
class Camera;
class MetaClassDescription;
class RenderObject_Mesh;
class Scene;
class SceneDrawLists;
class String;

// What one draw fills: the lists (a scene's own, a viewport's, a render texture's or a shadow map's),
// the pass kinds wanted (bit i: pass kind i), the camera they are drawn for, and whether the lists
// belong to a viewport or a render texture (a drawer then renders no render texture of its own).
struct DrawContext {
    SceneDrawLists* mpLists = nullptr;
    uint32_t mPassMask = 0;
    Camera* mpCamera = nullptr;
    bool mbNested = false;
};

// Main thread only. A render object is in its scene's list from construction to destruction (none for
// a null scene). The scene and agent pointers are not counted.
class RenderObjectInterface : public ListNode<RenderObjectInterface> {
public:
    // mRenderDirty bits: what a drawer must recompute before its next draw.
    enum RenderDirty : uint32_t {
        eRenderDirty_Parameters = 0x01,   // the material block
        eRenderDirty_Textures = 0x02,     // the texture block
        eRenderDirty_Colors = 0x04,       // the lighting block
        eRenderDirty_RenderStates = 0x08, // render states
        eRenderDirty_Effect = 0x10,       // effect features and vertex arrays
        eRenderDirty_LightGroups = 0x20,  // light-group bounds and flags
        kRenderDirtyAll = 0x3F,           // a new object recomputes everything
    };

    // Appends the object to the scene's render-object list (none for null).
    explicit RenderObjectInterface(Scene* scene);
    RenderObjectInterface(const RenderObjectInterface&) = delete;
    RenderObjectInterface& operator=(const RenderObjectInterface&) = delete;
    // Leaves the scene's list.
    virtual ~RenderObjectInterface();

    // The object as a mesh drawer (null for others). Casts between the parts of a drawer go through
    // here and GetMetaObject, never through pointer arithmetic: the base need not start the object.
    virtual RenderObject_Mesh* AsMesh() { return nullptr; }
    // Gets ready to draw (the scene asks once per opening, for objects of visible agents).
    virtual void PrepareToDraw() {}
    // Adds draw items to the context's lists for the pass kinds of its mask.
    virtual void Draw(DrawContext& context) { static_cast<void>(context); }
    // The description of the whole object and the object it describes.
    virtual MetaClassDescription* GetMetaClassDescription();
    virtual void* GetMetaObject() { return this; }

    Scene* GetScene() const { return mpScene; }
    Agent* GetAgent() const { return mpAgent; }
    // The drawer calls it when it is attached to its agent's node.
    void SetAgent(Agent* agent) { mpAgent = agent; }
    // The agent's name; empty without an agent.
    const String& GetAgentName() const;
    // Whether the object has an agent and that agent is not hidden: only such objects are prepared
    // and drawn by their scene.
    bool IsAgentVisible() const;

    int32_t GetRenderLayer() const { return mRenderLayer; }
    // Any value is kept; sort keys clamp it to the signed 16-bit range.
    void SetRenderLayer(int32_t layer) { mRenderLayer = layer; }
    uint32_t GetRenderDirty() const { return mRenderDirty; }
    // ORs the bits in and returns them.
    uint32_t SetRenderDirty(uint32_t bits) {
        mRenderDirty |= bits;
        return bits;
    }
    void ClearRenderDirty(uint32_t bits) { mRenderDirty &= ~bits; }
    void ClearAllRenderDirty() { mRenderDirty = 0; }

private:
    template <class> friend struct MetaTypeTable;

    Scene* mpScene;
    Agent* mpAgent = nullptr;
    int32_t mRenderLayer = 0;
    uint32_t mRenderDirty = kRenderDirtyAll;
};

template <> MetaClassDescription* GetMetaClassDescription<RenderObjectInterface>();
