// Nodes: world transforms through the parents, attaching and detaching with and without the world
// transform kept, refused cycles, listeners told once per stale period, search order and destruction.
#include <gtest/gtest.h>

#include <bit>
#include <random>
#include <string>
#include <vector>

#include "foundation/Console.h"
#include "foundation/QuaternionLanes.h"
#include "foundation/Symbol.h"
#include "scene/Node.h"

namespace {

constexpr float kTolerance = 1e-5f;
const Quaternion kQuarterTurnY(0.0f, 0.7071068f, 0.0f, 0.7071068f);
const Quaternion kHalfTurnY(0.0f, 1.0f, 0.0f, 0.0f);

void ExpectNear(const Vector3& actual, const Vector3& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

void ExpectNear(const Quaternion& actual, const Quaternion& expected, const std::string& what) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
    EXPECT_NEAR(actual.w, expected.w, kTolerance) << what;
}

Ptr<Node> Named(const char* name) {
    Ptr<Node> node = Node::Create();
    node->SetName(Symbol(name));
    return node;
}

std::vector<Node*> Children(const Node& parent) {
    std::vector<Node*> children;
    for (Node* child = parent.GetFirstChild(); child; child = child->GetNextSibling())
        children.push_back(child);
    return children;
}

// Records every notification into a shared log under its own name.
struct RecordingListener : NodeListener {
    RecordingListener(std::vector<std::string>* log, std::string name) : mpLog(log), mName(std::move(name)) {}
    void OnGlobalTransformChanged() override { mpLog->push_back(mName); }
    std::vector<std::string>* mpLog;
    std::string mName;
};

TEST(Node, NewNodeIsAStaleRootAtTheOrigin) {
    Ptr<Node> node = Node::Create();
    ASSERT_TRUE(node);
    EXPECT_EQ(node->GetRefCount(), 1);
    EXPECT_EQ(node->GetFlags(), 0u);
    EXPECT_TRUE(node->GetName().IsEmpty());
    EXPECT_EQ(node->GetLocalTransform().mRot, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(node->GetLocalTransform().mTrans, Vector3());
    EXPECT_EQ(node->GetParent(), nullptr);
    EXPECT_EQ(node->GetAgent(), nullptr);
}

// A root's world transform is its local one; a child's composes through the parent, and reading it
// makes the stale parent valid on the way.
TEST(Node, GlobalTransformComposesThroughParents) {
    Ptr<Node> root = Node::Create();
    root->SetLocalPosition(Vector3(2.0f, 3.0f, 4.0f));
    root->SetLocalRotation(kQuarterTurnY);
    EXPECT_EQ(root->GetGlobalTransform().mTrans, Vector3(2.0f, 3.0f, 4.0f));
    EXPECT_EQ(root->GetGlobalTransform().mRot, kQuarterTurnY);

    Ptr<Node> parent = Node::Create();
    Ptr<Node> child = Node::Create();
    parent->SetLocalPosition(Vector3(0.0f, 0.0f, 5.0f));
    parent->SetLocalRotation(kQuarterTurnY);
    child->SetLocalPosition(Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(child->AttachTo(parent.get(), false));
    EXPECT_FALSE(parent->IsGlobalTransformValid());
    const Transform world = child->GetGlobalTransform();
    EXPECT_TRUE(parent->IsGlobalTransformValid());
    EXPECT_TRUE(child->IsGlobalTransformValid());
    ExpectNear(world.mTrans, Vector3(0.0f, 0.0f, 4.0f), "child position");
    ExpectNear(world.mRot, kQuarterTurnY, "child rotation");
    // An identity local transform gives exactly the parent's world transform.
    Ptr<Node> plain = Node::Create();
    plain->AttachTo(parent.get(), false);
    EXPECT_EQ(plain->GetGlobalTransform().mTrans, parent->GetGlobalTransform().mTrans);
    EXPECT_EQ(plain->GetGlobalTransform().mRot, parent->GetGlobalTransform().mRot);
}

// Children sit newest first, and a child leaving from any place leaves the others linked in order.
TEST(Node, AttachOrderOfChildren) {
    struct Case {
        std::vector<int> attach; // indexes of a, b, c in order of attachment
        int detach;              // index detached afterwards, -1 for none
        std::vector<int> children;
    };
    const Case cases[] = {
        {{0, 1, 2}, -1, {2, 1, 0}}, {{2, 0, 1}, -1, {1, 0, 2}}, {{0, 1, 2}, 1, {2, 0}}, // from the middle
        {{0, 1, 2}, 2, {1, 0}},                                                         // the first child
        {{0, 1, 2}, 0, {2, 1}},                                                         // the last child
        {{0, 1, 0}, -1, {0, 1}}, // attaching again moves it to the front
    };
    for (const Case& c : cases) {
        Ptr<Node> parent = Node::Create();
        Ptr<Node> nodes[] = {Named("a"), Named("b"), Named("c")};
        for (int i : c.attach)
            ASSERT_TRUE(nodes[i]->AttachTo(parent.get(), false));
        if (c.detach >= 0)
            nodes[c.detach]->Detach(false);
        std::vector<Node*> expected;
        for (int i : c.children)
            expected.push_back(nodes[i].get());
        const std::vector<Node*> actual = Children(*parent);
        EXPECT_EQ(actual, expected) << "case with " << c.children.size() << " children, detach " << c.detach;
        Node* previous = nullptr;
        for (Node* child : actual) {
            EXPECT_EQ(child->GetPrevSibling(), previous);
            EXPECT_EQ(child->GetParent(), parent.get());
            previous = child;
        }
        if (c.detach >= 0) {
            EXPECT_EQ(nodes[c.detach]->GetParent(), nullptr);
            EXPECT_EQ(nodes[c.detach]->GetPrevSibling(), nullptr);
            EXPECT_EQ(nodes[c.detach]->GetNextSibling(), nullptr);
        }
    }
}

// With the keep-world flag the node stays where it was in the world and its local transform changes;
// without it the local transform stays and the node moves with its new parent.
TEST(Node, AttachAndDetachKeepWorldOrLocal) {
    struct Case {
        bool keepWorld;
        Vector3 local;
        Vector3 world;
    };
    // The parent sits at (1, 0, 0), half turned about y; the node starts at (3, 0, 0) as a root.
    const Case cases[] = {
        {true, Vector3(-2.0f, 0.0f, 0.0f), Vector3(3.0f, 0.0f, 0.0f)},
        {false, Vector3(3.0f, 0.0f, 0.0f), Vector3(-2.0f, 0.0f, 0.0f)},
    };
    for (const Case& c : cases) {
        const std::string what = c.keepWorld ? "keep world" : "keep local";
        Ptr<Node> parent = Node::Create();
        parent->SetLocalPosition(Vector3(1.0f, 0.0f, 0.0f));
        parent->SetLocalRotation(kHalfTurnY);
        Ptr<Node> node = Node::Create();
        node->SetLocalPosition(Vector3(3.0f, 0.0f, 0.0f));
        ASSERT_TRUE(node->AttachTo(parent.get(), c.keepWorld));
        ExpectNear(node->GetLocalTransform().mTrans, c.local, what + ": local after attach");
        ExpectNear(node->GetGlobalTransform().mTrans, c.world, what + ": world after attach");
        if (c.keepWorld)
            ExpectNear(node->GetLocalTransform().mRot, Quaternion(0.0f, -1.0f, 0.0f, 0.0f), what);

        // Detaching with the same flag: keep-world makes the world transform the local one; keep-local
        // leaves the local transform, which is then the world transform.
        const Transform worldBefore = node->GetGlobalTransform();
        const Transform localBefore = node->GetLocalTransform();
        node->Detach(c.keepWorld);
        EXPECT_EQ(node->GetParent(), nullptr);
        EXPECT_EQ(Children(*parent).size(), 0u);
        const Transform expected = c.keepWorld ? worldBefore : localBefore;
        ExpectNear(node->GetLocalTransform().mTrans, expected.mTrans, what + ": local after detach");
        ExpectNear(node->GetLocalTransform().mRot, expected.mRot, what + ": rotation after detach");
        ExpectNear(node->GetGlobalTransform().mTrans, expected.mTrans, what + ": world after detach");
    }
    Ptr<Node> root = Node::Create();
    root->SetLocalPosition(Vector3(7.0f, 0.0f, 0.0f));
    root->Detach(true); // a root has nothing to leave
    EXPECT_EQ(root->GetLocalTransform().mTrans, Vector3(7.0f, 0.0f, 0.0f));
}

// World setters under a moved and turned parent.
TEST(Node, WorldSettersUndoTheParent) {
    Ptr<Node> parent = Node::Create();
    parent->SetLocalPosition(Vector3(0.0f, 0.0f, 5.0f));
    parent->SetLocalRotation(kQuarterTurnY);
    Ptr<Node> node = Node::Create();
    node->AttachTo(parent.get(), false);
    node->SetWorldPosition(Vector3(0.0f, 0.0f, 4.0f));
    ExpectNear(node->GetLocalTransform().mTrans, Vector3(1.0f, 0.0f, 0.0f), "local position");
    node->SetWorldRotation(kQuarterTurnY);
    ExpectNear(node->GetLocalTransform().mRot, Quaternion(0.0f, 0.0f, 0.0f, 1.0f), "local rotation");
    ExpectNear(node->GetGlobalTransform().mTrans, Vector3(0.0f, 0.0f, 4.0f), "world position");
}

// A cycle would make every transform read recurse without end: the attach is refused with one console
// error, and the hierarchy is as before.
TEST(Node, AttachRefusesNullSelfAndDescendants) {
    Ptr<Node> root = Named("root");
    Ptr<Node> child = Named("child");
    Ptr<Node> grandchild = Named("grandchild");
    child->AttachTo(root.get(), false);
    grandchild->AttachTo(child.get(), false);
    struct Case {
        const char* what;
        Node* node;
        Node* parent;
    };
    const Case cases[] = {
        {"null parent", child.get(), nullptr},
        {"itself", child.get(), child.get()},
        {"its child", child.get(), grandchild.get()},
        {"its grandchild", root.get(), grandchild.get()},
    };
    for (const Case& c : cases) {
        const uint64_t before = ConsoleBase::Get().GetTotalLines();
        EXPECT_FALSE(c.node->AttachTo(c.parent, true)) << c.what;
        EXPECT_EQ(ConsoleBase::Get().GetTotalLines(), before + 1) << c.what;
        EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleError) << c.what;
        EXPECT_EQ(root->GetParent(), nullptr) << c.what;
        EXPECT_EQ(child->GetParent(), root.get()) << c.what;
        EXPECT_EQ(grandchild->GetParent(), child.get()) << c.what;
    }
    // A sibling's subtree is fine.
    Ptr<Node> other = Named("other");
    other->AttachTo(root.get(), false);
    EXPECT_TRUE(other->AttachTo(grandchild.get(), false));
}

// Listeners are told once when the node goes stale, newest first, and the subtree's listeners after
// the node's own; a node already stale tells nobody again.
TEST(Node, ListenersToldOncePerInvalidationNewestFirst) {
    struct Case {
        const char* what;
        bool readBefore; // the world transforms were read (valid) before the changes
        int changes;     // local changes to the parent
        std::vector<std::string> told;
    };
    const Case cases[] = {
        {"valid, one change", true, 1, {"parent 2", "parent 1", "child 1"}},
        {"valid, three changes", true, 3, {"parent 2", "parent 1", "child 1"}},
        {"stale, one change", false, 1, {}},
        {"stale, two changes", false, 2, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> log;
        Ptr<Node> parent = Node::Create();
        Ptr<Node> child = Node::Create();
        child->AttachTo(parent.get(), false);
        RecordingListener p1(&log, "parent 1"), p2(&log, "parent 2"), c1(&log, "child 1");
        parent->AddListener(&p1);
        parent->AddListener(&p2);
        child->AddListener(&c1);
        if (c.readBefore)
            child->GetGlobalTransform();
        for (int i = 0; i < c.changes; ++i)
            parent->SetLocalPosition(Vector3(float(i), 0.0f, 0.0f));
        EXPECT_EQ(log, c.told) << c.what;
    }
}

// A child made stale by its own change stops the parent's later invalidation there: its listener is
// not told twice, and reading the world transform again rearms it.
TEST(Node, StaleNodeListenersNotToldAgain) {
    std::vector<std::string> log;
    Ptr<Node> parent = Node::Create();
    Ptr<Node> child = Node::Create();
    child->AttachTo(parent.get(), false);
    RecordingListener parentListener(&log, "parent"), childListener(&log, "child");
    parent->AddListener(&parentListener);
    child->AddListener(&childListener);
    child->GetGlobalTransform();
    child->SetLocalPosition(Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(log, (std::vector<std::string>{"child"}));
    parent->SetLocalPosition(Vector3(0.0f, 2.0f, 0.0f)); // the parent was valid; the child is not
    EXPECT_EQ(log, (std::vector<std::string>{"child", "parent"}));
    child->GetGlobalTransform();
    parent->SetLocalPosition(Vector3(0.0f, 3.0f, 0.0f));
    EXPECT_EQ(log, (std::vector<std::string>{"child", "parent", "parent", "child"}));
    ExpectNear(child->GetGlobalTransform().mTrans, Vector3(1.0f, 3.0f, 0.0f), "child after the moves");
}

// Setting the whole local transform tells a listener once, and a listener that reads the world
// transform when told finds the new position and rotation together.
TEST(Node, SettingTheLocalTransformTellsOnceWithBothParts) {
    Ptr<Node> parent = Node::Create();
    Ptr<Node> child = Node::Create();
    parent->SetLocalPosition(Vector3(0.0f, 0.0f, 5.0f));
    child->SetLocalPosition(Vector3(1.0f, 0.0f, 0.0f));
    ASSERT_TRUE(child->AttachTo(parent.get(), false));
    struct Reading : NodeListener {
        std::vector<Vector3> mSeen;
        void OnGlobalTransformChanged() override { mSeen.push_back(GetNode()->GetGlobalTransform().mTrans); }
    } reading;
    child->AddListener(&reading);
    child->GetGlobalTransform();
    parent->SetLocalTransform(Transform(kQuarterTurnY, Vector3(0.0f, 2.0f, 5.0f)));
    ASSERT_EQ(reading.mSeen.size(), 1u);
    // (1, 0, 0) turned a quarter about y is (0, 0, -1).
    ExpectNear(reading.mSeen[0], Vector3(0.0f, 2.0f, 4.0f), "read when told");
    ExpectNear(child->GetGlobalTransform().mTrans, Vector3(0.0f, 2.0f, 4.0f), "read after");
    ExpectNear(parent->GetLocalTransform().mRot, kQuarterTurnY, "the parent's rotation");
    // Its own read made the child valid again: the next change tells it again.
    parent->SetLocalTransform(Transform(Quaternion(), Vector3(0.0f, 0.0f, 0.0f)));
    EXPECT_EQ(reading.mSeen.size(), 2u);
    child->RemoveListener(&reading);
    parent->SetLocalTransform(Transform(kHalfTurnY, Vector3(3.0f, 0.0f, 0.0f)));
    ExpectNear(child->GetGlobalTransform().mTrans, Vector3(2.0f, 0.0f, 0.0f), "after a half turn");
}

// A listener moves between nodes, leaves during its own call without disturbing the walk, and one not
// in the list is left alone by a removal.
TEST(Node, ListenerRegistration) {
    std::vector<std::string> log;
    Ptr<Node> a = Node::Create();
    Ptr<Node> b = Node::Create();
    RecordingListener moving(&log, "moving");
    a->AddListener(&moving);
    b->AddListener(&moving);
    EXPECT_EQ(moving.GetNode(), b.get());
    b->RemoveListener(&moving);
    EXPECT_EQ(moving.GetNode(), nullptr);
    a->AddListener(&moving);
    b->RemoveListener(&moving); // not in b's list
    EXPECT_EQ(moving.GetNode(), a.get());

    struct Leaving : NodeListener {
        std::vector<std::string>* mpLog;
        void OnGlobalTransformChanged() override {
            mpLog->push_back("leaving");
            Unregister();
        }
    } leaving;
    leaving.mpLog = &log;
    a->AddListener(&leaving);
    a->GetGlobalTransform();
    a->SetLocalPosition(Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(log, (std::vector<std::string>{"leaving", "moving"}));
    EXPECT_EQ(leaving.GetNode(), nullptr);
    {
        RecordingListener shortLived(&log, "short-lived");
        a->AddListener(&shortLived);
    } // leaves the list as it dies
    a->GetGlobalTransform();
    a->SetLocalPosition(Vector3(2.0f, 0.0f, 0.0f));
    EXPECT_EQ(log, (std::vector<std::string>{"leaving", "moving", "moving"}));
}

// Facing points +z at the target from the node's own place; a target straight up pitches by -90 degrees
// with no yaw, and a target at the node itself gives the identity.
TEST(Node, FacePosition) {
    struct Case {
        const char* what;
        Vector3 position; // the node's local position (its parent sits at (0, 0, 5), turned a quarter)
        Vector3 target;   // in world space
        Quaternion rotation;
    };
    const float h = 0.7071068f;
    const Case cases[] = {
        {"straight up", Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 7.0f, 5.0f), Quaternion(-h, 0.0f, 0.0f, h)},
        {"straight down", Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, -1.0f, 5.0f),
         Quaternion(h, 0.0f, 0.0f, h)},
        // World +x from the parent is its local +z, world -x its local -z: a half turn of yaw.
        {"ahead in the parent's frame", Vector3(0.0f, 0.0f, 0.0f), Vector3(3.0f, 0.0f, 5.0f),
         Quaternion(0.0f, 0.0f, 0.0f, 1.0f)},
        {"behind in the parent's frame", Vector3(0.0f, 0.0f, 0.0f), Vector3(-3.0f, 0.0f, 5.0f),
         Quaternion(0.0f, 1.0f, 0.0f, 0.0f)},
        {"its own place", Vector3(0.0f, 0.0f, 0.0f), Vector3(0.0f, 0.0f, 5.0f),
         Quaternion(0.0f, 0.0f, 0.0f, 1.0f)},
    };
    for (const Case& c : cases) {
        Ptr<Node> parent = Node::Create();
        parent->SetLocalPosition(Vector3(0.0f, 0.0f, 5.0f));
        parent->SetLocalRotation(kQuarterTurnY);
        Ptr<Node> node = Node::Create();
        node->AttachTo(parent.get(), false);
        node->SetLocalPosition(c.position);
        node->SetLocalRotation(Quaternion(0.0f, 0.0f, 0.3826834f, 0.9238795f)); // a roll that facing drops
        node->GetGlobalTransform();
        node->FacePosition(c.target);
        const Quaternion& r = node->GetLocalTransform().mRot;
        // q and -q are one rotation.
        const float sign = r.Dot(c.rotation) < 0.0f ? -1.0f : 1.0f;
        ExpectNear(Quaternion(r.x * sign, r.y * sign, r.z * sign, r.w * sign), c.rotation, c.what);
        EXPECT_EQ(node->GetLocalTransform().mTrans, c.position) << c.what;
        EXPECT_FALSE(node->IsGlobalTransformValid()) << c.what;
    }
}

// The search covers the start node, its subtree, then its later siblings with theirs, but not earlier
// siblings or the parent; the name compares all 64 bits.
TEST(Node, FindNodeAndContainsNode) {
    Ptr<Node> parent = Named("parent");
    Ptr<Node> oldest = Named("oldest");
    Ptr<Node> start = Named("start");
    Ptr<Node> later = Named("later");
    Ptr<Node> bone = Named("bone");
    Ptr<Node> laterChild = Named("later child");
    oldest->AttachTo(parent.get(), false);
    later->AttachTo(parent.get(), false);
    start->AttachTo(parent.get(), false); // children, newest first: start, later, oldest
    bone->AttachTo(start.get(), false);
    laterChild->AttachTo(later.get(), false);
    struct Case {
        const char* name;
        Node* found;
    };
    const Case cases[] = {
        {"start", start.get()},
        {"START", start.get()},
        {"bone", bone.get()},
        {"later", later.get()},
        {"later child", laterChild.get()},
        {"oldest", oldest.get()},
        {"parent", nullptr},
        {"missing", nullptr},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(start->FindNode(Symbol(c.name)), c.found) << c.name;
        if (c.found) {
            EXPECT_TRUE(start->ContainsNode(c.found)) << c.name;
        }
    }
    // Siblings before the start node in the child chain are not reached.
    EXPECT_EQ(later->FindNode(Symbol("start")), nullptr);
    EXPECT_FALSE(later->ContainsNode(start.get()));
    EXPECT_FALSE(start->ContainsNode(parent.get()));
    EXPECT_FALSE(bone->IsOutsideAncestry(start.get()));
    EXPECT_FALSE(bone->IsOutsideAncestry(bone.get()));
    EXPECT_TRUE(start->IsOutsideAncestry(bone.get()));
    EXPECT_TRUE(bone->IsOutsideAncestry(later.get()));
}

// The inserted node takes over the children (their local transforms kept) and becomes the only child;
// inserting a node of the hierarchy's own line is refused.
TEST(Node, InsertParent) {
    Ptr<Node> node = Named("node");
    Ptr<Node> a = Named("a");
    Ptr<Node> b = Named("b");
    Ptr<Node> inserted = Named("inserted");
    a->AttachTo(node.get(), false);
    b->AttachTo(node.get(), false);
    a->SetLocalPosition(Vector3(1.0f, 0.0f, 0.0f));
    inserted->SetLocalPosition(Vector3(0.0f, 2.0f, 0.0f));
    ASSERT_TRUE(node->InsertParent(inserted.get()));
    EXPECT_EQ(Children(*node), (std::vector<Node*>{inserted.get()}));
    EXPECT_EQ(Children(*inserted).size(), 2u);
    EXPECT_EQ(a->GetParent(), inserted.get());
    EXPECT_EQ(b->GetParent(), inserted.get());
    ExpectNear(a->GetGlobalTransform().mTrans, Vector3(1.0f, 2.0f, 0.0f), "a under the inserted node");

    const uint64_t before = ConsoleBase::Get().GetTotalLines();
    EXPECT_FALSE(inserted->InsertParent(node.get())); // its parent
    EXPECT_FALSE(node->InsertParent(a.get()));        // a grandchild
    EXPECT_FALSE(node->InsertParent(node.get()));
    EXPECT_FALSE(node->InsertParent(nullptr));
    EXPECT_EQ(ConsoleBase::Get().GetTotalLines(), before + 4);
    EXPECT_EQ(inserted->GetParent(), node.get());
    EXPECT_EQ(a->GetParent(), inserted.get());
}

// A parent's death leaves its children as roots with their local transforms; a child whose world
// transform was valid goes stale and its listeners are told once. The parent's own listeners are
// cleared without a call.
TEST(Node, DestroyingAParentFreesItsChildren) {
    std::vector<std::string> log;
    Ptr<Node> child = Node::Create();
    Ptr<Node> staleChild = Node::Create();
    RecordingListener childListener(&log, "child"), staleListener(&log, "stale child");
    RecordingListener parentListener(&log, "parent");
    {
        Ptr<Node> parent = Node::Create();
        parent->SetLocalPosition(Vector3(5.0f, 0.0f, 0.0f));
        child->SetLocalPosition(Vector3(1.0f, 0.0f, 0.0f));
        child->AttachTo(parent.get(), false);
        staleChild->AttachTo(parent.get(), false);
        child->AddListener(&childListener);
        staleChild->AddListener(&staleListener);
        parent->AddListener(&parentListener);
        EXPECT_EQ(child->GetGlobalTransform().mTrans, Vector3(6.0f, 0.0f, 0.0f));
        EXPECT_EQ(parent->GetRefCount(), 1);
    }
    EXPECT_EQ(log, (std::vector<std::string>{"child"}));
    EXPECT_EQ(parentListener.GetNode(), nullptr);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_EQ(staleChild->GetParent(), nullptr);
    EXPECT_EQ(child->GetNextSibling(), nullptr);
    EXPECT_EQ(staleChild->GetPrevSibling(), nullptr);
    EXPECT_EQ(child->GetLocalTransform().mTrans, Vector3(1.0f, 0.0f, 0.0f));
    EXPECT_EQ(child->GetGlobalTransform().mTrans, Vector3(1.0f, 0.0f, 0.0f));
}

// A node lives while counted pointers hold it.
TEST(Node, CountedPointersKeepANode) {
    std::vector<std::string> log;
    RecordingListener listener(&log, "listener");
    Ptr<Node> first = Node::Create();
    first->AddListener(&listener);
    {
        Ptr<Node> second = first;
        EXPECT_EQ(first->GetRefCount(), 2);
        first = nullptr;
        EXPECT_EQ(second->GetRefCount(), 1);
        EXPECT_EQ(listener.GetNode(), second.get());
    }
    EXPECT_EQ(listener.GetNode(), nullptr); // the node went with its last holder
}

// Eight nodes: 0 a root, 1 its child, 2-5 children of 1, 6 a child of 2, 7 a root of its own; each local
// transform a random rotation and position of the seed.
std::vector<Ptr<Node>> LaneTree(uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-2.0f, 2.0f);
    std::vector<Ptr<Node>> nodes;
    const int parents[] = {-1, 0, 1, 1, 1, 1, 2, -1};
    for (int parent : parents) {
        Ptr<Node> node = Node::Create();
        Quaternion rotation(value(random), value(random), value(random), value(random));
        node->SetLocalTransform(
            Transform(rotation.Normalize(), Vector3(value(random), value(random), value(random))));
        if (parent >= 0)
            node->AttachTo(nodes[size_t(parent)].get(), false);
        nodes.push_back(node);
    }
    return nodes;
}

void ExpectSameBits(const Transform& a, const Transform& b, const std::string& what) {
    const float left[] = {a.mRot.x, a.mRot.y, a.mRot.z, a.mRot.w, a.mTrans.x, a.mTrans.y, a.mTrans.z};
    const float right[] = {b.mRot.x, b.mRot.y, b.mRot.z, b.mRot.w, b.mTrans.x, b.mTrans.y, b.mTrans.z};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(std::bit_cast<uint32_t>(left[i]), std::bit_cast<uint32_t>(right[i])) << what << " " << i;
}

// Four world transforms at once give, lane by lane, the bits of reading each node in turn, and leave the
// same nodes valid with the same transforms, whichever way the four are worked: four stale nodes under
// a valid parent, a node given twice, one already valid, a parent among them, a stale parent, a root.
// No listener is told by the reads, and a node made valid this way is told of its next change.
TEST(Node, FourWorldTransformsAtOnceAreEachNodesOwn) {
    struct Case {
        const char* what;
        std::vector<int> readBefore;
        int group[4];
    };
    const Case cases[] = {
        {"four stale under a valid parent", {1}, {2, 3, 4, 5}},
        {"a node given twice", {1}, {2, 3, 4, 4}},
        {"one already valid", {3}, {2, 3, 4, 5}},
        {"a parent among them", {1}, {2, 6, 3, 4}},
        {"a stale parent", {}, {2, 3, 4, 5}},
        {"a root", {1}, {2, 3, 7, 4}},
    };
    for (uint32_t seed = 1; seed <= 20; ++seed) {
        for (const Case& c : cases) {
            const std::string what = std::string(c.what) + ", seed " + std::to_string(seed);
            const std::vector<Ptr<Node>> lanes = LaneTree(seed);
            const std::vector<Ptr<Node>> single = LaneTree(seed);
            std::vector<std::string> lanesLog, singleLog;
            RecordingListener lanesListener(&lanesLog, "told"), singleListener(&singleLog, "told");
            lanes[2]->AddListener(&lanesListener);
            single[2]->AddListener(&singleListener);
            for (int i : c.readBefore) {
                lanes[size_t(i)]->GetGlobalTransform();
                single[size_t(i)]->GetGlobalTransform();
            }
            Node* group[Node::kTransformLaneCount];
            for (int k = 0; k < Node::kTransformLaneCount; ++k)
                group[k] = lanes[size_t(c.group[k])].get();
            QuaternionLanes rot;
            Vector3Lanes trans;
            Node::GetGlobalTransformLanes(group, rot, trans);
            for (int k = 0; k < Node::kTransformLaneCount; ++k)
                ExpectSameBits(Transform(rot.Lane(k), trans.Lane(k)),
                               single[size_t(c.group[k])]->GetGlobalTransform(),
                               what + ", lane " + std::to_string(k));
            for (size_t i = 0; i < lanes.size(); ++i) {
                ASSERT_EQ(lanes[i]->IsGlobalTransformValid(), single[i]->IsGlobalTransformValid())
                    << what << ", node " << i;
                if (lanes[i]->IsGlobalTransformValid())
                    ExpectSameBits(lanes[i]->GetGlobalTransform(), single[i]->GetGlobalTransform(),
                                   what + ", node " + std::to_string(i));
            }
            EXPECT_TRUE(lanesLog.empty()) << what;
            lanes[1]->SetLocalPosition(Vector3(1.0f, 0.0f, 0.0f));
            EXPECT_EQ(lanesLog, std::vector<std::string>{"told"}) << what;
        }
    }
    // Lane 2 turned a quarter about y under (0, 0, 5): (1, 0, 0) lands at (0, 0, 4).
    Ptr<Node> parent = Node::Create();
    parent->SetLocalTransform(Transform(kQuarterTurnY, Vector3(0.0f, 0.0f, 5.0f)));
    parent->GetGlobalTransform();
    std::vector<Ptr<Node>> children;
    Node* group[Node::kTransformLaneCount];
    for (int k = 0; k < Node::kTransformLaneCount; ++k) {
        children.push_back(Node::Create());
        children.back()->SetLocalPosition(Vector3(k == 2 ? 1.0f : 0.0f, float(k), 0.0f));
        children.back()->AttachTo(parent.get(), false);
        group[k] = children.back().get();
    }
    QuaternionLanes rot;
    Vector3Lanes trans;
    Node::GetGlobalTransformLanes(group, rot, trans);
    ExpectNear(trans.Lane(2), Vector3(0.0f, 2.0f, 4.0f), "lane 2");
    ExpectNear(rot.Lane(2), kQuarterTurnY, "lane 2's rotation");
    ExpectNear(children[3]->GetGlobalTransform().mTrans, Vector3(0.0f, 3.0f, 5.0f), "node 3");
}

} // namespace
