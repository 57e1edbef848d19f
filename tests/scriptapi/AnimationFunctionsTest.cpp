// The animation script functions: playing on an agent at a truncated priority, looping or not, waiting for
// the end; name, length and clearing; writing new empty animations without overwriting; arguments that
// give no agent or no animation.
#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "anim/values/KeyframedValue.h"
#include "anim/values/SingleValue.h"
#include "chore/InstallChoreSeams.h"
#include "chore/Mover.h"
#include "foundation/Transform.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "scene/Node.h"
#include "script/ScriptManager.h"
#include "scriptapi/ScriptApiSupport.h"
#include "tests/anim/AnimationBytes.h"
#include "tests/scriptapi/PlaybackScriptFixture.h"

#include <gmock/gmock.h>

#include <filesystem>

namespace cvtest {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class AnimationFunctions : public PlaybackScriptTest {
protected:
    AnimationFunctions() { mpWalk = AddAnimation("walk.anm", 1.5f); }
    Animation* AddAnimation(const char* file, float length) {
        MetaClassDescription* const type = GetMetaClassDescription<Animation>();
        auto* const animation = static_cast<Animation*>(type->New());
        animation->mName = Symbol(String(std::string(file).substr(0, std::string(file).find('.')).c_str()));
        animation->mLength = length;
        mCache.AddObject(String(file), animation, type);
        return animation;
    }

    Animation* mpWalk = nullptr;
};

struct PlayCase {
    const char* call;
    int32_t priority;
    bool looping;
};

// The animation plays under a new controller of its name and length, started, at the priority truncated
// toward zero; looping as asked. Any extension names the ".anm" resource.
TEST_F(AnimationFunctions, PlaysAtItsPriorityLoopingOrNot) {
    const PlayCase cases[] = {
        {"PlayAnimation(hero, 'walk')", 0, false},
        {"PlayAnimation(hero, 'walk', 2.7, true)", 2, true},
        {"PlayAnimation('hero', 'walk.ogg', -3.9, false)", -3, false},
        {"PlayAnimation(hero, 'walk', 0/0, nil)", 0, false},
        {"PlayAnimationLooping(hero, 'WALK.anm')", 0, true},
    };
    Run("hero = AgentFind('hero')");
    for (const PlayCase& test : cases) {
        Run(std::string("c = ") + test.call);
        PlaybackController* const c = ControllerOf("c");
        ASSERT_NE(c, nullptr) << test.call;
        EXPECT_EQ(c->GetPriority(), test.priority) << test.call;
        EXPECT_EQ(c->HasFlags(PlaybackController::eCtrl_Looping), test.looping) << test.call;
        EXPECT_EQ(c->GetName(), Symbol("walk")) << test.call;
        EXPECT_EQ(c->GetLength(), 1.5f) << test.call;
        EXPECT_EQ(Run("return ControllerIsPlaying(c)"), "true") << test.call;
    }
    // Every play went through the agent's one animation manager, which lets go of the finished ones.
    AnimationManager* const manager = AnimationManager::Get(*mpHero, false);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->mpAgent, mpHero);
    EXPECT_EQ(manager->mpControllers.size(), 5u);
    Run("ControllerKill(c)");
    EXPECT_EQ(manager->mpControllers.size(), 4u);
    EXPECT_EQ(ScriptErrors(), 0u);
}

// The animation stays loaded while its controller lives.
TEST_F(AnimationFunctions, ControllerLocksTheAnimation) {
    HandleObjectInfo* const record = mCache.FindObject(String("walk.anm"));
    const int32_t locks = record->mLockCount;
    Run("c = PlayAnimation('hero', 'walk')");
    EXPECT_EQ(record->mLockCount, locks + 1);
}

// No agent, or no animation to be had, gives nil; a value that is no agent or resource is reported.
TEST_F(AnimationFunctions, NothingPlaysWithoutAgentOrAnimation) {
    struct Case {
        const char* code;
        size_t reports;
    };
    const Case cases[] = {
        {"return PlayAnimation('nobody', 'walk')", 0},   {"return PlayAnimation(nil, 'walk')", 0},
        {"return PlayAnimation({}, 'walk')", 1},         {"return PlayAnimation('hero', {})", 1},
        {"return PlayAnimation('hero', nil, 5)", 0},     {"return PlayAnimationLooping('hero', 7)", 0},
        {"return PlayAnimationLooping('hero', nil)", 0}, {"return PlayAnimationAndWait('hero')", 0},
    };
    for (const Case& test : cases) {
        TakeLines();
        EXPECT_EQ(Run(test.code), "nil") << test.code;
        EXPECT_EQ(ScriptErrors(), test.reports) << test.code;
    }
    EXPECT_EQ(PlaybackController::GetCount(), 0);
}

// The waiting play returns once the animation has played to its end.
TEST_F(AnimationFunctions, PlayAndWaitReturnsAtTheEnd) {
    Log().clear();
    ASSERT_TRUE(RunInThread("PlayAnimationAndWait('hero', 'walk', 4.2) Log('done')"));
    PlaybackController* const c = PlaybackController::GetFirst();
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->GetPriority(), 4);
    RunFrames(10);
    EXPECT_THAT(Log(), IsEmpty());
    RunFrames(10);
    EXPECT_THAT(Log(), ElementsAre("done"));
}

// Name and length of a loaded animation; 0 and nil for one that cannot be had; clearing empties it.
TEST_F(AnimationFunctions, NameLengthAndClear) {
    EXPECT_EQ(Run("return AnimationGetLength('walk')"), "1.5");
    EXPECT_EQ(Run("return AnimationGetLength('nothing')"), "0");
    EXPECT_EQ(Run("return AnimationGetName('walk') ~= nil"), "true");
    EXPECT_EQ(Run("return AnimationGetName('nothing')"), "nil");
    EXPECT_EQ(Run("return AnimationClear('nothing')"), "false");
    EXPECT_EQ(Run("return AnimationClear('walk')"), "true");
    EXPECT_EQ(mpWalk->mLength, 0.0f);
    TakeLines();
}

// A bare name is written below the pack folder's Animations folder; a second create of the same name
// is refused and leaves the file as it is; a name in a missing folder makes the folder; a name leaving
// the mounted folders is refused.
TEST_F(AnimationFunctions, CreateWritesNewEmptyAnimationsOnly) {
    const std::filesystem::path pack = std::filesystem::path(mTemp.Path()) / "pack";
    EXPECT_EQ(Run("return AnimationCreate('wave')"), "true");
    const std::filesystem::path bare = pack / "Animations" / "wave.anm";
    ASSERT_TRUE(std::filesystem::exists(bare));
    const auto size = std::filesystem::file_size(bare);
    EXPECT_GT(size, 0u);
    std::filesystem::resize_file(bare, size + 3);
    EXPECT_EQ(Run("return AnimationCreate('wave.anm')"), "false");
    EXPECT_EQ(std::filesystem::file_size(bare), size + 3);

    const std::string folder = (pack / "new" / "deeper").string() + "/";
    EXPECT_EQ(Run("return AnimationCreate('" + folder + "jump.chore')"), "true");
    EXPECT_TRUE(std::filesystem::exists(pack / "new" / "deeper" / "jump.anm"));
    EXPECT_EQ(ScriptErrors(), 0u);

    // A folder named relative to the game's folders is made in the one that takes it (the pack folder).
    EXPECT_EQ(Run("return AnimationCreate('Fresh/Sub/hop')"), "true");
    EXPECT_TRUE(std::filesystem::exists(pack / "Fresh" / "Sub" / "hop.anm"));
    EXPECT_EQ(Run("return AnimationCreate('" + (pack / "..").string() + "/escape')"), "false");
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(mTemp.Path()) / "escape.anm"));
    EXPECT_EQ(Run("return AnimationCreate('')"), "false");
    EXPECT_EQ(Run("return AnimationCreate('.anm')"), "false");
    EXPECT_FALSE(std::filesystem::exists(pack / "Animations" / ".anm"));
    EXPECT_EQ(Run("return AnimationCreate({})"), "false");
    TakeLines();
}

// A playing animation is not emptied under its controller (its values are bound to the agent); once the
// controller has finished, its agent lets go of it and the animation can be emptied.
TEST_F(AnimationFunctions, ClearWaitsForTheAnimationToStopPlaying) {
    auto* const alpha = new KeyframedValue<float>;
    alpha->mName = Symbol("Alpha");
    alpha->AddSample(0.0f, 0.0f, eTangentKnot);
    alpha->AddSample(1.5f, 1.0f, eTangentKnot);
    mpWalk->AddValue(alpha);
    MakeSet("hero.prop").GetObject()->SetKeyValue(Symbol("Alpha"), 0.5f);
    Run("c = PlayAnimation('hero', 'walk')");
    TakeLines();
    EXPECT_EQ(Run("return AnimationClear('walk')"), "false");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(mpWalk->GetValueCount(), 1);
    RunFrames(2);
    Run("ControllerKill(c) c = nil collectgarbage()");
    PlaybackController::FlushPending();
    EXPECT_EQ(PlaybackController::GetCount(), 0);
    EXPECT_EQ(Run("return AnimationClear('walk')"), "true");
    EXPECT_EQ(mpWalk->GetValueCount(), 0);
}

// The file "nodf.anm": an animation of the agent's own node, held at the height given.
static std::string NodeAnimationFile(float height) {
    Animation animation;
    animation.mName = Symbol("nodf");
    animation.mLength = 1.0f;
    auto* const node = new SingleValue<Transform>;
    node->mName = Symbol("absoluteNode");
    node->SetFlagsTopByte(eValueKind_AbsoluteNode);
    node->mValue = Transform(Quaternion(0.0f, 0.0f, 0.0f, 1.0f), Vector3(0.0f, height, 0.0f));
    animation.AddValue(node);
    const std::vector<uint8_t> bytes = animtest::WriteAnimation(animation, "nodf.anm");
    return std::string(bytes.begin(), bytes.end());
}

// An animation read again from its file while it plays on an agent (a script's Revert): the controller
// plays on with the values it bound, the agent's mover reading them each frame, and the first reading
// goes when the controller ends. A play started after the revert plays the new reading.
class AnimationFunctionsOnTheMover : public AnimationFunctions {
protected:
    AnimationFunctionsOnTheMover() : mSavedRoutes(gAnimatedValueRoutes) {
        InstallChoreSeams(); // node values go to the agent's mover
    }
    ~AnimationFunctionsOnTheMover() override {
        PlaybackController::KillAll();
        gAnimatedValueRoutes = mSavedRoutes;
    }
    AnimatedValueRoutes mSavedRoutes;
};

TEST_F(AnimationFunctionsOnTheMover, RevertedWhilePlayingPlaysOnWithWhatItStarted) {
    WriteFile(GameFolder::ePack, "nodf.anm", NodeAnimationFile(2.0f));
    Run("c = PlayAnimationLooping('hero', 'nodf')");
    ASSERT_NE(ControllerOf("c"), nullptr);
    HandleObjectInfo* const record = mCache.FindObject(String("nodf.anm"));
    ASSERT_TRUE(record->HasFlags(HandleObjectInfo::eObjInfo_Loaded));
    const auto frames = [](int count) {
        for (int i = 0; i < count; ++i) {
            RunFrames(1);
            Mover::UpdateAll(0.1f);
        }
    };
    frames(2);
    EXPECT_FLOAT_EQ(mpHero->GetNode()->GetLocalTransform().mTrans.y, 2.0f);

    // Reverted through its resource object: a bare ".anm" name may find the stand-in animation type the
    // script tests register, depending on the tests that ran before.
    lua_State* const L = ScriptManager::GetState();
    ScriptPushHandleObject(L, HandleBase(record));
    lua_setglobal(L, "nodf");
    WriteFile(GameFolder::ePack, "nodf.anm", NodeAnimationFile(5.0f));
    EXPECT_EQ(Run("return Revert(nodf)"), "true");
    frames(3);
    EXPECT_FLOAT_EQ(mpHero->GetNode()->GetLocalTransform().mTrans.y, 2.0f);

    Run("ControllerKill(c) c = nil nodf = nil collectgarbage()");
    PlaybackController::FlushPending();
    EXPECT_EQ(record->mLockCount, 0);
    Run("d = PlayAnimationLooping('hero', 'nodf')");
    frames(2);
    EXPECT_FLOAT_EQ(mpHero->GetNode()->GetLocalTransform().mTrans.y, 5.0f);
    Run("ControllerKill(d) d = nil collectgarbage()");
    PlaybackController::FlushPending();
    EXPECT_EQ(ScriptErrors(), 0u);
}

// A written animation loads back empty, under the file's name.
TEST_F(AnimationFunctions, CreatedAnimationLoadsEmpty) {
    EXPECT_EQ(Run("return AnimationCreate('Animations/../wave')"), "false");
    TakeLines();
    EXPECT_EQ(Run("return AnimationCreate('fresh')"), "true");
    EXPECT_EQ(Run("return AnimationGetLength('fresh')"), "0");
    EXPECT_EQ(Run("return AnimationGetName('fresh') ~= nil"), "true");
}

} // namespace
} // namespace cvtest
