// Node: an agent's (or a bone's) place in the transform hierarchy: a local transform, a world transform
// recomputed lazily through the parents, intrusive parent and sibling links, and listeners told when the
// world transform goes stale. Its ObjOwner base carries the agent's module objects.
#pragma once
#include <cstddef>
#include <cstdint>

#include "foundation/Prefetch.h"
#include "foundation/Ptr.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "scene/ObjOwner.h"

class Agent;
class Node;
struct QuaternionLanes;
struct Vector3Lanes;

// An object that depends on a node's world transform. Listeners of one node form a list, newest first;
// a listener is on at most one node's list. Copies start unregistered.
class NodeListener {
public:
    NodeListener() = default;
    NodeListener(const NodeListener&) {}
    NodeListener& operator=(const NodeListener&) { return *this; }
    // Leaves its node's list.
    virtual ~NodeListener() { Unregister(); }

    // The node's world transform went from valid to stale; it is not told again until the transform was
    // read (and so made valid) after this call. It must not attach, detach or destroy the node.
    virtual void OnGlobalTransformChanged() {}

    // Leaves the list of the node it is registered on; nothing when on none.
    void Unregister();
    Node* GetNode() const { return mpNode; }

private:
    friend class Node;
    Node* mpNode = nullptr;
    NodeListener* mpNextListener = nullptr;
};

// Main thread only. Nodes come from the "Node" pool and live while counted pointers hold them. A node
// never allocates to attach, detach or register listeners.
class Node : public ObjOwner {
public:
    // mFlags bits.
    static constexpr uint32_t eGlobalTransformValid = 0x1;

    // An unnamed root at the origin with identity rotations and a stale world transform, held by the
    // returned pointer alone; null (with a console line) when the pool gives nothing.
    static Ptr<Node> Create();
    ~Node() override;

    static void* operator new(size_t bytes) noexcept;
    static void operator delete(void* p);

    // Counted pointers call this with +1 and -1; at 0 the node is destroyed.
    void ModifyRefCount(int delta);
    int32_t GetRefCount() const { return mRefCount; }
    friend void PtrModifyRefCount(Node* node, int delta) {
        if (node)
            node->ModifyRefCount(delta);
    }

    const Symbol& GetName() const { return mName; }
    void SetName(const Symbol& name) { mName = name; }
    uint32_t GetFlags() const { return mFlags; }
    bool IsGlobalTransformValid() const { return (mFlags & eGlobalTransformValid) != 0; }
    // The agent that owns the node (not counted); null for nodes of no agent.
    Agent* GetAgent() const { return mpAgent; }
    void SetAgent(Agent* agent) { mpAgent = agent; }

    Node* GetParent() const { return mpParent; }
    // Children run from the first child along the next-sibling links, newest attached first.
    Node* GetFirstChild() const { return mpFirstChild; }
    Node* GetNextSibling() const { return mpNextSibling; }
    Node* GetPrevSibling() const { return mpPrevSibling; }

    // ---- transforms ----
    const Transform& GetLocalTransform() const { return mLocalXform; }
    // The world transform, recomputed first when stale (stale ancestors are refreshed on the way).
    const Transform& GetGlobalTransform() {
        return IsGlobalTransformValid() ? mGlobalXform : UpdateGlobalTransform();
    }
    // The world transforms of four nodes (a node may come more than once), made valid, one node a lane.
    // Four stale nodes under valid parents are worked at once with GetGlobalTransform's own formulas, so
    // with the same bits; otherwise each node is brought up to date as GetGlobalTransform does. A
    // skeleton's bones, parents first, mostly take the first way.
    static constexpr int32_t kTransformLaneCount = 4;
    static void GetGlobalTransformLanes(Node* const (&nodes)[kTransformLaneCount], QuaternionLanes& rot,
                                        Vector3Lanes& trans);
    // A child's world transform from its parent's and its own local one, GetGlobalTransform's formula.
    static Transform ComposeGlobalTransform(const Transform& parentGlobal, const Transform& local) {
        // Not renormalised: the product of unit rotations drifts only by rounding.
        return Transform(parentGlobal.mRot * local.mRot,
                         parentGlobal.mTrans + parentGlobal.mRot.Rotate(local.mTrans));
    }
    // The same for four children at once, one a lane: the same bits as the formula one at a time.
    static void ComposeGlobalTransformLanes(const Transform* const (&parentGlobals)[kTransformLaneCount],
                                            const Transform* const (&locals)[kTransformLaneCount],
                                            QuaternionLanes& rot, Vector3Lanes& trans);
    // SetLocalTransform of four nodes in turn, lane k the transform of nodes[k] (a node may come more
    // than once: its last lane holds). Four stale nodes, whose listeners are not told, take theirs at once.
    static void SetLocalTransformLanes(Node* const (&nodes)[kTransformLaneCount], const QuaternionLanes& rot,
                                       const Vector3Lanes& trans);
    // Asks the cache for the node's flags and local transform and what follows them up to `recordBytes`
    // from the node's start (a bone record's pose data), leaving the lines before them (the world
    // transform and the links, which a pose of stale bones does not touch) alone.
    void PrefetchTransforms(size_t recordBytes) const {
        // A line's step from the flags, then the last byte: the count is known when compiling.
        const char* const last = reinterpret_cast<const char*>(this) + recordBytes - 1;
        for (const char* p = reinterpret_cast<const char*>(&mFlags); p < last; p += kPrefetchLineBytes)
            PrefetchForRead(p);
        PrefetchForRead(last);
    }
    // Marks this node and its subtree stale and tells their listeners; a node already stale stops the
    // walk, since everything below it is stale already.
    void InvalidateGlobalTransform();
    void SetLocalPosition(const Vector3& position);
    void SetLocalRotation(const Quaternion& rotation);
    // Both at once: listeners are told once, after both changed.
    void SetLocalTransform(const Transform& local);
    // Sets the local transform so that the world transform takes the value (the parent's rotation is
    // taken to be of unit length).
    void SetWorldPosition(const Vector3& position);
    void SetWorldRotation(const Quaternion& rotation);
    // Turns the node so that its +z axis points at the world point (no roll), keeping its position; a
    // point at the node's own position gives the identity rotation.
    void FacePosition(const Vector3& worldPoint);

    // ---- hierarchy ----
    // A count of the changes to any node's parent since the program started (attaching, detaching,
    // destroying a node with a parent or children): whoever keeps what it learned of some nodes' parents
    // may trust it while the count stays the same.
    static uint32_t GetHierarchySerial() { return sHierarchySerial; }
    // Becomes the first child of `parent`, leaving its old parent first. With keepWorld the world
    // transform stays, else the local one (which is then relative to the new parent). Refused, with one
    // console line and nothing changed, for a null parent, the node itself or one of its descendants:
    // a cycle would make every transform read recurse without end.
    bool AttachTo(Node* parent, bool keepWorld);
    // Leaves the parent (nothing for a root); with keepWorld the world transform becomes the local one.
    void Detach(bool keepWorld);
    // Moves every child of this node under `node`, then attaches `node` under this node, local transforms
    // kept. Refused like AttachTo for a null node, this node, or a node among its ancestors or descendants.
    bool InsertParent(Node* node);
    // The first node named `name` in this node, its subtree, then its later siblings with theirs; null
    // when none.
    Node* FindNode(const Symbol& name);
    // Whether `node` lies in that same walk.
    bool ContainsNode(const Node* node) const;
    // False when `node` is this node or one of its ancestors.
    bool IsOutsideAncestry(const Node* node) const;

    // ---- listeners ----
    // Becomes the head of this node's list, leaving any node it was registered on first.
    void AddListener(NodeListener* listener);
    // Unlinks the listener and clears its links; one not in this list is left alone.
    void RemoveListener(NodeListener* listener);

protected:
    // For node records that carry more than a node (a skeleton's bones): such a class brings its own
    // pooled operator new and delete, since the "Node" pool holds plain nodes only.
    Node() = default;
    // The node's list of listeners gained its first listener (true) or lost its last (false). A record
    // that keeps a note of it beside its pose data (a bone) takes it here; a plain node needs none.
    virtual void OnListenedChanged(bool /*listened*/) {}

private:
    template <class> friend struct MetaTypeTable;

    static inline uint32_t sHierarchySerial = 0;

    void Unlink();
    // GetGlobalTransform's work for a stale node.
    const Transform& UpdateGlobalTransform();

    // What posing and transform reads leave alone comes first, so that with the base's table pointer and
    // object-data list it fills a node's first 64 bytes. The world transform and the links fill the
    // second line. The flags and the local transform end the node, so that a bone's pose data follows
    // them in the same line: a pose that leaves its bones stale (their world transforms made again only
    // when read) touches one line of a bone's record, and reads no links while the hierarchy stands.
    Symbol mName;
    Agent* mpAgent = nullptr;
    Node* mpPrevSibling = nullptr;
    int32_t mRefCount = 0;
    alignas(sizeof(void*)) Transform mGlobalXform; // meaningful only while eGlobalTransformValid is set
    Node* mpParent = nullptr;
    Node* mpFirstChild = nullptr;
    Node* mpNextSibling = nullptr;
    NodeListener* mpFirstListener = nullptr;
    uint32_t mFlags = 0;
    Transform mLocalXform; // identity rotation, zero position
};

// Node: no type flags and no operations; reflection makes, copies and ends no node. Members "mName",
// "mFlags" (described as unsigned long), "mLocalXform" and "mGlobalXform", each transform in a size block.
template <> MetaClassDescription* GetMetaClassDescription<Node>();
