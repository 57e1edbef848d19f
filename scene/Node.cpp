// Node: the pooled life of a node, the lazy world transform, attaching and detaching, search, listeners.
#include "scene/Node.h"

#include <new>

#include "foundation/Console.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/QuaternionLanes.h"
#include "foundation/SizeClassPool.h"
#include "scene/SceneConsole.h"

// Keeps nodes in a tree of uncounted links and works out their world transforms only when they are
// read. A change of local transform or parent marks the node and its subtree stale and calls their
// listeners; the next read composes the transform down from the nearest valid ancestor. This rests
// on one rule: below a stale node everything is stale, so marking can stop there. The lane
// functions do the same for four nodes at once. Counted pointers alone keep a node alive, and its
// destructor unties it from parent, children and listeners.
static_assert(sizeof(Node) <= kNodePoolElementBytes, "a node must fit the elements of its pool");
static_assert(Node::kTransformLaneCount == QuaternionLanes::kLaneCount, "one node a lane");

namespace {
// Both operator new and operator delete look the pool up by this name, so an element goes back
// where it came from.
constexpr const char* kNodePoolName = "Node";
// A direction is turned into a rotation only when its squared length clears this.
constexpr float kMinDirectionLengthSquared = 1e-20f;
} // namespace

// Goes through the node, which owns the list; RemoveListener clears mpNode, so a second call does
// nothing.
void NodeListener::Unregister() {
    if (mpNode)
        mpNode->RemoveListener(this);
}

// The pool is looked up once, at the first allocation, and the result is kept even when it is
// null. Being noexcept, a null return makes `new Node()` give null without running the
// constructor, which Create relies on.
void* Node::operator new(size_t bytes) noexcept {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kNodePoolName);
    return pool ? pool->Alloc(static_cast<int>(bytes), kNodePoolName) : nullptr;
}

void Node::operator delete(void* p) {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kNodePoolName);
    if (p)
        pool->Free(p);
}

Ptr<Node> Node::Create() {
    Node* const node = new Node();
    if (!node)
        ConsoleLine(eConsoleError, kSceneConsoleChannel) << "no room for a node";
    // The count starts at 0, and the returned pointer is the first to hold the node.
    return Ptr<Node>(node);
}

Node::~Node() {
    if (mpParent)
        Detach(false);
    // Each Detach moves mpFirstChild on, which ends the loop. The children are not destroyed: they
    // become roots and keep their local transforms.
    while (mpFirstChild)
        mpFirstChild->Detach(false);
    // The listeners outlive the node without being told: it is going, not moving.
    while (NodeListener* const listener = mpFirstListener) {
        // The next link is taken before it is cleared. Clearing mpNode keeps the listener's own
        // destructor from reaching into a node that is gone.
        mpFirstListener = listener->mpNextListener;
        listener->mpNode = nullptr;
        listener->mpNextListener = nullptr;
    }
    mpAgent = nullptr;
}

// The members must not be touched after the delete, so it comes last.
void Node::ModifyRefCount(int delta) {
    mRefCount += delta;
    if (mRefCount == 0)
        delete this;
}

const Transform& Node::UpdateGlobalTransform() {
    if (!mpParent) {
        mGlobalXform = mLocalXform;
    } else {
        // Reading the parent may recurse up through its stale ancestors. With an unrotated parent
        // at (10, 0, 0), a local position of (1, 2, 0) gives (11, 2, 0).
        mGlobalXform = ComposeGlobalTransform(mpParent->GetGlobalTransform(), mLocalXform);
    }
    mFlags |= eGlobalTransformValid;
    return mGlobalXform;
}

void Node::GetGlobalTransformLanes(Node* const (&nodes)[kTransformLaneCount], QuaternionLanes& rot,
                                   Vector3Lanes& trans) {
    // A valid parent's world transform is current (a stale parent makes its children stale), so four stale
    // nodes under valid ones take the same values as one at a time. A parent among the four is stale.
    bool together = true;
    // One root, one valid node or one stale parent is enough to send all four down the slower way.
    for (const Node* node : nodes)
        together = together && !node->IsGlobalTransformValid() && node->mpParent &&
                   node->mpParent->IsGlobalTransformValid();
    const Transform* sources[kTransformLaneCount];
    if (!together) {
        // The kept addresses stay good, as each points at a node's own mGlobalXform and later
        // reads do not alter a valid one.
        for (int32_t k = 0; k < kTransformLaneCount; ++k)
            sources[k] = &nodes[k]->GetGlobalTransform();
        GatherTransformLanes(sources, rot, trans);
        return;
    }
    const Transform* locals[kTransformLaneCount];
    for (int32_t k = 0; k < kTransformLaneCount; ++k) {
        sources[k] = &nodes[k]->mpParent->mGlobalXform;
        locals[k] = &nodes[k]->mLocalXform;
    }
    ComposeGlobalTransformLanes(sources, locals, rot, trans);
    Transform* globals[kTransformLaneCount];
    for (int32_t k = 0; k < kTransformLaneCount; ++k) {
        globals[k] = &nodes[k]->mGlobalXform;
        nodes[k]->mFlags |= eGlobalTransformValid;
    }
    ScatterTransformLanes(globals, kTransformLaneCount, rot, trans);
}

void Node::ComposeGlobalTransformLanes(const Transform* const (&parentGlobals)[kTransformLaneCount],
                                       const Transform* const (&locals)[kTransformLaneCount],
                                       QuaternionLanes& rot, Vector3Lanes& trans) {
    QuaternionLanes parentRot, localRot;
    Vector3Lanes parentTrans, localTrans;
    GatherTransformLanes(parentGlobals, parentRot, parentTrans);
    GatherTransformLanes(locals, localRot, localTrans);
    // The parent's rotation stands on the left, as in ComposeGlobalTransform; swapping the factors
    // would give another rotation.
    trans = parentTrans + parentRot.Rotate(localTrans);
    rot = parentRot * localRot;
}

void Node::SetLocalTransformLanes(Node* const (&nodes)[kTransformLaneCount], const QuaternionLanes& rot,
                                  const Vector3Lanes& trans) {
    // Stale nodes need no marking and their listeners have already been told, so writing the local
    // transforms is all that is left to do.
    bool stale = true;
    for (const Node* node : nodes)
        stale = stale && !node->IsGlobalTransformValid();
    if (!stale) {
        // A listener told of one node's change sees the later nodes as they were.
        for (int32_t k = 0; k < kTransformLaneCount; ++k)
            nodes[k]->SetLocalTransform(Transform(rot.Lane(k), trans.Lane(k)));
        return;
    }
    Transform* locals[kTransformLaneCount];
    for (int32_t k = 0; k < kTransformLaneCount; ++k)
        locals[k] = &nodes[k]->mLocalXform;
    ScatterTransformLanes(locals, kTransformLaneCount, rot, trans);
}

void Node::InvalidateGlobalTransform() {
    if (!IsGlobalTransformValid())
        return;
    // Cleared before the calls, so a listener that reads the world transform gets the new one and
    // not the old.
    mFlags &= ~eGlobalTransformValid;
    // The next link is read first: a listener may leave the list during its call.
    for (NodeListener* listener = mpFirstListener; listener;) {
        NodeListener* const next = listener->mpNextListener;
        listener->OnGlobalTransformChanged();
        listener = next;
    }
    // A stale child is passed over without a call: a skeleton's bones are made stale from the last one
    // back, so most children are stale already.
    for (Node* child = mpFirstChild; child; child = child->mpNextSibling)
        if (child->IsGlobalTransformValid())
            child->InvalidateGlobalTransform();
}

// The value is not compared with the old one: setting the same position still makes the subtree
// stale.
void Node::SetLocalPosition(const Vector3& position) {
    mLocalXform.mTrans = position;
    InvalidateGlobalTransform();
}

void Node::SetLocalRotation(const Quaternion& rotation) {
    mLocalXform.mRot = rotation;
    InvalidateGlobalTransform();
}

void Node::SetLocalTransform(const Transform& local) {
    mLocalXform = local;
    InvalidateGlobalTransform();
}

void Node::SetWorldPosition(const Vector3& position) {
    if (mpParent) {
        const Transform& parent = mpParent->GetGlobalTransform();
        // The reverse of the composing step: under an unrotated parent at (10, 0, 0), the world
        // point (11, 2, 0) becomes (1, 2, 0).
        mLocalXform.mTrans = parent.ToLocal(position);
    } else {
        mLocalXform.mTrans = position;
    }
    InvalidateGlobalTransform();
}

// World is parent times local, so local is the parent's inverse times world.
void Node::SetWorldRotation(const Quaternion& rotation) {
    // The conjugate stands for the inverse of a unit rotation.
    mLocalXform.mRot = mpParent ? mpParent->GetGlobalTransform().mRot.Conjugate() * rotation : rotation;
    InvalidateGlobalTransform();
}

// Works in the parent's space, where the node's own position is kept.
void Node::FacePosition(const Vector3& worldPoint) {
    const Vector3 target = mpParent ? mpParent->GetGlobalTransform().ToLocal(worldPoint) : worldPoint;
    Vector3 direction = target - mLocalXform.mTrans;
    // The limit is a length of 1e-10; a shorter direction is not divided, which avoids dividing by
    // zero.
    if (direction.LengthSquared() - kMinDirectionLengthSquared >= 0.0f)
        direction = direction / direction.Length();
    // A zero direction is no unit vector: the rotation stays the identity.
    Quaternion rotation;
    rotation.SetDirection(direction);
    SetLocalRotation(rotation);
}

// Needs a parent, since a first child has to move mpParent's first link. It leaves the world
// transform's flag alone, so the callers must mark the node stale.
void Node::Unlink() {
    if (mpPrevSibling)
        mpPrevSibling->mpNextSibling = mpNextSibling;
    else
        mpParent->mpFirstChild = mpNextSibling;
    if (mpNextSibling)
        mpNextSibling->mpPrevSibling = mpPrevSibling;
    mpPrevSibling = nullptr;
    mpNextSibling = nullptr;
    mpParent = nullptr;
    ++sHierarchySerial;
}

void Node::Detach(bool keepWorld) {
    if (!mpParent)
        return;
    if (!keepWorld) {
        Unlink();
        InvalidateGlobalTransform();
        return;
    }
    // A copy, not a reference: mGlobalXform may be worked out anew once the node is unlinked. As
    // the node is then a root, the two calls below write these values straight into its local
    // transform.
    const Transform world = GetGlobalTransform();
    Unlink();
    SetWorldPosition(world.mTrans);
    SetWorldRotation(world.mRot);
}

bool Node::AttachTo(Node* parent, bool keepWorld) {
    // Walking up from the new parent meets this node if it is that parent or lies above it, so one
    // test covers both cases.
    if (!parent || !parent->IsOutsideAncestry(this)) {
        ConsoleLine(eConsoleError, kSceneConsoleChannel)
            << "a node cannot be attached "
            << (parent ? "under itself or its own descendant" : "to no parent");
        return false;
    }
    if (mpParent)
        Detach(keepWorld);
    // After a Detach that kept the world transform the node is a root still in its old place, so
    // this reads the transform it had under the old parent.
    const Transform world = keepWorld ? GetGlobalTransform() : Transform();
    mpParent = parent;
    ++sHierarchySerial;
    mpNextSibling = parent->mpFirstChild;
    if (mpNextSibling)
        mpNextSibling->mpPrevSibling = this;
    parent->mpFirstChild = this;
    // Must follow the linking, so that a listener reading now composes with the new parent.
    InvalidateGlobalTransform();
    if (keepWorld) {
        SetWorldPosition(world.mTrans);
        SetWorldRotation(world.mRot);
    }
    return true;
}

bool Node::InsertParent(Node* node) {
    // ContainsNode also walks later siblings, so starting at the first child covers every
    // descendant.
    const bool inSubtree = node && mpFirstChild && mpFirstChild->ContainsNode(node);
    if (!node || !IsOutsideAncestry(node) || inSubtree) {
        ConsoleLine(eConsoleError, kSceneConsoleChannel)
            << "a node cannot be inserted as the parent of its own ancestor, descendant or itself";
        return false;
    }
    // The checks above make sure no AttachTo here is refused; a refusal would leave mpFirstChild
    // in place and the loop without end. Each child goes to the front, so A, B, C end up as C, B,
    // A.
    while (mpFirstChild)
        mpFirstChild->AttachTo(node, false);
    return node->AttachTo(this, false);
}

// A node's whole subtree is searched before its next sibling, which decides between nodes of the
// same name.
Node* Node::FindNode(const Symbol& name) {
    // The sibling chain is walked in a loop; only the descent into children recurses.
    for (Node* node = this; node; node = node->mpNextSibling) {
        if (node->mName == name)
            return node;
        if (node->mpFirstChild) {
            if (Node* const found = node->mpFirstChild->FindNode(name))
                return found;
        }
    }
    return nullptr;
}

bool Node::ContainsNode(const Node* wanted) const {
    for (const Node* node = this; node; node = node->mpNextSibling) {
        if (node == wanted || (node->mpFirstChild && node->mpFirstChild->ContainsNode(wanted)))
            return true;
    }
    return false;
}

// A null node is never met on the way up and so gives true; callers test for null themselves.
bool Node::IsOutsideAncestry(const Node* node) const {
    for (const Node* ancestor = this; ancestor; ancestor = ancestor->mpParent) {
        if (ancestor == node)
            return false;
    }
    return true;
}

void Node::AddListener(NodeListener* listener) {
    if (!listener)
        return;
    listener->Unregister();
    // Read after Unregister: a sole listener added to the same node again empties the list first,
    // so OnListenedChanged hears false and then true.
    const bool first = !mpFirstListener;
    listener->mpNode = this;
    listener->mpNextListener = mpFirstListener;
    mpFirstListener = listener;
    if (first)
        OnListenedChanged(true);
}

void Node::RemoveListener(NodeListener* listener) {
    // Walks the links themselves rather than the listeners, so the head is removed in the same way
    // as one in the middle.
    for (NodeListener** link = &mpFirstListener; *link; link = &(*link)->mpNextListener) {
        if (*link == listener) {
            *link = listener->mpNextListener;
            listener->mpNode = nullptr;
            listener->mpNextListener = nullptr;
            if (!mpFirstListener)
                OnListenedChanged(false);
            return;
        }
    }
}
