// Agents: the global agent set (case folded, namesakes oldest first), the two lists, renaming, the node
// lookup through object data, visibility with the scene agent and attached agents, the property-set
// chain, and what an agent leaves behind when it dies.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/seams/Seams.h"
#include "app/seams/SubsystemSeams.h"
#include "foundation/Set.h"
#include "foundation/WeakPointer.h"
#include "object/MetaClassTable.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/Agent.h"
#include "scene/AgentKeys.h"
#include "scene/AgentSceneLink.h"
#include "scene/InstallSceneSeams.h"
#include "scene/NodeLookup.h"
#include "tests/object/CacheTestSupport.h"

namespace {

// Scenes arrive later: the scene link's calls only pass the pointer on, so any address names a scene.
Scene* SceneAt(int& place) {
    return reinterpret_cast<Scene*>(&place);
}

// What the scene link was asked.
struct SceneCalls {
    std::vector<std::string> mCalls;
    Agent* mpSceneAgent = nullptr;
};
SceneCalls gSceneCalls;

// Object data that knows nodes by name, as a skeleton instance knows its bones.
struct BoneKeeper : NodeLookupObjData {
    std::map<uint64_t, Node*> mNodes;
    Node* FindBoneOrExtraNode(const Symbol& name) override {
        const auto it = mNodes.find(name.GetCRC());
        return it == mNodes.end() ? nullptr : it->second;
    }
};

} // namespace

template <> struct MetaTypeTable<BoneKeeper> {
    static constexpr const char* kName = "struct agenttest::BoneKeeper";
};

namespace {

class AgentTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMetaClassDescriptions();
        mSavedLink = gAgentSceneLink;
        gSceneCalls = SceneCalls{};
        gAgentSceneLink.RenameAgentRecord = [](Scene&, Agent&, const Symbol&, const String& name) {
            gSceneCalls.mCalls.push_back("rename to " + name.StdString());
        };
        gAgentSceneLink.GetSceneAgent = [](Scene&) { return gSceneCalls.mpSceneAgent; };
        gAgentSceneLink.SetSceneHidden = [](Scene&, bool hidden) {
            gSceneCalls.mCalls.push_back(hidden ? "scene hidden" : "scene shown");
        };
    }
    void TearDown() override {
        mAgents.clear();
        gAgentSceneLink = mSavedLink;
        gNodeLookupSeam = NodeLookupSeam{};
        EXPECT_EQ(Agent::GetAllAgents().GetCount(), 0);
    }

    Agent* Make(const char* name, Scene* scene = nullptr) {
        Agent* const agent = Agent::Create(String(name), scene);
        EXPECT_NE(agent, nullptr) << name;
        mAgents.emplace_back(agent);
        return agent;
    }
    void Delete(Agent* agent) {
        for (auto it = mAgents.begin(); it != mAgents.end(); ++it) {
            if (it->get() == agent) {
                mAgents.erase(it);
                return;
            }
        }
    }

    AgentSceneLink mSavedLink;
    std::vector<std::unique_ptr<Agent>> mAgents;
    int mScenePlace = 0;
};

TEST_F(AgentTest, CreateNamesTheAgentAndItsNode) {
    int place = 0;
    Agent* const agent = Make("Door", SceneAt(place));
    EXPECT_EQ(agent->GetName(), String("Door"));
    EXPECT_EQ(agent->GetNameSymbol(), Symbol("door"));
    EXPECT_EQ(agent->GetScene(), SceneAt(place));
    ASSERT_NE(agent->GetNode(), nullptr);
    EXPECT_EQ(agent->GetNode()->GetAgent(), agent);
    EXPECT_EQ(agent->GetNode()->GetName(), Symbol("door"));
    EXPECT_EQ(agent->GetNode()->GetRefCount(), 1);
    EXPECT_FALSE(agent->IsHidden());
    EXPECT_FALSE(agent->IsReferenced());
    EXPECT_EQ(agent->GetScriptLockCount(), 0);
    EXPECT_TRUE(agent->GetDestroyCallbacks().IsEmpty());
    PropertySet* const transient = agent->GetTransientProps().GetObject();
    ASSERT_NE(transient, nullptr);
    EXPECT_EQ(transient->GetPropertyFlags() & Agent::kTransientPropsFlag, 0x80000u);
    EXPECT_TRUE(agent->GetAgentProps().IsEmpty());
    EXPECT_TRUE(agent->GetRuntimeProps().IsEmpty());
    EXPECT_TRUE(agent->GetSceneProps().IsEmpty());
}

// Symbols fold case, so every spelling of a name finds the agent; other names find nothing.
TEST_F(AgentTest, FindAgentFoldsCase) {
    Agent* const door = Make("door");
    Make("window");
    struct Case {
        const char* name;
        Agent* found;
    };
    const Case cases[] = {
        {"door", door}, {"DOOR", door}, {"Door", door}, {"dOoR", door}, {"doors", nullptr}, {"", nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Agent::FindAgent(Symbol(c.name)), c.found) << c.name;
}

// Agents of one name in different scenes: the oldest is found, and each leaves only its own entry.
TEST_F(AgentTest, NamesakesOldestFirst) {
    int sceneA = 0, sceneB = 0, sceneC = 0;
    Agent* const first = Make("guard", SceneAt(sceneA));
    Agent* const second = Make("Guard", SceneAt(sceneB));
    Agent* const third = Make("GUARD", SceneAt(sceneC));
    EXPECT_EQ(Agent::FindAgent(Symbol("guard")), first);
    second->SetName(String("captain"));
    EXPECT_EQ(Agent::FindAgent(Symbol("guard")), first);
    EXPECT_EQ(Agent::FindAgent(Symbol("captain")), second);
    Delete(first);
    EXPECT_EQ(Agent::FindAgent(Symbol("guard")), third);
    // Renamed back, it goes after the namesake already there.
    second->SetName(String("guard"));
    EXPECT_EQ(Agent::FindAgent(Symbol("guard")), third);
    Delete(third);
    EXPECT_EQ(Agent::FindAgent(Symbol("guard")), second);
}

// After a rename the old name finds nothing and the new one the agent, its node answers to the new name,
// and the scene's record is renamed with it.
TEST_F(AgentTest, SetNameMovesEverything) {
    Agent* const agent = Make("a", SceneAt(mScenePlace));
    Agent* const sceneless = Make("loose");
    agent->SetName(String("b"));
    EXPECT_EQ(Agent::FindAgent(Symbol("a")), nullptr);
    EXPECT_EQ(Agent::FindAgent(Symbol("b")), agent);
    EXPECT_EQ(agent->GetName(), String("b"));
    EXPECT_EQ(agent->FindNode(Symbol("b")).get(), agent->GetNode());
    EXPECT_EQ(agent->FindNode(Symbol("a")).get(), nullptr);
    sceneless->SetName(String("still loose"));
    EXPECT_EQ(gSceneCalls.mCalls, (std::vector<std::string>{"rename to b"}));
}

// Every agent is in the all-agents list in creation order, and waits in the pending list; both let it
// go when it dies.
TEST_F(AgentTest, ListsInCreationOrder) {
    Agent* const a = Make("a");
    Agent* const b = Make("b");
    Agent* const c = Make("c");
    auto names = [](auto& list) {
        std::vector<std::string> out;
        for (Agent* agent = list.GetHead(); agent; agent = list.GetNext(agent))
            out.push_back(agent->GetName().StdString());
        return out;
    };
    EXPECT_EQ(names(Agent::GetAllAgents()), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(names(Agent::GetPendingAgents()), (std::vector<std::string>{"a", "b", "c"}));
    Agent::GetPendingAgents().Remove(a); // set up
    Delete(b);
    EXPECT_EQ(names(Agent::GetAllAgents()), (std::vector<std::string>{"a", "c"}));
    EXPECT_EQ(names(Agent::GetPendingAgents()), (std::vector<std::string>{"c"}));
    Delete(a);
    Delete(c);
    EXPECT_TRUE(Agent::GetPendingAgents().IsEmpty());
}

// A dying agent takes its modules and its node with it, leaves the agent set, and its weak pointers read
// null; a node somebody else still holds stays, no longer naming the agent.
TEST_F(AgentTest, DeathClearsWhatRefersToIt) {
    Agent* const agent = Make("mortal");
    WeakPtr<Agent> weak(agent);
    int* const module =
        agent->GetNode()->AddObjData(static_cast<int*>(GetMetaClassDescription<int>()->New()), Symbol());
    ASSERT_NE(module, nullptr);
    Ptr<Node> kept = agent->GetNode();
    Delete(agent);
    EXPECT_EQ(weak.get(), nullptr);
    EXPECT_EQ(Agent::FindAgent(Symbol("mortal")), nullptr);
    EXPECT_EQ(kept->GetObjDataCount(), 0);
    EXPECT_EQ(kept->GetAgent(), nullptr);
    EXPECT_EQ(kept->GetRefCount(), 1);
}

// The node lookup asks the installed object data first (bones are found though they hang elsewhere),
// then searches the node's tree; without the installed type only the tree counts.
TEST_F(AgentTest, FindNodeAsksObjectDataFirst) {
    Agent* const agent = Make("hero");
    Ptr<Node> bone = Node::Create();
    bone->SetName(Symbol("root"));
    Ptr<Node> child = Node::Create();
    child->SetName(Symbol("hat"));
    child->AttachTo(agent->GetNode(), false);
    Ptr<Node> decoy = Node::Create();
    decoy->SetName(Symbol("hat"));
    BoneKeeper* const keeper = agent->GetNode()->GetObjData<BoneKeeper>(Symbol(), true);
    ASSERT_NE(keeper, nullptr);
    keeper->mNodes[Symbol("root").GetCRC()] = bone.get();
    struct Case {
        bool installed;
        const char* name;
        Node* found;
    };
    const Case cases[] = {
        {false, "root", nullptr},         {false, "hat", child.get()}, {false, "hero", agent->GetNode()},
        {true, "root", bone.get()},       {true, "ROOT", bone.get()},  {true, "hat", child.get()},
        {true, "hero", agent->GetNode()}, {true, "nothing", nullptr},
    };
    for (const Case& c : cases) {
        gNodeLookupSeam = NodeLookupSeam{};
        if (c.installed)
            InstallNodeLookup<BoneKeeper>();
        const Ptr<Node> found = agent->FindNode(Symbol(c.name));
        EXPECT_EQ(found.get(), c.found) << c.name << (c.installed ? " (installed)" : "");
    }
    // The found node is held by the result.
    InstallNodeLookup<BoneKeeper>();
    const int32_t before = bone->GetRefCount();
    {
        const Ptr<Node> held = agent->FindNode(Symbol("root"));
        EXPECT_EQ(bone->GetRefCount(), before + 1);
    }
    EXPECT_EQ(bone->GetRefCount(), before);
}

// Visibility changes only on a change; hiding or showing the scene agent hides or shows its scene.
TEST_F(AgentTest, SetVisible) {
    Agent* const sceneAgent = Make("the scene", SceneAt(mScenePlace));
    Agent* const other = Make("lamp", SceneAt(mScenePlace));
    gSceneCalls.mpSceneAgent = sceneAgent;
    struct Case {
        Agent* agent;
        bool visible;
        bool hidden;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {sceneAgent, true, false, {}}, // already visible: nothing at all
        {sceneAgent, false, true, {"scene hidden"}},
        {sceneAgent, false, true, {}},
        {sceneAgent, true, false, {"scene shown"}},
        {other, false, true, {}}, // not the scene agent
        {other, true, false, {}},
    };
    for (const Case& c : cases) {
        gSceneCalls.mCalls.clear();
        c.agent->SetVisible(c.visible);
        EXPECT_EQ(c.agent->IsHidden(), c.hidden) << c.agent->GetName().c_str() << " " << c.visible;
        EXPECT_EQ(gSceneCalls.mCalls, c.calls) << c.agent->GetName().c_str() << " " << c.visible;
    }
    other->SetHidden(true);
    EXPECT_TRUE(other->IsHidden());
}

// Hiding the children passes through the agent's own bone nodes to the agents attached there, and on to
// theirs, with their "Runtime: Visible" keys; nodes of no agent end the walk below them.
TEST_F(AgentTest, SetChildrenHidden) {
    std::vector<std::unique_ptr<PropertySet>> runtimeSets;
    auto withRuntime = [&](Agent* agent) {
        runtimeSets.emplace_back(new PropertySet);
        agent->SetPropertyHandles(Handle<PropertySet>(), runtimeSets.back()->GetHandle());
        return agent;
    };
    Agent* const hero = withRuntime(Make("hero"));
    Agent* const sword = withRuntime(Make("sword"));
    Agent* const gem = withRuntime(Make("gem"));
    Agent* const hat = withRuntime(Make("hat"));
    Agent* const lost = withRuntime(Make("lost"));
    Ptr<Node> hand = Node::Create(); // a bone of the hero
    hand->SetAgent(hero);
    hand->AttachTo(hero->GetNode(), false);
    sword->GetNode()->AttachTo(hand.get(), false);
    gem->GetNode()->AttachTo(sword->GetNode(), false);
    hat->GetNode()->AttachTo(hero->GetNode(), false);
    Ptr<Node> loose = Node::Create(); // no agent's
    loose->AttachTo(hero->GetNode(), false);
    lost->GetNode()->AttachTo(loose.get(), false);

    for (const bool hidden : {true, false}) {
        hero->SetChildrenHidden(hidden);
        EXPECT_FALSE(hero->IsHidden());
        for (Agent* reached : {sword, gem, hat}) {
            EXPECT_EQ(reached->IsHidden(), hidden) << reached->GetName().c_str();
            bool visible = hidden;
            EXPECT_TRUE(
                reached->GetRuntimeProps().GetObject()->GetKeyValue(kAgentKeyRuntimeVisible, visible));
            EXPECT_EQ(visible, !hidden) << reached->GetName().c_str();
        }
        EXPECT_FALSE(lost->IsHidden());
        EXPECT_FALSE(lost->GetRuntimeProps().GetObject()->ExistKey(kAgentKeyRuntimeVisible, true));
    }
    mAgents.clear(); // before the runtime sets they hold
}

// The agent set writes into the runtime set; the scene set is the runtime set's parent, and the class
// sets are the scene set's own parents without the embedded ones.
TEST_F(AgentTest, PropertySetChain) {
    std::vector<std::unique_ptr<PropertySet>> sets;
    auto make = [&]() -> PropertySet& {
        sets.emplace_back(new PropertySet);
        return *sets.back();
    };
    PropertySet& classSet = make();
    PropertySet& embeddedClass = make();
    embeddedClass.SetPropertyFlags(PropertySet::ePropFlag_Embedded);
    PropertySet& sceneSet = make();
    PropertySet& runtime = make();
    PropertySet& agentSet = make();
    ASSERT_TRUE(sceneSet.AddParent(classSet.GetHandle()));
    ASSERT_TRUE(sceneSet.AddParent(embeddedClass.GetHandle()));
    ASSERT_TRUE(runtime.AddParent(sceneSet.GetHandle()));
    Agent* const agent = Make("chest");
    ASSERT_TRUE(agentSet.AddParent(agent->GetTransientProps()));
    ASSERT_TRUE(agent->GetTransientProps().GetObject()->AddParent(runtime.GetHandle()));
    const int32_t childLocks = runtime.GetHandleObjectInfo()->mLockCount; // the transient set's
    agent->SetPropertyHandles(agentSet.GetHandle(), runtime.GetHandle());
    EXPECT_EQ(agent->GetAgentProps().GetObject(), &agentSet);
    EXPECT_EQ(agent->GetRuntimeProps().GetObject(), &runtime);
    EXPECT_EQ(agent->GetSceneProps().GetObject(), &sceneSet);
    // Held by the agent and as the agent set's redirection.
    EXPECT_EQ(runtime.GetHandleObjectInfo()->mLockCount, childLocks + 2);

    classSet.SetKeyValue(Symbol("Locked"), true);
    agentSet.SetKeyValue(Symbol("Locked"), false);
    bool locked = true;
    EXPECT_TRUE(runtime.GetKeyValue(Symbol("Locked"), locked, false));
    EXPECT_FALSE(locked);
    EXPECT_FALSE(agentSet.ExistKey(Symbol("Locked"), false));
    EXPECT_FALSE(sceneSet.ExistKey(Symbol("Locked"), false));
    EXPECT_TRUE(agentSet.GetKeyValue(Symbol("Locked"), locked));
    EXPECT_FALSE(locked);

    Set<Handle<PropertySet>> classes;
    agent->GetClassProperties(classes);
    ASSERT_EQ(classes.size(), 1u);
    EXPECT_EQ(classes.begin()->GetObject(), &classSet);

    // A new runtime set moves both locks with it.
    PropertySet& otherRuntime = make();
    agent->SetPropertyHandles(agentSet.GetHandle(), otherRuntime.GetHandle());
    EXPECT_EQ(runtime.GetHandleObjectInfo()->mLockCount, childLocks);
    EXPECT_EQ(otherRuntime.GetHandleObjectInfo()->mLockCount, 2);
    EXPECT_TRUE(agent->GetSceneProps().IsEmpty());
    mAgents.clear();
}

// The breadth-first walk up from the runtime set answers the last flagged set it meets; a set reached
// along two paths is met twice, which can make it the answer again after a set met in between.
TEST_F(AgentTest, FindFlaggedAncestorProps) {
    struct Case {
        const char* what;
        std::vector<int> flagged; // among 0 scene, 1 a, 2 b, 3 c, 4 shared
        int found;                // -1 for none
    };
    // runtime -> scene -> (a, b); a -> shared; b -> c -> shared. The walk meets runtime, scene, a, b,
    // shared (from a), c, shared (from c).
    const Case cases[] = {
        {"none", {}, -1},
        {"scene alone", {0}, 0},
        {"a and b", {1, 2}, 2},
        {"a alone", {1}, 1},
        {"b and c", {2, 3}, 3},
        {"c alone", {3}, 3},
        {"c and shared", {3, 4}, 4},
        {"scene and a", {0, 1}, 1},
    };
    for (const Case& c : cases) {
        // Parents first, so that the sets can go children first.
        std::vector<std::unique_ptr<PropertySet>> sets;
        auto make = [&]() -> PropertySet& {
            sets.emplace_back(new PropertySet);
            return *sets.back();
        };
        PropertySet& shared = make();
        PropertySet& setC = make();
        PropertySet& setA = make();
        PropertySet& setB = make();
        PropertySet& scene = make();
        PropertySet& runtime = make();
        PropertySet* const byIndex[] = {&scene, &setA, &setB, &setC, &shared};
        ASSERT_TRUE(setC.AddParent(shared.GetHandle()));
        ASSERT_TRUE(setA.AddParent(shared.GetHandle()));
        ASSERT_TRUE(setB.AddParent(setC.GetHandle()));
        ASSERT_TRUE(scene.AddParent(setA.GetHandle()));
        ASSERT_TRUE(scene.AddParent(setB.GetHandle()));
        ASSERT_TRUE(runtime.AddParent(scene.GetHandle()));
        for (int i : c.flagged)
            byIndex[i]->SetPropertyFlags(Agent::kInstantiatedScenePropsFlag);
        Agent* const agent = Make("walker");
        agent->SetPropertyHandles(Handle<PropertySet>(), runtime.GetHandle());
        const Handle<PropertySet> found = agent->FindFlaggedAncestorProps();
        EXPECT_EQ(found.GetObject(), c.found < 0 ? nullptr : byIndex[c.found]) << c.what;
        mAgents.clear();
        while (!sets.empty())
            sets.pop_back();
    }
}

// Sets reached along many paths (a stack of diamonds: each level's set lists a left and a right set, and
// both list the next level's set) are looked at once per level of the walk, not once per path, and the
// answer is still the last flagged set in the order of a walk along every path.
TEST_F(AgentTest, FindFlaggedAncestorPropsLooksAtASharedSetOncePerLevel) {
    constexpr int kDiamonds = 16;
    struct Case {
        const char* what;
        std::vector<std::string> flagged;
        std::string found; // "" for none
    };
    // The walk along every path meets d0; l0, r0; d1, d1; l1, r1, l1, r1; d2 ... so the last flagged set
    // is the deepest one, and of one depth the right one.
    const Case cases[] = {
        {"none", {}, ""},
        {"a left and a right set of one level", {"l3", "r3"}, "r3"},
        {"a right set before a deeper left one", {"r2", "l9"}, "l9"},
        {"a shared set below a side set", {"d4", "l3"}, "d4"},
        {"the top", {"d16", "l15", "d2"}, "d16"},
        // Of one level, the set met last along every path: x comes after y behind the second side.
        {"a set met twice in one level", {"x", "y"}, "x"},
    };
    for (const Case& c : cases) {
        std::map<std::string, std::unique_ptr<PropertySet>> sets;
        auto set = [&sets](const std::string& name) -> PropertySet& {
            std::unique_ptr<PropertySet>& made = sets[name];
            if (!made)
                made.reset(new PropertySet);
            return *made;
        };
        for (int i = kDiamonds - 1; i >= 0; --i) {
            const std::string level = std::to_string(i);
            for (const char* side : {"l", "r"}) {
                ASSERT_TRUE(set(side + level).AddParent(set("d" + std::to_string(i + 1)).GetHandle()));
                ASSERT_TRUE(set("d" + level).AddParent(set(side + level).GetHandle()));
            }
        }
        // Beside the stack: l0 also lists x and y, r0 lists x.
        ASSERT_TRUE(set("l0").AddParent(set("x").GetHandle()));
        ASSERT_TRUE(set("l0").AddParent(set("y").GetHandle()));
        ASSERT_TRUE(set("r0").AddParent(set("x").GetHandle()));
        PropertySet& runtime = set("runtime");
        ASSERT_TRUE(runtime.AddParent(set("d0").GetHandle()));
        for (const std::string& name : c.flagged)
            set(name).SetPropertyFlags(Agent::kInstantiatedScenePropsFlag);
        Agent* const agent = Make("climber");
        agent->SetPropertyHandles(Handle<PropertySet>(), runtime.GetHandle());
        size_t visits = 0;
        const Handle<PropertySet> found = agent->FindFlaggedAncestorProps(&visits);
        EXPECT_EQ(found.GetObject(), c.found.empty() ? nullptr : &set(c.found)) << c.what;
        // runtime, then per diamond its set and two sides, the top, x and y: 52 sets. A walk along
        // every path would look at more than 2^16.
        EXPECT_LE(visits, 52u) << c.what;
        mAgents.clear();
        runtime.ClearParents();
        for (auto& named : sets)
            named.second->ClearParents();
    }
}

// Stored parent lists may name each other; the walk still ends, meeting each set of the cycle once on
// its path.
TEST_F(AgentTest, FindFlaggedAncestorPropsSurvivesCycles) {
    cvtest::CacheWorld world;
    auto write = [&](const char* name, const char* parent) {
        PropertySet set;
        if (parent) {
            ASSERT_TRUE(set.AddParent(Handle<PropertySet>(String(parent))));
        }
        ASSERT_TRUE(cvtest::CacheWorld::WriteObject(name, &set, GetMetaClassDescription<PropertySet>()));
        world.mCache.FlushUnused();
    };
    write("b.prop", nullptr);
    write("a.prop", "b.prop");
    write("b.prop", "a.prop");
    Handle<PropertySet> a(String("a.prop"));
    Handle<PropertySet> b(String("b.prop"));
    ASSERT_NE(a.GetObject(), nullptr);
    ASSERT_NE(b.GetObject(), nullptr);
    a.GetObject()->SetPropertyFlags(Agent::kInstantiatedScenePropsFlag);
    {
        PropertySet runtime;
        ASSERT_TRUE(runtime.AddParent(a));
        Agent* const agent = Make("looped");
        agent->SetPropertyHandles(Handle<PropertySet>(), runtime.GetHandle());
        EXPECT_EQ(agent->FindFlaggedAncestorProps().GetObject(), a.GetObject());
        b.GetObject()->SetPropertyFlags(Agent::kInstantiatedScenePropsFlag);
        EXPECT_EQ(agent->FindFlaggedAncestorProps().GetObject(), b.GetObject());
        mAgents.clear();
    }
}

// Without a node the world transform is the identity; with one it is the node's.
TEST_F(AgentTest, WorldTransformIsTheNodes) {
    {
        const std::unique_ptr<Agent> bare(new Agent());
        EXPECT_EQ(bare->GetWorldTransform().mTrans, Vector3());
        EXPECT_EQ(bare->GetWorldTransform().mRot, Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
        EXPECT_EQ(bare->FindNode(Symbol()).get(), nullptr);
    }
    Agent* const agent = Make("mover");
    agent->GetNode()->SetLocalPosition(Vector3(1.0f, 2.0f, 3.0f));
    Ptr<Node> parent = Node::Create();
    parent->SetLocalPosition(Vector3(10.0f, 0.0f, 0.0f));
    agent->GetNode()->AttachTo(parent.get(), false);
    EXPECT_EQ(agent->GetWorldPosition(), Vector3(11.0f, 2.0f, 3.0f));
    EXPECT_EQ(agent->GetWorldRotation(), Quaternion(0.0f, 0.0f, 0.0f, 1.0f));
    RenderAgent& seen = *agent;
    EXPECT_EQ(seen.GetWorldTransform().mTrans, Vector3(11.0f, 2.0f, 3.0f));
    float nearDistance = -1.0f, farDistance = -1.0f;
    seen.Get2DShadowDistances(nearDistance, farDistance);
    EXPECT_EQ(nearDistance, 0.0f);
    EXPECT_EQ(farDistance, 0.0f);
}

// Input and cursors hold agents through their weak pointers and print their names once the scene library
// is installed.
TEST_F(AgentTest, InstalledSeamsSeeAgents) {
    Agent* const agent = Make("lever");
    InstallSceneSeams();
    EXPECT_EQ(gSceneSeams.GetAgentWeakPointerID(agent), static_cast<WeakPointerID*>(agent));
    String name;
    gSceneSeams.GetAgentName(agent, name);
    EXPECT_EQ(name, String("lever"));
    ResetAllSeams();
}

} // namespace
