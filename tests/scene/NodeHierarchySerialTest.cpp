// The hierarchy serial: every change of some node's parent moves it, and nothing else does, so that what
// was learned of a set of nodes' parents holds while it stays.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "scene/Node.h"

namespace {

// Each step from the same start (a parent with one child, a second parent, a lone node) in turn; whether
// the serial moved is what the step says.
TEST(NodeHierarchySerial, MovesWithEveryChangeOfAParentAndWithNothingElse) {
    struct Step {
        const char* mWhat;
        std::function<void(Node& parent, Node& child, Node& other, Node& lone)> mDo;
        bool mbMoves;
    };
    const std::vector<Step> steps = {
        {"attach a lone node", [](Node& parent, Node&, Node&, Node& lone) { lone.AttachTo(&parent, false); },
         true},
        {"move a child to another parent",
         [](Node&, Node& child, Node& other, Node&) { child.AttachTo(&other, true); }, true},
        {"detach a child", [](Node&, Node& child, Node&, Node&) { child.Detach(false); }, true},
        {"insert a parent above the child",
         [](Node& parent, Node&, Node&, Node& lone) { parent.InsertParent(&lone); }, true},
        {"detach a root", [](Node&, Node&, Node&, Node& lone) { lone.Detach(true); }, false},
        {"refuse attaching a parent under its child",
         [](Node& parent, Node& child, Node&, Node&) { parent.AttachTo(&child, false); }, false},
        {"refuse attaching to no parent",
         [](Node&, Node&, Node&, Node& lone) { lone.AttachTo(nullptr, false); }, false},
        {"move, turn and read a child",
         [](Node&, Node& child, Node&, Node&) {
             child.SetLocalPosition(Vector3(1, 2, 3));
             child.SetWorldRotation(Quaternion(0, 1, 0, 0));
             child.GetGlobalTransform();
         },
         false},
    };
    for (const Step& step : steps) {
        const Ptr<Node> parent = Node::Create();
        const Ptr<Node> child = Node::Create();
        const Ptr<Node> other = Node::Create();
        const Ptr<Node> lone = Node::Create();
        ASSERT_TRUE(child->AttachTo(parent.get(), false));
        const uint32_t before = Node::GetHierarchySerial();
        step.mDo(*parent, *child, *other, *lone);
        EXPECT_EQ(Node::GetHierarchySerial() != before, step.mbMoves) << step.mWhat;
    }
}

// A node that goes takes its children off it and leaves its own parent: both move the serial.
TEST(NodeHierarchySerial, MovesWhenANodeWithAParentOrChildrenGoes) {
    const Ptr<Node> root = Node::Create();
    Ptr<Node> middle = Node::Create();
    const Ptr<Node> leaf = Node::Create();
    ASSERT_TRUE(middle->AttachTo(root.get(), false));
    ASSERT_TRUE(leaf->AttachTo(middle.get(), false));
    const uint32_t before = Node::GetHierarchySerial();
    middle = nullptr;
    EXPECT_NE(Node::GetHierarchySerial(), before);
    EXPECT_EQ(leaf->GetParent(), nullptr);
    EXPECT_EQ(root->GetFirstChild(), nullptr);
    const uint32_t after = Node::GetHierarchySerial();
    Ptr<Node> alone = Node::Create();
    alone = nullptr;
    EXPECT_EQ(Node::GetHierarchySerial(), after);
}

} // namespace
