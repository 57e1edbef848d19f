// The ".scene" form: the scene's members and agent records written and read back, transient records
// never kept from a file, damaged files refused whole with one report, and the scene type's operations.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>
#include <vector>

#include "foundation/Color.h"
#include "foundation/Console.h"
#include "foundation/Quaternion.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaOperation.h"
#include "object/MetaOperationData.h"
#include "scene/AgentKeys.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/scene/SceneRecordNames.h"
#include "tests/scene/SceneTestSupport.h"

namespace cvtest {
namespace {

using SceneFileTest = SceneTest;

// A scene named "demo" with its scene agent, a hero based on a class set, a lamp and a camera.
void FillDemoScene(Scene& scene, const Handle<PropertySet>& heroClass) {
    scene.SetName(String("demo"));
    scene.AddAgent(String("demo"), Handle<PropertySet>());
    scene.FindOrAddAgentInfo(String("hero"), heroClass, Vector3(1.0f, 0.0f, -2.5f), Quaternion(), false);
    scene.AddAgent(String("cam"), Handle<PropertySet>());
    scene.AddAgent(String("lamp"), Handle<PropertySet>());
    scene.FindAgentInfo(Symbol("lamp"))->mAgentSceneProps.SetKeyValue(kSceneKeyStartVisibility, false);
}

// A described member of the scene, written as reflection writes it.
template <class T> T& SceneMember(Scene& scene, const char* name) {
    MetaMemberDescription* const member = GetMetaClassDescription<Scene>()->GetMemberDescription(name);
    EXPECT_NE(member, nullptr) << name;
    return *reinterpret_cast<T*>(reinterpret_cast<char*>(&scene) + member->mOffset);
}

// The colour filter a scene file holds reaches the meshes' view of the scene as it is read: no key need
// change it first (a key of the same value would change nothing, so the meshes would never see it).
TEST_F(SceneFileTest, ColourFilterFromTheFileReachesTheRenderValues) {
    Scene written;
    written.SetName(String("tinted"));
    SceneMember<bool>(written, "mFXColorActive") = true;
    SceneMember<Color>(written, "mFXColor") = Color(1.0f, 0.25f, 0.0f, 1.0f);
    SceneMember<float>(written, "mFXColorOpacity") = 0.75f;

    Scene read;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(written), read));
    EXPECT_TRUE(read.IsFXColorActive());
    const SceneRenderValues& values = read.GetRenderValues();
    EXPECT_TRUE(values.mFXColorActive);
    EXPECT_EQ(values.mFXColor, Color(1.0f, 0.25f, 0.0f, 1.0f));
    EXPECT_EQ(values.mFXColorOpacity, 0.75f);
}

// Written and read back, a scene keeps its name, its records in order with their keys and base sets;
// writing the scene read gives the same bytes again.
TEST_F(SceneFileTest, ReadsBackEqual) {
    const Handle<PropertySet> heroClass = MakeSet("class_hero.prop");
    Scene written;
    FillDemoScene(written, heroClass);
    const std::vector<uint8_t> bytes = WriteDescribedChecked(written);

    Scene read;
    ASSERT_TRUE(ReadDescribed(bytes, read));
    EXPECT_EQ(read.GetName(), String("demo"));
    EXPECT_EQ(RecordNames(read), (std::vector<std::string>{"demo", "hero", "cam", "lamp"}));
    Scene::AgentInfo* const hero = read.FindAgentInfo(Symbol("HERO"));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->mAgentNameSymbol, Symbol("hero"));
    Vector3 position;
    EXPECT_TRUE(hero->mAgentSceneProps.GetKeyValue(kSceneKeyStartPosition, position, false));
    EXPECT_EQ(position, Vector3(1.0f, 0.0f, -2.5f));
    EXPECT_TRUE(hero->mAgentSceneProps.IsMyParent(heroClass, false));
    bool visible = true;
    EXPECT_TRUE(
        read.FindAgentInfo(Symbol("lamp"))->mAgentSceneProps.GetKeyValue(kSceneKeyStartVisibility, visible));
    EXPECT_FALSE(visible);
    EXPECT_EQ(read.GetSceneAgent(), nullptr) << "reading makes records, no agents";

    EXPECT_EQ(WriteDescribedChecked(read), bytes);
}

// A record made at run time is left out of what a read keeps, however many follow one another.
TEST_F(SceneFileTest, TransientRecordsAreNotKept) {
    Scene written;
    written.SetName(String("demo"));
    written.AddAgent(String("guard"), Handle<PropertySet>());
    for (const char* name : {"shadow 1", "shadow 2"})
        written.FindOrAddAgentInfo(String(name), Handle<PropertySet>(), Vector3(), Quaternion(), true);
    written.AddAgent(String("door"), Handle<PropertySet>());
    // Transient through a parent: the key is searched up the chain.
    const Handle<PropertySet> marked = MakeSet("transient_class.prop");
    marked.GetObject()->SetKeyValue(kSceneKeyTransient, true);
    Scene::AgentInfo* const inherited = written.AddAgent(String("ghost"), marked);
    inherited->mAgentSceneProps.RemoveKey(kSceneKeyTransient);

    Scene read;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(written), read));
    EXPECT_EQ(RecordNames(read), (std::vector<std::string>{"guard", "door"}));
    EXPECT_EQ(read.FindAgentInfo(Symbol("shadow 1")), nullptr);
    EXPECT_EQ(read.FindAgentInfo(Symbol("ghost")), nullptr);
}

// The members in file order with the three the default pass leaves out; an empty scene ends with the
// agent list's size block holding the count 0.
TEST_F(SceneFileTest, Layout) {
    struct Member {
        const char* name;
        bool written;
    };
    const Member expected[] = {
        {"mTimeScale", false},
        {"mbActive", false},
        {"mbHidden", true},
        {"mName", true},
        {"mAgentList", false},
        {"mReferencedScenes", true},
        {"mbAfterEffectEnabled", true},
        {"mGlowClearColor", true},
        {"mb2DShadowEnabled", true},
        {"m2DShadowSize", true},
        {"m2DShadowCIntensity", true},
        {"m2DShadowBIntensity", true},
        {"m2DShadowZMin", true},
        {"m2DShadowZMax", true},
        {"mFXColorActive", true},
        {"mFXColor", true},
        {"mFXColorOpacity", true},
        {"mFXLevelsActive", true},
        {"mFXLevelsBlack", true},
        {"mFXLevelsWhite", true},
        {"mFXLevelsIntensity", true},
    };
    MetaMemberDescription* member = GetMetaClassDescription<Scene>()->mpFirstMember;
    for (const Member& m : expected) {
        ASSERT_NE(member, nullptr) << m.name;
        EXPECT_STREQ(member->mpName, m.name);
        EXPECT_EQ((member->mFlags & eMemberFlag_NotSerialized) == 0, m.written) << m.name;
        member = member->mpNextMember;
    }
    EXPECT_EQ(member, nullptr);
    EXPECT_TRUE(GetMetaClassDescription<Scene::AgentList>()->mFlags & eMetaFlag_NotSerialized);

    Scene empty;
    const std::vector<uint8_t> bytes = WriteDescribedChecked(empty);
    ASSERT_GE(bytes.size(), 8u);
    const std::vector<uint8_t> tail(bytes.end() - 8, bytes.end());
    EXPECT_EQ(tail, (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));
}

// A stream stored without member blocks (as archives may hold their files) still holds the agent
// list's own size block: only the blocks around members are left out. The scene "demo" without agents,
// its two blocked members ("mName", "mReferencedScenes") taken out of their blocks, reads whole.
TEST_F(SceneFileTest, StreamsWithoutMemberBlocksKeepTheAgentListBlock) {
    Scene written;
    written.SetName(String("demo"));
    std::vector<uint8_t> bytes = WriteDescribedChecked(written);
    const std::vector<uint8_t> text = {'d', 'e', 'm', 'o'};
    const auto name = std::search(bytes.begin(), bytes.end(), text.begin(), text.end());
    ASSERT_NE(name, bytes.end());
    const size_t at = size_t(name - bytes.begin());
    // After the text: the size of the references' block (8), then their count (0).
    ASSERT_EQ(
        std::vector<uint8_t>(bytes.begin() + std::ptrdiff_t(at + 4), bytes.begin() + std::ptrdiff_t(at + 12)),
        (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));
    bytes.erase(bytes.begin() + std::ptrdiff_t(at + 4), bytes.begin() + std::ptrdiff_t(at + 8));
    // Before it: the size of the name's block, then the length.
    bytes.erase(bytes.begin() + std::ptrdiff_t(at - 8), bytes.begin() + std::ptrdiff_t(at - 4));

    MetaStreamMemoryFile file("demo.scene", bytes);
    file.SetMemberBlocks(false);
    MetaStream s;
    ASSERT_TRUE(s.OpenFromFile(&file, MetaStream::eMetaStream_Read));
    Scene read;
    EXPECT_TRUE(PerformMetaSerialize(s, &read, GetMetaClassDescription<Scene>()));
    EXPECT_EQ(read.GetName(), String("demo"));
    EXPECT_EQ(read.GetAgentList().GetCount(), 0);
    EXPECT_EQ(s.GetRemaining(), 0u);
}

// The name operations and the length; the handle visit reaches every record's scene property set.
TEST_F(SceneFileTest, Operations) {
    MetaClassDescription* const type = GetMetaClassDescription<Scene>();
    Scene scene;
    String name;
    RunMetaOperation(&scene, type, nullptr, eMetaOp_GetObjectName, &name);
    EXPECT_EQ(name, String("Scene: "));
    scene.SetName(String("demo"));
    RunMetaOperation(&scene, type, nullptr, eMetaOp_GetObjectName, &name);
    EXPECT_EQ(name, String("Scene: demo"));
    EXPECT_EQ(RunMetaOperation(&scene, type, nullptr, eMetaOp_VisitHandles, nullptr), eMetaOp_Succeed);

    scene.AddAgent(String("hero"), Handle<PropertySet>());
    MetaCheckState check;
    EXPECT_EQ(RunMetaOperation(&scene.GetAgentList(), GetMetaClassDescription<Scene::AgentList>(), nullptr,
                               eMetaOp_CheckState, &check),
              eMetaOp_Succeed);
}

// The rest of the scene type's operations: the type query answers 1, the object info becomes the scene's
// own cache entry; asked without a place for the answer (or without a name), the name, length and info
// operations answer and leave the scene alone. A copy made without a source is an empty scene too.
TEST_F(SceneFileTest, OperationsWithAndWithoutData) {
    MetaClassDescription* const type = GetMetaClassDescription<Scene>();
    Scene scene;
    scene.SetName(String("demo"));
    EXPECT_EQ(RunMetaOperation(&scene, type, nullptr, 2, nullptr), eMetaOp_Succeed);
    HandleObjectInfo* const entry = MakeSet("entry.prop").GetHandleObjectInfo();
    EXPECT_EQ(RunMetaOperation(&scene, type, nullptr, eMetaOp_SetObjectInfo, entry), eMetaOp_Succeed);
    EXPECT_EQ(scene.GetCacheEntry(), entry);
    scene.SetCacheEntry(nullptr);

    for (const int32_t op : {eMetaOp_GetLength, eMetaOp_GetObjectName, eMetaOp_SetObjectName})
        EXPECT_EQ(RunMetaOperation(&scene, type, nullptr, op, nullptr), eMetaOp_Succeed) << op;
    EXPECT_EQ(scene.GetName(), String("demo"));

    alignas(Scene) unsigned char storage[sizeof(Scene)];
    std::fill(std::begin(storage), std::end(storage), 0xA5);
    type->CopyConstruct(storage, nullptr);
    Scene* const copy = reinterpret_cast<Scene*>(storage);
    EXPECT_TRUE(copy->GetName().empty());
    EXPECT_EQ(copy->GetAgentList().GetCount(), 0);
    type->Destroy(copy);
}

// A ".scene" file of a scene with two agents, and the first byte of its members.
struct SceneBytes {
    std::vector<uint8_t> mBytes;
    size_t mBodyStart = 0;
};

SceneBytes TwoAgentScene() {
    Scene scene;
    scene.SetName(String("demo"));
    scene.AddAgent(String("hero"), Handle<PropertySet>());
    scene.AddAgent(String("cam"), Handle<PropertySet>());
    SceneBytes made;
    made.mBytes = WriteDescribedChecked(scene);
    made.mBodyStart = made.mBytes.size() - PlainBody(made.mBytes).size();
    return made;
}

// Damaged files fail whole: the read keeps no record, reports once and leaves the stream failed; a
// negative count is an empty list.
TEST_F(SceneFileTest, DamagedFiles) {
    const SceneBytes good = TwoAgentScene();
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool readable;
    };
    std::vector<Case> cases;
    for (size_t cut = good.mBodyStart; cut < good.mBytes.size(); ++cut)
        cases.push_back(
            {"truncated", std::vector<uint8_t>(good.mBytes.begin(), good.mBytes.begin() + cut), false});
    // An empty scene's file ends with the count, the last four bytes of the list's size block.
    Scene empty;
    empty.SetName(String("demo"));
    const std::vector<uint8_t> emptyBytes = WriteDescribedChecked(empty);
    auto withCount = [&](uint32_t count) {
        std::vector<uint8_t> bytes = emptyBytes;
        for (int i = 0; i < 4; ++i)
            bytes[bytes.size() - 4 + i] = uint8_t(count >> (8 * i));
        return bytes;
    };
    cases.push_back({"absurd count", withCount(0x7FFFFFFFu), false});
    cases.push_back({"count above the bytes", withCount(3), false});
    cases.push_back({"negative count", withCount(0xFFFFFFFFu), true});
    {
        Scene twins;
        twins.AddAgent(String("hero"), Handle<PropertySet>());
        twins.AddAgent(String("cam"), Handle<PropertySet>());
        twins.FindAgentInfo(Symbol("cam"))->mAgentName = String("hero");
        cases.push_back({"duplicate agent name", WriteDescribedChecked(twins), false});
    }
    for (const Case& c : cases) {
        TakeLines();
        Scene read;
        read.AddAgent(String("held"), Handle<PropertySet>());
        EXPECT_EQ(ReadDescribed(c.bytes, read), c.readable) << c.what << " " << c.bytes.size();
        EXPECT_EQ(RecordNames(read), std::vector<std::string>{"held"}) << c.what << " " << c.bytes.size();
        size_t errors = 0;
        for (const ConsoleLineRecord& line : TakeLines())
            errors += line.mLevel == eConsoleError ? 1 : 0;
        EXPECT_EQ(errors, c.readable ? 0u : 1u) << c.what << " " << c.bytes.size();
    }
}

// A record whose scene property set is never written (its flags, as read from a file, may say so) would
// leave its block empty, and the scene could not be read again: writing such a scene fails with one
// report instead of answering that it was written.
TEST_F(SceneFileTest, RecordWhoseSetIsNeverWrittenFailsTheWrite) {
    Scene scene;
    scene.SetName(String("demo"));
    scene.AddAgent(String("guard"), Handle<PropertySet>());
    scene.AddAgent(String("hero"), Handle<PropertySet>())
        ->mAgentSceneProps.SetPropertyFlags(PropertySet::ePropFlag_NeverSerialized);
    TakeLines();
    bool written = true;
    const std::vector<uint8_t> bytes = WriteDescribed(scene, written);
    EXPECT_FALSE(written);
    // The scene says which record stopped it (the stream adds that it was not written).
    std::vector<std::string> reports;
    for (const ConsoleLineRecord& line : TakeLines())
        if (line.mLevel == eConsoleError && line.mChannel == "Scene")
            reports.push_back(line.mText);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0].find("the agent hero"), std::string::npos) << reports[0];
    // Nothing of the scene changed.
    EXPECT_EQ(RecordNames(scene), (std::vector<std::string>{"guard", "hero"}));
}

// The file's referenced scenes hold one lock each on their scenes while the scene has them.
TEST_F(SceneFileTest, ReferencedScenesAreLocked) {
    Scene* const street = MakeScene("street.scene");
    HandleObjectInfo* const entry = street->GetCacheEntry();
    const int32_t locks = entry->mLockCount;
    std::vector<uint8_t> bytes;
    {
        Scene written;
        HandleLock<Scene> reference;
        reference.SetObjectInfo(entry);
        written.GetReferencedScenes().PushBack(reference);
        EXPECT_EQ(entry->mLockCount, locks + 2);
        bytes = WriteDescribedChecked(written);
    }
    EXPECT_EQ(entry->mLockCount, locks);
    {
        Scene read;
        ASSERT_TRUE(ReadDescribed(bytes, read));
        ASSERT_EQ(read.GetReferencedScenes().GetSize(), 1);
        EXPECT_EQ(read.GetReferencedScenes()[0].GetHandleObjectInfo(), entry);
        EXPECT_EQ(entry->mLockCount, locks + 1);
        // Growing the array moves its elements without leaving or losing locks.
        for (int i = 0; i < 8; ++i)
            read.GetReferencedScenes().PushBack(read.GetReferencedScenes()[0]);
        EXPECT_EQ(entry->mLockCount, locks + 9);
        read.GetReferencedScenes().RemoveElement(0);
        EXPECT_EQ(entry->mLockCount, locks + 8);
    }
    EXPECT_EQ(entry->mLockCount, locks);
}

// A scene file in the game's folder opens through the object cache, its agents made from its records
// (not the one made at run time); a damaged file opens nothing and is reported once.
TEST_F(SceneFileTest, ScenesOpenFromTheirFiles) {
    Scene written;
    written.SetName(String("street.scene"));
    written.AddAgent(String("street.scene"), Handle<PropertySet>());
    written.FindOrAddAgentInfo(String("hero"), Handle<PropertySet>(), Vector3(0.0f, 0.0f, 2.0f), Quaternion(),
                               false);
    written.FindOrAddAgentInfo(String("shadow"), Handle<PropertySet>(), Vector3(), Quaternion(), true);
    const std::vector<uint8_t> bytes = WriteDescribedChecked(written);
    WriteFile(GameFolder::ePack, "street.scene", std::string(bytes.begin(), bytes.end()));
    WriteFile(GameFolder::ePack, "broken.scene", std::string(bytes.begin(), bytes.end() - 3));
    StartScripts();

    Scene::RequestSwitch(String("street.scene"), String());
    Scene::UpdateAll();
    Scene* const street = Scene::FindScene(Symbol("street.scene"));
    ASSERT_NE(street, nullptr);
    EXPECT_TRUE(street->IsOpen());
    EXPECT_NE(street->GetSceneAgent(), nullptr);
    Agent* const hero = Agent::FindAgent(Symbol("hero"));
    ASSERT_NE(hero, nullptr);
    EXPECT_EQ(hero->GetScene(), street);
    EXPECT_EQ(hero->GetNode()->GetLocalTransform().mTrans, Vector3(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(Agent::FindAgent(Symbol("shadow")), nullptr);

    TakeLines();
    Scene::RequestSwitch(String("broken.scene"), String());
    Scene::UpdateAll();
    EXPECT_TRUE(OpenSceneNames().empty());
    size_t errors = 0;
    for (const ConsoleLineRecord& line : TakeLines())
        errors += line.mLevel == eConsoleError ? 1 : 0;
    EXPECT_EQ(errors, 1u);
}

// The scene's walk boxes ("Walk Boxes") stay locked while the scene holds them; a new resource moves
// the lock, an empty handle lets it go.
TEST_F(SceneFileTest, WalkBoxesAreLockedWhileHeld) {
    HandleObjectInfo* const first = MakeSet("street.wbox").GetHandleObjectInfo();
    HandleObjectInfo* const second = MakeSet("alley.wbox").GetHandleObjectInfo();
    const int32_t firstLocks = first->mLockCount;
    const int32_t secondLocks = second->mLockCount;
    Scene scene;
    scene.SetWalkBoxes(Handle<WalkBoxes>(first));
    EXPECT_EQ(scene.GetWalkBoxes().GetHandleObjectInfo(), first);
    EXPECT_EQ(first->mLockCount, firstLocks + 1);
    scene.SetWalkBoxes(Handle<WalkBoxes>(second));
    EXPECT_EQ(first->mLockCount, firstLocks);
    EXPECT_EQ(second->mLockCount, secondLocks + 1);
    scene.SetWalkBoxes(Handle<WalkBoxes>());
    EXPECT_TRUE(scene.GetWalkBoxes().IsEmpty());
    EXPECT_EQ(second->mLockCount, secondLocks);
}

} // namespace
} // namespace cvtest
