// The navigation camera module: which agents get one, its keys and their setters (animation time, orbit
// limits, the chore row it plays), rebinding, the field-of-view value and the mode enumeration.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "anim/PlaybackController.h"
#include "anim/mixers/ComputedValue.h"
#include "anim/values/SingleContributionValue.h"
#include "anim/values/SingleValue.h"
#include "chore/Chore.h"
#include "object/HandleObjectInfo.h"
#include "chore/ChoreAgent.h"
#include "chore/ChoreAgentInst.h"
#include "chore/ChoreInst.h"
#include "chore/ChoreResource.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "tests/nav/NavCamTestSupport.h"

namespace cvtest {
namespace {

class NavCamModule : public NavCamFixture {};

TEST_F(NavCamModule, OnlyAgentsWithBothCameraModulesGetOne) {
    Agent* const plain = mpScene->CreateAgent(String("plain"), MakeSet("plain.prop", {"module_nav_cam.prop"}),
                                              Vector3(), Quaternion(), false);
    EXPECT_EQ(NavCam::FindForAgent(plain), nullptr);
    ASSERT_NE(NavCam::FindForAgent(mpCam), nullptr);
    EXPECT_EQ(Nav().GetAgent(), mpCam);
    // The defaults of the module file reached the setters.
    EXPECT_FLOAT_EQ(Nav().mHorizontalTriggerPercentage, 0.4f);
    EXPECT_FLOAT_EQ(Nav().mTargetOffset.z, 0.5f);
    EXPECT_EQ(Nav().mMode.mVal, 2);
    EXPECT_EQ(Nav().GetController()->GetName(), Symbol("cam - Internal NavCam controller"));
    EXPECT_EQ(Nav().GetController()->GetPriority(), -1000);
}

TEST_F(NavCamModule, AnimationTimeIsHeldWithinTheControllersLength) {
    Nav().GetController()->SetLength(2.0f);
    struct Case {
        float mRequest;
        float mStored;
    };
    const Case cases[] = {{-3.0f, 0.0f},
                          {5.0f, 2.0f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {1.25f, 1.25f},
                          {2.0f, 2.0f}};
    for (const Case& c : cases) {
        Nav().SetAnimationTime(c.mRequest);
        EXPECT_FLOAT_EQ(Nav().mAnimationTime, c.mStored) << c.mRequest;
        EXPECT_FLOAT_EQ(Nav().GetController()->GetTime(), c.mStored) << c.mRequest;
    }
}

TEST_F(NavCamModule, AnOrbitOffsetBeforeBothLimitsWaits) {
    NavCam free;
    free.SetOrbitOffset(Polar(5.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(free.mOrbitPos.mR, 1.0f);
    EXPECT_EQ(free.GetOrbitFlags(), 0u);
    free.SetOrbitMin(Polar(0.5f, -1.0f, -1.0f));
    free.SetOrbitOffset(Polar(5.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(free.mOrbitPos.mR, 1.0f);
    free.SetOrbitMax(Polar(3.0f, 1.0f, 1.0f));
    free.SetOrbitOffset(Polar(5.0f, 0.25f, -4.0f));
    EXPECT_FLOAT_EQ(free.mOrbitPos.mR, 3.0f);
    EXPECT_FLOAT_EQ(free.mOrbitPos.mTheta, 0.25f);
    EXPECT_FLOAT_EQ(free.mOrbitPos.mPhi, -1.0f);
    EXPECT_EQ(free.GetOrbitFlags(), 7u);
}

TEST_F(NavCamModule, CrossedOrbitLimitsGiveTheMaximum) {
    NavCam free;
    free.SetOrbitMin(Polar(4.0f, 0.0f, 0.0f));
    free.SetOrbitMax(Polar(2.0f, 0.0f, 0.0f));
    for (const float r : {0.5f, 3.0f, 10.0f}) {
        free.SetOrbitOffset(Polar(r, 0.0f, 0.0f));
        EXPECT_FLOAT_EQ(free.mOrbitPos.mR, 2.0f) << r;
    }
}

TEST_F(NavCamModule, APendingOrbitOffsetIsTakenByTheNextUpdate) {
    // The bound keys deliver the offset before the limits: it waits, and the update applies it clamped.
    EXPECT_EQ(Nav().GetOrbitFlags(), 3u);
    SetCamKey(NavCam::kKeyOrbitOffset, Polar(2.5f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(Nav().mOrbitPos.mR, 2.5f);
    Nav().BindPropertyCallbacks(mpCam);
    EXPECT_FLOAT_EQ(Nav().mOrbitPos.mR, 2.5f);
    NavCam::UpdateAll();
    EXPECT_EQ(Nav().GetOrbitFlags(), 7u);
    EXPECT_FLOAT_EQ(Nav().mOrbitPos.mR, 2.5f);
}

// A chore with rows of the given names, each playing the animation "track.anm".
Chore* MakeRowChore(ObjCacheManager& cache, const char* name, std::initializer_list<const char*> rows) {
    MetaClassDescription* const type = GetMetaClassDescription<Chore>();
    auto* const chore = static_cast<Chore*>(type->New());
    chore->mName = name;
    const int32_t resource = chore->AddResource(String("track.anm"));
    for (const char* row : rows)
        chore->GetAgent(chore->AddAgent(String(row)))->AddResource(resource);
    cache.AddObject(String(name), chore, type);
    return chore;
}

TEST_F(NavCamModule, AChorePlaysTheRowOfTheCameraThenDefaultThenTheFirst) {
    auto* const track = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
    track->mLength = 3.0f;
    mCache.AddObject(String("track.anm"), track, GetMetaClassDescription<Animation>());
    MakeRowChore(mCache, "a.chore", {"first", "default"});
    MakeRowChore(mCache, "b.chore", {"first", "second"});
    MakeRowChore(mCache, "c.chore", {"default", "CAM"});
    MakeRowChore(mCache, "d.chore", {});
    struct Case {
        const char* mChore;
        const char* mRow;
        bool mInUse;
    };
    const Case cases[] = {{"a.chore", "default", true},
                          {"b.chore", "first", true},
                          {"c.chore", "CAM", true},
                          {"d.chore", "", false}};
    for (const Case& c : cases) {
        AnimOrChore value;
        value.SetChore(Handle<Chore>(String(c.mChore)));
        Nav().SetAnimation(value);
        EXPECT_STREQ(Nav().GetChoreAgentName().c_str(), c.mRow) << c.mChore;
        EXPECT_EQ(Nav().GetAnimationInUse() == track, c.mInUse) << c.mChore;
        EXPECT_TRUE(Nav().IsMoving());
    }
    // An animation plays by itself and sets the controller's length.
    AnimOrChore direct;
    direct.SetAnimation(Handle<Animation>(String("track.anm")));
    Nav().SetAnimation(direct);
    EXPECT_EQ(Nav().GetAnimationInUse(), track);
    EXPECT_FLOAT_EQ(Nav().GetController()->GetLength(), 3.0f);
    Nav().SetAnimation(AnimOrChore());
    EXPECT_EQ(Nav().GetAnimationInUse(), nullptr);
}

// A chore's track is held by the row that plays it: once the animation changes and the row has ended,
// the track and the chore have the locks they had before, none fewer and none more.
TEST_F(NavCamModule, AChoresTrackKeepsItsLocksAcrossAChange) {
    auto* const track = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
    track->mLength = 3.0f;
    HandleObjectInfo* const trackRecord =
        mCache.AddObject(String("track.anm"), track, GetMetaClassDescription<Animation>());
    MakeRowChore(mCache, "a.chore", {"default"});
    HandleObjectInfo* const choreRecord = Handle<Chore>(String("a.chore")).GetHandleObjectInfo();
    ASSERT_TRUE(trackRecord && choreRecord);
    const int32_t trackLocks = trackRecord->mLockCount;
    const int32_t choreLocks = choreRecord->mLockCount;
    AnimOrChore value;
    value.SetChore(Handle<Chore>(String("a.chore")));
    Nav().SetAnimation(value);
    ASSERT_EQ(Nav().GetAnimationInUse(), track);
    // The value's lock and the one the chore's instance holds on the internal controller while it plays.
    EXPECT_EQ(choreRecord->mLockCount, choreLocks + 2);
    EXPECT_EQ(trackRecord->mLockCount, trackLocks + 1);
    Nav().SetAnimation(AnimOrChore());
    PlaybackController::UpdateAll(0.1f, 0.1f);
    EXPECT_EQ(choreRecord->mLockCount, choreLocks);
    EXPECT_EQ(trackRecord->mLockCount, trackLocks);
}

// The chosen row plays whole on the camera agent, under the internal controller: its resources other
// than the camera's track as well. Changing the animation, or rebinding, ends that play.
TEST_F(NavCamModule, AChoresRowPlaysAllItsResourcesOnTheCamera) {
    for (const char* name : {"track.anm", "lift.anm"}) {
        auto* const animation = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
        animation->mLength = 3.0f;
        mCache.AddObject(String(name), animation, GetMetaClassDescription<Animation>());
    }
    Chore* const chore = MakeRowChore(mCache, "both.chore", {"other", "cam"});
    chore->GetAgent(1)->AddResource(chore->AddResource(String("lift.anm")));
    AnimOrChore value;
    value.SetChore(Handle<Chore>(String("both.chore")));
    Nav().SetAnimation(value);

    ChoreInst* const playing = ChoreInst::Find(Nav().GetController());
    ASSERT_NE(playing, nullptr);
    ASSERT_EQ(playing->GetNumAgentInstances(), 1);
    ChoreAgentInst* const row = playing->GetAgentInstance(0);
    EXPECT_EQ(row->GetAgent(), mpCam);
    EXPECT_EQ(row->GetRow(), chore->GetAgent(1));
    EXPECT_NE(row->GetResourceController(0), nullptr);
    EXPECT_NE(row->GetResourceController(1), nullptr);
    // The internal controller keeps its own name and priority.
    EXPECT_EQ(Nav().GetController()->GetName(), Symbol("cam - Internal NavCam controller"));
    EXPECT_EQ(Nav().GetController()->GetPriority(), -1000);

    AnimOrChore direct;
    direct.SetAnimation(Handle<Animation>(String("lift.anm")));
    Nav().SetAnimation(direct);
    EXPECT_EQ(ChoreInst::Find(Nav().GetController()), nullptr);

    Nav().SetAnimation(value);
    ASSERT_NE(ChoreInst::Find(Nav().GetController()), nullptr);
    const Ptr<PlaybackController> first(Nav().GetController());
    Nav().BindPropertyCallbacks(mpCam);
    EXPECT_EQ(ChoreInst::Find(first.get()), nullptr);
}

// A script function that deletes an agent of the scene at once, as "SceneDeleteAgent" does.
Scene* gDeletingScene = nullptr;
int LuaDeleteAgentNow(lua_State* L) {
    gDeletingScene->DeleteAgent(Symbol(lua_tostring(L, 1)));
    return 0;
}

// A navigation camera whose agent starts with a chore for its animation plays the chore's row as the
// keys bind; the row pushes the agent's camera on the chore's layer, which runs the scene's camera-change
// callbacks. One that deletes the agent there takes the navigation camera with it, and nothing of it is
// left playing or listed.
TEST_F(NavCamModule, AnAgentACameraChangeCallbackDeletesWhileItsAnimationBinds) {
    auto* const track = static_cast<Animation*>(GetMetaClassDescription<Animation>()->New());
    track->mLength = 3.0f;
    mCache.AddObject(String("track.anm"), track, GetMetaClassDescription<Animation>());
    MakeRowChore(mCache, "a.chore", {"default"});
    gDeletingScene = mpScene;
    StartScripts("function OnCamera(name) Log('camera ' .. name) if name == 'doomed' then "
                 "DeleteAgentNow(name) end end");
    lua_register(ScriptManager::GetState(), "DeleteAgentNow", &LuaDeleteAgentNow);
    mpScene->GetCameraChangeCallbacks().PushBack(String("OnCamera"));
    AnimOrChore value;
    value.SetChore(Handle<Chore>(String("a.chore")));
    const int32_t navCams = NavCam::GetList().GetCount();
    for (const char* name : {"doomed", "kept"}) {
        Handle<PropertySet> props =
            MakeSet(std::string(name) + ".prop", {"module_camera.prop", "module_nav_cam.prop"});
        props.GetObject()->SetKeyValue(Symbol(NavCam::kKeyAnimation), value);
        mpScene->CreateAgent(String(name), props, Vector3(), Quaternion(), false);
    }
    // The doomed camera's layer goes with it, and the fixture's camera is active again until the next.
    EXPECT_EQ(TakeLog(), (std::vector<std::string>{"camera doomed", "camera cam", "camera kept"}));
    EXPECT_EQ(Agent::FindAgent(Symbol("doomed")), nullptr);
    // The agent that stays has its navigation camera playing the chore's row.
    Agent* const kept = Agent::FindAgent(Symbol("kept"));
    ASSERT_NE(kept, nullptr);
    ASSERT_NE(NavCam::FindForAgent(kept), nullptr);
    EXPECT_NE(ChoreInst::Find(NavCam::FindForAgent(kept)->GetController()), nullptr);
    EXPECT_EQ(NavCam::GetList().GetCount(), navCams + 1);
    gDeletingScene = nullptr;
}

TEST_F(NavCamModule, RebindingLeavesTheFirstAgentAlone) {
    Handle<PropertySet> otherProps = MakeSet("other.prop", {"module_camera.prop"});
    otherProps.GetObject()->SetKeyValue(Symbol(NavCam::kKeyDampen), 2.0f);
    Agent* const other = mpScene->CreateAgent(String("other"), otherProps, Vector3(), Quaternion(), false);
    PropertySet* const first = mpCam->GetAgentProps().GetObject();
    const Ptr<PlaybackController> firstController(Nav().GetController());
    EXPECT_EQ(first->GetKeyCallbackCount(Symbol(NavCam::kKeyMode)), 1);
    NavCam& nav = Nav();
    nav.BindPropertyCallbacks(other);
    EXPECT_TRUE(firstController->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_NE(nav.GetController(), firstController.get());
    for (const char* key : {NavCam::kKeyMode, NavCam::kKeyTargetAgent, NavCam::kKeyOrbitMax,
                            NavCam::kKeyAlwaysActive, NavCam::kKeyAnimation})
        EXPECT_EQ(first->GetKeyCallbackCount(Symbol(key)), 0) << key;
    EXPECT_FLOAT_EQ(nav.mDampenValue, 2.0f);
    EXPECT_EQ(nav.GetController()->GetName(), Symbol("other - Internal NavCam controller"));
    // A key of the first agent no longer reaches the NavCam.
    first->SetKeyValue(Symbol(NavCam::kKeyDampen), 0.75f);
    PropertySet::ProcessModifiedSets();
    EXPECT_FLOAT_EQ(nav.mDampenValue, 2.0f);
    otherProps.GetObject()->SetKeyValue(Symbol(NavCam::kKeyDampen), 3.0f);
    PropertySet::ProcessModifiedSets();
    EXPECT_FLOAT_EQ(nav.mDampenValue, 3.0f);
}

TEST_F(NavCamModule, RenamingTheTargetToTheSameNameStillResolvesAgain) {
    NavCam::UpdateAll();
    EXPECT_TRUE(Nav().IsTargetResolved());
    Nav().SetTargetAgent(String("hero"));
    EXPECT_FALSE(Nav().IsTargetResolved());
}

TEST(NavCamFieldOfViewValue, ContributesItsOwnShareOfTheCallers) {
    SingleContributionValue<float> value;
    value.mValue = 60.0f;
    value.mContribution = 0.5f;
    const float caller = 0.5f;
    ComputedValue<float> record;
    value.ComputeValue(&record, nullptr, 0.0f, &caller);
    EXPECT_FLOAT_EQ(record.mValue, 60.0f);
    EXPECT_FLOAT_EQ(record.mContribution, 0.25f);
    value.mFlags |= eValueAdditive;
    ComputedValue<float> additive;
    value.ComputeValue(&additive, nullptr, 0.0f, &caller);
    EXPECT_FLOAT_EQ(additive.mAdditiveValue, 15.0f);
    EXPECT_FLOAT_EQ(additive.mContribution, 0.0f);
    value.mContribution = 0.0f;
    value.mFlags &= ~eValueAdditive;
    ComputedValue<float> none;
    value.ComputeValue(&none, nullptr, 0.0f, &caller);
    EXPECT_FLOAT_EQ(none.mContribution, 0.0f);
    EXPECT_STREQ(GetMetaClassDescription<SingleContributionValue<float>>()->GetTypeName().c_str(),
                 "SingleContributionValue<float>");
}

TEST_F(NavCamModule, TheTwoValuesAreTheAnimationsOnlyOnes) {
    ASSERT_EQ(Nav().GetValueCount(), 2);
    EXPECT_EQ(Nav().GetValue(0), static_cast<AnimationValueInterfaceBase*>(Nav().GetTransformValue()));
    EXPECT_EQ(Nav().GetValue(0)->GetKind(), 4);
    EXPECT_EQ(Nav().GetValue(1)->GetKind(), 5);
    EXPECT_TRUE(Nav().GetValue(1)->HasFlags(1u << 20));
    EXPECT_EQ(Nav().GetValue(0)->mName, Symbol("absoluteNode"));
    EXPECT_EQ(Nav().GetValue(1)->mName, Symbol("Field of View"));
}

TEST(NavCamModeEnumeration, NamesConvertCaseSensitively) {
    MetaClassDescription* const type = GetMetaClassDescription<NavCam::EnumMode>();
    NavCam::EnumMode mode;
    String text("eOrbit");
    EXPECT_EQ(RunMetaOperation(&mode, type, nullptr, eMetaOp_FromString, &text), eMetaOp_Succeed);
    EXPECT_EQ(mode.mVal, 3);
    String lower("eorbit");
    EXPECT_NE(RunMetaOperation(&mode, type, nullptr, eMetaOp_FromString, &lower), eMetaOp_Succeed);
    EXPECT_EQ(mode.mVal, 3);
    mode.mVal = 8;
    String out;
    EXPECT_EQ(RunMetaOperation(&mode, type, nullptr, eMetaOp_ToString, &out), eMetaOp_Succeed);
    EXPECT_STREQ(out.c_str(), "eDynamicConversationCamera");
}

} // namespace
} // namespace cvtest
