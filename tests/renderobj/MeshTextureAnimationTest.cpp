// Texture animation of a mesh render object: values aimed at a diffuse texture by its file name join the
// texture instance's mixers and are mixed into its UV fields, texture and visibility once a frame.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "anim/AnimationPlay.h"
#include "anim/PlaybackController.h"
#include "anim/mixers/AnimationMixer.h"
#include "anim/values/SingleValue.h"
#include "app/seams/SubsystemSeams.h"
#include "foundation/Thread.h"
#include "object/MetaHandle.h"
#include "render/C3Texture.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Mesh.h"
#include "tests/renderobj/MeshRenderObjectTestSupport.h"

namespace cvtest {
namespace {

using TextureInstance = RenderObject_Mesh::TextureInstance;

// Kinds of texture animation values.
constexpr int32_t kMoveU = 17;
constexpr int32_t kRotate = 21;
constexpr int32_t kTexture = 22;
constexpr int32_t kVisibility = 23;
constexpr int32_t kScaleOriginV = 31;

class MeshTextureAnimationTest : public MeshRenderObjectTest {
protected:
    MeshTextureAnimationTest() {
        RecordMainThread();
        RegisterAnimMixerOperations();
        mCache.AddObject(String("stone.d3dtx"), new C3Texture(), GetMetaClassDescription<C3Texture>());
        mpHero = MakeRenderableAgent("hero");
        mpMesh = MeshOf(mpHero);
    }
    ~MeshTextureAnimationTest() override {
        // The mesh's mixers read their values as they go: the mesh goes first. Controllers nobody holds
        // go at the next flush.
        mpScene->DeleteAgent(Symbol("hero"));
        mValues.clear();
        mControllers.clear();
        PlaybackController::FlushPending();
    }
    // A value of the kind aimed at the texture, kept until the mesh has gone.
    template <class T> SingleValue<T>* Value(const char* texture, int32_t kind, const T& held) {
        auto* const value = new SingleValue<T>();
        value->mName = Symbol(texture);
        value->SetFlagsTopByte(kind);
        value->mValue = held;
        mValues.emplace_back(value);
        return value;
    }
    // A playing controller of the contribution.
    PlaybackController* Playing(float contribution) { return PlayingController(contribution, mControllers); }
    TextureInstance& Skin() { return mpMesh->mTextureInstances[0][0]; }

    Agent* mpHero = nullptr;
    RenderObject_Mesh* mpMesh = nullptr;
    std::vector<Ptr<PlaybackController>> mControllers;
    std::vector<std::unique_ptr<AnimationValueInterfaceBase>> mValues;
};

// Half a contribution of 1 moves "Move U" half way each frame, starting from where the field is.
TEST_F(MeshTextureAnimationTest, MoveBlendsFromTheCurrentValueEachFrame) {
    ASSERT_NE(mpMesh, nullptr);
    const auto move = Value<float>("skin.d3dtx", kMoveU, 1.0f);
    ASSERT_TRUE(mpMesh->ApplyTextureAnimation(Playing(0.5f), move));
    mpMesh->ClearRenderDirty(0xFFu);
    mpMesh->UpdateTextureAnimations();
    EXPECT_FLOAT_EQ(Skin().mMoveU, 0.5f);
    EXPECT_EQ(mpMesh->GetRenderDirty(), 0x02u);
    mpMesh->UpdateTextureAnimations();
    EXPECT_FLOAT_EQ(Skin().mMoveU, 0.75f);
    EXPECT_FLOAT_EQ(Skin().mMoveV, 0.0f);
    EXPECT_FLOAT_EQ(mpMesh->mTextureInstances[0][1].mMoveU, 0.0f);
}

// Each kind drives its own field.
TEST_F(MeshTextureAnimationTest, KindsDriveTheirFields) {
    ASSERT_NE(mpMesh, nullptr);
    const auto rotate = Value<float>("skin.d3dtx", kRotate, 2.0f);
    const auto origin = Value<float>("cloth.d3dtx", kScaleOriginV, 4.0f);
    PlaybackController* const controller = Playing(1.0f);
    ASSERT_TRUE(mpMesh->ApplyTextureAnimation(controller, rotate));
    ASSERT_TRUE(mpMesh->ApplyTextureAnimation(controller, origin));
    mpMesh->UpdateTextureAnimations();
    EXPECT_FLOAT_EQ(Skin().mRotate, 2.0f);
    EXPECT_FLOAT_EQ(Skin().mScaleOriginV, 0.0f);
    EXPECT_FLOAT_EQ(mpMesh->mTextureInstances[0][1].mScaleOriginV, 4.0f);
    EXPECT_FLOAT_EQ(mpMesh->mTextureInstances[0][1].mRotate, 0.0f);
}

// A visibility value acts from a contribution of one half, not below.
TEST_F(MeshTextureAnimationTest, VisibilityActsFromHalfContribution) {
    ASSERT_NE(mpMesh, nullptr);
    const auto hide = Value<bool>("skin.d3dtx", kVisibility, false);
    PlaybackController* const weak = Playing(0.49f);
    ASSERT_TRUE(mpMesh->ApplyTextureAnimation(weak, hide));
    mpMesh->UpdateTextureAnimations();
    EXPECT_FALSE(Skin().mbHidden);
    weak->SetContribution(0.5f);
    mpMesh->UpdateTextureAnimations();
    EXPECT_TRUE(Skin().mbHidden);
}

// A texture value names a texture file: one that loads is drawn; an unknown name changes nothing.
TEST_F(MeshTextureAnimationTest, TextureValueSwapsByName) {
    ASSERT_NE(mpMesh, nullptr);
    const auto missing = Value<String>("skin.d3dtx", kTexture, String("nowhere.d3dtx"));
    PlaybackController* const controller = Playing(1.0f);
    ASSERT_TRUE(mpMesh->ApplyTextureAnimation(controller, missing));
    mpMesh->UpdateTextureAnimations();
    EXPECT_EQ(Skin().mhCurrentTexture.GetObjectName(), String("skin.d3dtx"));
    missing->mValue = String("STONE.d3dtx");
    mpMesh->ClearRenderDirty(0xFFu);
    mpMesh->UpdateTextureAnimations();
    EXPECT_TRUE(Skin().mhCurrentTexture.GetObjectName().EqualsIgnoreCase(String("stone.d3dtx")));
    EXPECT_EQ(mpMesh->GetRenderDirty(), 0x0Eu);
}

// Values the textures do not take: no name, an unknown texture, kind 16 or one past 31, and a value type
// the kind cannot mix (read as the field's type it would be misread).
TEST_F(MeshTextureAnimationTest, RefusedValues) {
    ASSERT_NE(mpMesh, nullptr);
    PlaybackController* const controller = Playing(1.0f);
    const auto unnamed = Value<float>("", kMoveU, 1.0f);
    const auto unknown = Value<float>("wood.d3dtx", kMoveU, 1.0f);
    const auto kind16 = Value<float>("skin.d3dtx", 16, 1.0f);
    const auto kind32 = Value<float>("skin.d3dtx", 32, 1.0f);
    const auto wrongType = Value<String>("skin.d3dtx", kMoveU, String("1"));
    const auto wrongVisibility = Value<float>("skin.d3dtx", kVisibility, 1.0f);
    for (AnimationValueInterfaceBase* value : std::vector<AnimationValueInterfaceBase*>{
             unnamed, unknown, kind16, kind32, wrongType, wrongVisibility})
        EXPECT_FALSE(mpMesh->ApplyTextureAnimation(controller, value)) << value->GetKind();
    EXPECT_EQ(Skin().mpAnimationMixers, nullptr);
    EXPECT_FALSE(mpMesh->ApplyTextureAnimation(controller, nullptr));
}

// The animation route hands a mesh's agent the texture values, the frame's per-agent update mixes them,
// and a finished controller's values leave.
TEST_F(MeshTextureAnimationTest, RouteUpdateAndControllerRemoval) {
    ASSERT_NE(mpMesh, nullptr);
    ASSERT_NE(gAnimatedValueRoutes.BindToMesh, nullptr);
    const auto move = Value<float>("skin.d3dtx", kMoveU, 1.0f);
    PlaybackController* const controller = Playing(1.0f);
    EXPECT_TRUE(BindAnimatedValue(*mpHero, controller, move, eAnimTarget_Mesh, nullptr));
    gAnimSeams.UpdateAgentAnimation(0);
    EXPECT_FLOAT_EQ(Skin().mMoveU, 1.0f);
    ASSERT_NE(gAnimatedValueRoutes.RemoveFromMesh, nullptr);
    gAnimatedValueRoutes.RemoveFromMesh(*mpHero, controller);
    Skin().mMoveU = 0.0f;
    mpMesh->UpdateTextureAnimations();
    EXPECT_FLOAT_EQ(Skin().mMoveU, 0.0f);
}

// The frame's per-agent update walks the meshes only while some texture has an animation record: the
// count of live records follows every record made, handed over and freed with its mesh.
TEST_F(MeshTextureAnimationTest, LiveRecordsAreCountedFromTheFirstValueToTheMeshsEnd) {
    ASSERT_NE(mpMesh, nullptr);
    const int32_t before = TextureInstance::AnimationMixers::GetLiveCount();
    const auto move = Value<float>("skin.d3dtx", kMoveU, 1.0f);
    const auto rotate = Value<float>("skin.d3dtx", kRotate, 2.0f);
    PlaybackController* const controller = Playing(1.0f);
    ASSERT_TRUE(mpMesh->ApplyTextureAnimation(controller, move));
    EXPECT_EQ(TextureInstance::AnimationMixers::GetLiveCount(), before + 1);
    // A second value of the same texture joins its record.
    ASSERT_TRUE(mpMesh->ApplyTextureAnimation(controller, rotate));
    EXPECT_EQ(TextureInstance::AnimationMixers::GetLiveCount(), before + 1);
    {
        // A copy takes no record; a move hands the one there is over.
        TextureInstance copy(Skin());
        EXPECT_EQ(copy.mpAnimationMixers, nullptr);
        TextureInstance taken(std::move(Skin()));
        EXPECT_NE(taken.mpAnimationMixers, nullptr);
        EXPECT_EQ(TextureInstance::AnimationMixers::GetLiveCount(), before + 1);
        Skin() = std::move(taken);
    }
    EXPECT_EQ(TextureInstance::AnimationMixers::GetLiveCount(), before + 1);
    gAnimSeams.UpdateAgentAnimation(0);
    EXPECT_FLOAT_EQ(Skin().mMoveU, 1.0f);
    EXPECT_FLOAT_EQ(Skin().mRotate, 2.0f);
    mpScene->DeleteAgent(Symbol("hero"));
    mpMesh = nullptr;
    EXPECT_EQ(TextureInstance::AnimationMixers::GetLiveCount(), before);
}

} // namespace
} // namespace cvtest
