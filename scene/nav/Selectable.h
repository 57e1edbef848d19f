// Selectable: the box an agent can be pointed at by, kept in one list of every live selectable, and the
// screen picks over that list: the agent under a pixel, under a logical screen point, and whether one
// given agent is under a pixel.
#pragma once
#include <cstdint>

#include "foundation/BoundingBox.h"
#include "foundation/LinkedList.h"
#include "object/Handle.h"
#include "object/MetaClassGetter.h"

class Agent;
class PropertySet;
class Scene;
struct Transform;

// Object data of the agent's node (empty name), made by the module's set-up for every agent that carries
// "module_selectable.prop". The box lies in the node's frame: the node's world rotation and position
// place it, scale does not. In the list every game-selectable entry comes before every other one, so a
// pick for game-selectable agents only can stop at the first entry that is not. Main thread only.
class Selectable : public ListNode<Selectable> {
public:
    using SelectableList = LinkedList<Selectable>;

    static constexpr const char* kModulePropsName = "module_selectable.prop";
    static constexpr const char* kKeyExtentsMin = "Extents Min";
    static constexpr const char* kKeyExtentsMax = "Extents Max";
    static constexpr const char* kKeySelectionColor = "Selection Color";
    static constexpr const char* kKeyGameSelectable = "Game Selectable";
    static constexpr const char* kKeyForceDraw = "Selectable force draw";
    // A box thinner than this on an axis when it is bound is widened to it.
    static constexpr float kMinimumExtent = 0.001f;

    // Game-selectable, an empty box at the origin, at the front of the list.
    Selectable();
    // The box, order, flag and agent of the other, unbound (no key callbacks), linked by its flag.
    Selectable(const Selectable& other);
    Selectable& operator=(const Selectable&) = delete;
    // Unbinds its key callbacks, leaves the list and every trigger's inside list.
    ~Selectable();

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* p);

    static const SelectableList& GetList();

    // ---- the module ----
    // The set-up hook: a selectable for an agent that carries the module set, bound and attached.
    static void SetupAgentModule(Agent& agent, const Handle<PropertySet>& module);
    // The agent's selectable (never made here); null without one.
    static Selectable* FindForAgent(const Agent& agent);
    // Takes the agent, binds the extents and "Game Selectable" keys, runs them once, then widens any
    // axis on which max < min + kMinimumExtent to exactly that.
    void BindPropertyCallbacks(Agent* agent);
    // Writes "module_selectable.prop" with its keys and defaults; false when it cannot be written.
    static bool CreateModuleProps();

    // ---- the keys' setters (no widening, no checks) ----
    void SetExtentsMin(const Vector3& value) { mBoundingBox.mMin = value; }
    void SetExtentsMax(const Vector3& value) { mBoundingBox.mMax = value; }
    // A change moves the entry to the front (true) or the back (false) of the list.
    void SetGameSelectable(bool selectable);

    Agent* GetAgent() const { return mpAgent; }
    const BoundingBox& GetBoundingBox() const { return mBoundingBox; }
    bool IsGameSelectable() const { return mbGameSelectable; }
    int32_t GetSelectionOrder() const { return mSelectionOrder; }
    // The world transform of the agent's node (brought up to date); identity without a node.
    Transform GetWorldTransform() const;

    // ---- picking ----
    // The selectable hit at a window pixel (the viewport offset is taken off): the highest render
    // priority wins, then the nearest hit; ties keep list order. gameOnly stops at the first entry that
    // is not game-selectable; a scene limits the pick to its agents. A box around the camera is skipped.
    static Selectable* PickAtScreenPoint(int32_t x, int32_t y, bool gameOnly, Scene* scene);
    // The same at a logical point (fractions of the viewport) towards depth 500; a box around the
    // camera is hit at once.
    static Selectable* PickAtLogicalScreenPoint(float x, float y, bool gameOnly, Scene* scene);
    // Whether the ray through the window pixel hits this box, with none of the picks' filters; false
    // without a camera or with the camera inside the box.
    bool HitTestScreenPoint(int32_t x, int32_t y);

private:
    template <class> friend struct MetaTypeTable;

    BoundingBox mBoundingBox;
    Agent* mpAgent = nullptr;
    int32_t mSelectionOrder = 0;
    bool mbGameSelectable = true;
    bool mbBound = false;
};

template <> MetaClassDescription* GetMetaClassDescription<Selectable>();
