// The transform, node and hierarchy script functions over the street: a hero with a two-bone skeleton
// (root, neck one unit up) and an extra node "grip", a crate, a prop and a lamp; rotations in degrees,
// bones by name, the world argument of the axis vectors, turning towards points in frames of 100 ms,
// the angles to points, attaching and the walks up and down the node hierarchy.
#include <gtest/gtest.h>

#include <string>

#include "anim/Skeleton.h"
#include "anim/SkeletonInstance.h"
#include "foundation/FrameTiming.h"
#include "foundation/Quaternion.h"
#include "object/MetaClassDescription.h"
#include "scene/Node.h"
#include "tests/anim/SkeletonBytes.h"
#include "tests/scriptapi/SceneScriptFixture.h"

namespace cvtest {
namespace {

uint32_t gTransformClockMs = 0;

class AgentTransformFunctionsTest : public SceneScriptTest {
protected:
    AgentTransformFunctionsTest() {
        mpHero = mpStreet->CreateAgent(String("hero"), MakeSet("hero.prop"), Vector3(0.0f, 0.0f, 0.0f),
                                       Quaternion(), false);
        mpCrate = mpStreet->CreateAgent(String("crate"), MakeSet("door.prop"), Vector3(1.0f, 2.0f, 3.0f),
                                        Quaternion(), false);
        mpProp = mpStreet->CreateAgent(String("prop"), MakeSet("door.prop"), Vector3(), Quaternion(), false);
        mpLamp = mpStreet->CreateAgent(String("lamp"), MakeSet("door.prop"), Vector3(), Quaternion(), false);
        MetaClassDescription* const type = GetMetaClassDescription<Skeleton>();
        auto* const skeleton = static_cast<Skeleton*>(type->New());
        *skeleton = MakeUprightSkeleton({"root", "neck"});
        const Handle<Skeleton> handle(mCache.AddObject(String("hero.skl"), skeleton, type));
        handle.GetObject()->PrepareRuntimeData();
        mpSkeleton = SkeletonInstance::Create(mpHero, mpHero->GetNode(), handle);
        SkeletonExtraNode* const grip = mpSkeleton->GetExtraNode(Symbol("grip"), true);
        grip->AttachTo(mpSkeleton->FindNode(Symbol("neck")), false);
        grip->SetLocalPosition(Vector3(0.0f, 0.0f, 0.5f));
        gTransformClockMs = 1000;
        FrameClock::Get().SetClock([] { return gTransformClockMs; });
        RecordStartTime();
        ScriptErrors();
    }
    ~AgentTransformFunctionsTest() override { FrameClock::Get().SetClock(nullptr); }

    // One frame of 100 ms measured, so that the frame time step is 0.1 s.
    static void MeasureFrame() {
        gTransformClockMs += 100;
        UpdateFrameTime();
    }
    // The vector (or the two numbers) the expression answers, each rounded to 4 decimals.
    static std::string Vec(const std::string& expression) {
        return Run("local v = " + expression +
                   " if type(v) ~= 'table' then return tostring(v) end "
                   "local function r(x) x = math.floor(x * 10000 + 0.5) / 10000 if x == 0 then x = 0 end "
                   "return string.format('%g', x) end "
                   "return r(v.x) .. ' ' .. r(v.y) .. ' ' .. r(v.z) .. (v.w and (' ' .. r(v.w)) or '')");
    }
    static std::string Names(const std::string& expression) {
        return Run(
            "local t = " + expression +
            " if type(t) ~= 'table' then return tostring(t) end "
            "local n = {} for i, a in ipairs(t) do n[i] = AgentGetName(a) end return table.concat(n, ',')");
    }

    Agent* mpHero = nullptr;
    Agent* mpCrate = nullptr;
    Agent* mpProp = nullptr;
    Agent* mpLamp = nullptr;
    SkeletonInstance* mpSkeleton = nullptr;
};

// Rotations of the root and of a bone by name, in degrees both ways; a bone's rotation is its own, not the
// root's.
TEST_F(AgentTransformFunctionsTest, RotationsOfTheRootAndOfABone) {
    Run("AgentSetRot('hero', {x = 0, y = 90, z = 0})");
    Run("AgentSetRot('hero', {x = 30, y = 0, z = 0}, 'neck')");
    EXPECT_EQ(Vec("AgentGetRot('hero')"), "0 90 0");
    EXPECT_EQ(Vec("AgentGetRot('hero', 'neck')"), "30 0 0");
    EXPECT_EQ(Vec("AgentGetQuat('hero', 'neck')"), "0.2588 0 0 0.9659");
    EXPECT_EQ(Vec("AgentGetPos('hero', 'neck')"), "0 1 0");
    Run("AgentSetRotFromQuat('crate', {x = 0, y = 0, z = 0.7071068, w = 0.7071068})");
    EXPECT_EQ(Vec("AgentGetRot('crate')"), "0 0 90");
    Run("AgentSetRotFromQuat('crate')");
    EXPECT_EQ(Vec("AgentGetQuat('crate')"), "0 0 0 1") << "the identity by default";
    EXPECT_EQ(ScriptErrors(), 0u);
    // A name that names no bone, or a bone of an agent without a skeleton: reported, nil, nothing set.
    EXPECT_EQ(Vec("AgentGetRot('hero', 'tail')"), "nil");
    EXPECT_EQ(Vec("AgentGetQuat('crate', 'neck')"), "nil");
    Run("AgentSetRot('hero', {x = 0, y = 45, z = 0}, 'tail')");
    EXPECT_EQ(ScriptErrors(), 3u);
    EXPECT_EQ(Vec("AgentGetRot('hero')"), "0 90 0");
}

// Turning by an angle multiplies on the agent's own side; a zero axis turns nothing.
TEST_F(AgentTransformFunctionsTest, IncrementalTurns) {
    Run("AgentIncYRot('crate', 30) AgentIncYRot('crate', 15)");
    EXPECT_EQ(Vec("AgentGetRot('crate')"), "0 45 0");
    Run("AgentIncRot('crate', {x = 0, y = 0, z = 0}, 90)");
    EXPECT_EQ(Vec("AgentGetRot('crate')"), "0 45 0");
    Run("AgentSetRot('lamp', {x = 0, y = 90, z = 0}) AgentIncRot('lamp', {x = 1, y = 0, z = 0}, 90)");
    // About its own x axis, which the first turn points along world -z.
    EXPECT_EQ(Vec("AgentGetForwardVec('lamp')"), "0 -1 0");
}

// The world argument of the axis vectors is read only when exactly two arguments are given.
TEST_F(AgentTransformFunctionsTest, ForwardAndRightVectorsLocalOrWorld) {
    Run("AgentSetRot('prop', {x = 0, y = 90, z = 0}) AgentAttach('crate', 'prop', false)");
    EXPECT_EQ(Vec("AgentGetForwardVec('crate')"), "0 0 1");
    EXPECT_EQ(Vec("AgentGetForwardVec('crate', true)"), "1 0 0");
    EXPECT_EQ(Vec("AgentGetForwardVec('crate', true, 1)"), "0 0 1");
    EXPECT_EQ(Vec("AgentGetRightVec('crate')"), "-1 0 0");
    EXPECT_EQ(Vec("AgentGetRightVec('crate', true)"), "0 0 1");
    EXPECT_EQ(Vec("AgentGetForwardVec('nobody')"), "nil");
}

// World positions and rotations through a turned, moved parent, and the conversions between spaces.
TEST_F(AgentTransformFunctionsTest, WorldTransformsAndConversions) {
    Run("AgentSetPos('prop', {x = 10, y = 0, z = 0}) AgentSetRot('prop', {x = 0, y = 90, z = 0})");
    Run("AgentAttach('crate', 'prop', false)");
    EXPECT_EQ(Vec("AgentGetWorldPos('crate')"), "13 2 -1");
    Run("AgentSetWorldPos('crate', {x = 10, y = 1, z = -2})");
    EXPECT_EQ(Vec("AgentGetPos('crate')"), "2 1 0");
    EXPECT_EQ(Vec("AgentGetWorldRot('crate')"), "0 90 0");
    Run("AgentSetWorldRot('crate', {x = 0, y = 180, z = 0})");
    EXPECT_EQ(Vec("AgentGetRot('crate')"), "0 90 0");
    Run("AgentSetWorldRotFromQuat('crate')");
    EXPECT_EQ(Vec("AgentGetWorldRotQuat('crate')"), "0 0 0 1");
    EXPECT_EQ(Vec("AgentGetRot('crate')"), "0 -90 0");
    Run("AgentSetWorldRot('crate', {x = 0, y = 90, z = 0})");
    EXPECT_EQ(Vec("AgentLocalToWorld('crate', {x = 0, y = 0, z = 1})"), "11 1 -2");
    EXPECT_EQ(Vec("AgentLocalToWorld('crate')"), "10 1 -2");
    EXPECT_EQ(Vec("AgentWorldToLocal('crate', {x = 11, y = 1, z = -2})"), "0 0 1");
    EXPECT_EQ(Vec("AgentRotateToWorld('crate', {x = 0, y = 0, z = 1})"), "1 0 0");
    EXPECT_EQ(Vec("AgentRotateToLocal('crate', {x = 1, y = 0, z = 0})"), "0 0 1");
    // A bone's world position and an extra node's, which only the world getter accepts.
    Run("AgentSetPos('hero', {x = 0, y = 0, z = 5})");
    EXPECT_EQ(Vec("AgentGetWorldPos('hero', 'neck')"), "0 1 5");
    EXPECT_EQ(Vec("AgentGetWorldPos('hero', 'grip')"), "0 1 5.5");
    EXPECT_EQ(ScriptErrors(), 0u);
    EXPECT_EQ(Vec("AgentGetPos('hero', 'grip')"), "nil");
    EXPECT_EQ(ScriptErrors(), 1u);
    // From (0, 0, 5) to (10, 1, -2): the square root of 150.
    EXPECT_EQ(Run("return math.floor(AgentDistanceToAgent('hero', 'crate') ^ 2 + 0.5)"), "150");
    EXPECT_EQ(Run("return AgentDistanceToAgent('hero', 'nobody')"), "0");
}

// The bone names an agent has: skeleton entries with their nodes; an extra node or the empty name is none.
TEST_F(AgentTransformFunctionsTest, HasNode) {
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"AgentHasNode('hero', 'neck')", "true"},    {"AgentHasNode('hero', 'NECK')", "true"},
        {"AgentHasNode('hero', 'grip')", "false"},   {"AgentHasNode('hero', '')", "false"},
        {"AgentHasNode('hero')", "false"},           {"AgentHasNode('crate', 'neck')", "false"},
        {"AgentHasNode('nobody', 'neck')", "false"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(std::string("return ") + c.call), c.result) << c.call;
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Turning towards a point by at most rate x the frame's time step: a rate of 0 never turns (nor answers
// true, even straight ahead); a point behind turns a full step; a point within the step is faced.
TEST_F(AgentTransformFunctionsTest, TurnTowards) {
    MeasureFrame();
    EXPECT_EQ(Run("return AgentTurnTowards('crate', 0, {x = 1, y = 2, z = 10})"), "false");
    EXPECT_EQ(Run("return AgentTurnTowards('crate', 0, {x = 5, y = 2, z = 3})"), "false");
    EXPECT_EQ(Vec("AgentGetRot('crate')"), "0 0 0");
    EXPECT_EQ(Run("return AgentTurnTowards('crate', 90, {x = 1, y = 2, z = -10})"), "false");
    EXPECT_EQ(Vec("AgentGetRot('crate')"), "0 9 0") << "a full step of 90 x 0.1";
    EXPECT_EQ(Run("return AgentTurnTowards('crate', 180, {x = 1, y = 2, z = 10})"), "true");
    EXPECT_EQ(Vec("AgentGetRot('crate')"), "0 0 0") << "9 degrees back, within a step of 18";
    // 5 degrees to the right of straight ahead: within a step of 9.
    EXPECT_EQ(
        Run("local a = math.rad(5) return AgentTurnTowards('crate', 90, {x = 1 + math.sin(a) * 10, y = 2, "
            "z = 3 + math.cos(a) * 10})"),
        "true");
    EXPECT_EQ(Vec("AgentGetRot('crate')"), "0 5 0");
    EXPECT_EQ(Run("return AgentTurnTowards('nobody', 90, {x = 0, y = 0, z = 0})"), "false");
}

// The angles at which the agent sees a point: straight ahead 0 and 0, directly above -90, to the right and
// level 90 and 0; the offset shifts the eye.
TEST_F(AgentTransformFunctionsTest, AnglesTo) {
    const struct {
        const char* args;
        const char* angles;
    } cases[] = {
        {"{x = 1, y = 2, z = 8}", "0 0"},
        {"{x = 1, y = 7, z = 3}", "0 -90"},
        {"{x = 6, y = 2, z = 3}", "90 0"},
        {"{x = 1, y = 3, z = 4}", "0 -45"},
        {"{x = 1, y = 3, z = 3}, {x = 0, y = 0, z = -1}", "0 -45"},
        {"{x = 1, y = 2, z = 3}", "0 0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(std::string("local h, v = AgentGetAnglesTo('crate', ") + c.args +
                      ") return math.floor(h + 0.5) .. ' ' .. math.floor(v + 0.5)"),
                  c.angles)
            << c.args;
    EXPECT_EQ(Run("local h, v = AgentGetAnglesTo('nobody', {x = 1}) return h .. ' ' .. v"), "0 0");
}

// Facing a point turns the root node's +z towards it.
TEST_F(AgentTransformFunctionsTest, FacePos) {
    Run("AgentFacePos('crate', {x = 5, y = 2, z = 3})");
    EXPECT_EQ(Vec("AgentGetForwardVec('crate')"), "1 0 0");
}

// Attaching keeps the world transform by default; attaching to a bone by name; detaching; the parent, its
// node's name and the ancestors.
TEST_F(AgentTransformFunctionsTest, AttachDetachAndParents) {
    Run("AgentSetPos('hero', {x = 0, y = 0, z = 5})");
    Run("AgentAttach('crate', 'hero')");
    EXPECT_EQ(Vec("AgentGetWorldPos('crate')"), "1 2 3");
    EXPECT_EQ(Vec("AgentGetPos('crate')"), "1 2 -2");
    EXPECT_EQ(Names("{AgentGetParent('crate')}"), "hero");
    EXPECT_EQ(Run("return SymbolStringCompare(AgentGetParentNode('crate'), 'hero')"), "true");
    Run("AgentDetach('crate', false)");
    EXPECT_EQ(Vec("AgentGetPos('crate')"), "1 2 -2") << "the local transform kept";
    EXPECT_EQ(Run("return AgentGetParent('crate')"), "nil");
    Run("AgentAttachToNode('prop', 'hero', 'neck', false)");
    EXPECT_EQ(Vec("AgentGetWorldPos('prop')"), "0 1 5");
    EXPECT_EQ(Run("return SymbolStringCompare(AgentGetParentNode('prop'), 'neck')"), "true");
    Run("AgentAttachToNode('lamp', 'prop', 'nothing')");
    EXPECT_EQ(Run("return AgentGetParent('lamp')"), "nil") << "no node of that name";
    Run("AgentAttach('lamp', 'prop')");
    EXPECT_EQ(Run("return AgentIsAncestor('lamp', 'hero')"), "true");
    EXPECT_EQ(Run("return AgentIsAncestor('lamp', 'prop')"), "true");
    EXPECT_EQ(Run("return AgentIsAncestor('hero', 'lamp')"), "false");
    EXPECT_EQ(Run("return AgentIsAncestor('lamp', 'nobody')"), "nil");
    // A cycle is refused: the hero stays at the top.
    Run("AgentAttach('hero', 'lamp')");
    EXPECT_EQ(Run("return AgentGetParent('hero')"), "nil");
}

// Children in sibling order (the newest attached first); nil when the first child node has no agent.
TEST_F(AgentTransformFunctionsTest, ChildrenAndAttachments) {
    EXPECT_EQ(Run("return AgentHasChild('crate')"), "false");
    EXPECT_EQ(Run("return AgentHasChild('nobody')"), "nil");
    EXPECT_EQ(Run("return AgentGetChild('crate')"), "nil");
    Run("AgentAttach('prop', 'crate') AgentAttach('lamp', 'crate')");
    EXPECT_EQ(Run("return AgentHasChild('crate')"), "true");
    EXPECT_EQ(Names("{AgentGetChild('crate')}"), "lamp");
    EXPECT_EQ(Names("AgentGetChildren('crate')"), "lamp,prop");
    const Ptr<Node> plain = Node::Create();
    plain->AttachTo(mpCrate->GetNode(), false);
    EXPECT_EQ(Names("AgentGetChildren('crate')"), "nil") << "the first child node has no agent";
    EXPECT_EQ(Run("return AgentGetChild('crate')"), "nil");
    Run("AgentAttach('hero', 'crate')");
    EXPECT_EQ(Names("AgentGetChildren('crate')"), "hero,lamp,prop") << "the plain node adds nothing";
    plain->Detach(false);
    // The hero's skeleton root is a child node of his own: it holds his bones, not a child agent.
    EXPECT_EQ(Run("return AgentHasChild('hero')"), "true");
    EXPECT_EQ(Names("AgentGetChildren('hero')"), "nil");
    EXPECT_EQ(Run("return AgentGetChild('hero')"), "nil");
    Run("AgentAttach('lamp', 'hero')");
    EXPECT_EQ(Names("AgentGetChildren('hero')"), "lamp");
}

// Breadth first through the agent's own nodes: a prop on a bone is listed once, a lamp on the prop is not.
TEST_F(AgentTransformFunctionsTest, AttachmentsThroughBones) {
    Run("AgentAttachToNode('prop', 'hero', 'neck') AgentAttach('lamp', 'prop') AgentAttach('crate', 'hero')");
    EXPECT_EQ(Names("AgentGetAttachments('hero')"), "crate,prop");
    EXPECT_EQ(Names("AgentGetAttachments('prop')"), "lamp");
    EXPECT_EQ(Names("AgentGetAttachments('lamp')"), "");
    EXPECT_EQ(Names("AgentGetAttachments('nobody')"), "nil");
}

// Damaged arguments: nothing is thrown, the failure results come back.
TEST_F(AgentTransformFunctionsTest, DamagedArguments) {
    const struct {
        const char* call;
        const char* result;
    } cases[] = {
        {"AgentGetRot()", "nil"},
        {"AgentSetRot('crate', 'nonsense')", "nil"},
        {"AgentIncRot('crate', {x = 0/0, y = 1, z = 0}, 0/0)", "nil"},
        {"AgentGetWorldPos('crate', {})", "table"}, // a name that is no text addresses the root node
        {"AgentTurnTowards('crate', 0/0, {})", "false"},
        {"AgentAttach('crate', 'crate')", "nil"},
        {"AgentAttachToNode('crate', 'hero', {})", "nil"},
        {"AgentGetChildren(12)", "nil"},
        {"AgentIsAncestor('crate')", "nil"},
        {"AgentDetach({})", "nil"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Run(std::string("return ") + c.call), c.result) << c.call;
    EXPECT_EQ(Run("return AgentGetParent('crate')"), "nil") << "an agent is not its own parent";
}

} // namespace
} // namespace cvtest
