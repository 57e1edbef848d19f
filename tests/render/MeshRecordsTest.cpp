// The mesh's records: defaults, every record written with a mesh and read back equal, the layouts the
// descriptions give, and damaged record data (counts, truncation) that fails cleanly.
#include "tests/render/RenderTestSupport.h"

#include "tests/object/StreamTestSupport.h"

#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/ByteOrder.h"
#include "foundation/CRC32.h"
#include "object/MetaContainers.h"
#include "object/MetaObjectFunctions.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/SerializedVersionInfo.h"
#include "render/C3VertexBuffer.h"
#include "render/D3DMesh.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace cvtest {
namespace {

using namespace platform;
using Mesh = D3DMesh;
using Weights = Map<Symbol, float>;

// Builds D3DMesh records in memory, writes them to bytes, reads them into fresh objects and
// compares the two. FillRecords supplies the mesh that the round trip and damage tests share, and
// the Make helpers derive its contents from small seeds, so a value that is lost or swapped shows
// up. The Same helpers compare exactly, because stored floats should return bit for bit. Tests of
// defaults and descriptions run without a device, while those that read or write whole records use
// this fixture, which creates one first. Several tests also patch or inspect the written bytes
// directly, so they depend on little-endian layout and on the member order that the descriptions
// give.
class MeshRecords : public RenderDeviceTest {
protected:
    // The profile, surface metrics and windowed mode are set before CreateDevice, so the device is
    // created under them. A failed ASSERT here makes the test framework skip the test body, so no
    // test runs without a device.
    void SetUp() override {
        RenderDeviceTest::SetUp();
        UseProfile(CapsProfileKind::eShaderModel3);
        ResetRenderSurfaceMetrics();
        SetWindowed(true);
        ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    }
};

// The seed sets both the number of weights (seed % 3 + 1) and their values. Seed 0 gives one group
// of weight 0, seed 1 gives "group 10" = 0.25 and "group 11" = 0.5, and seed 3 gives one group
// again. Multiples of 0.25 are exact in a float, so the result can be compared with ==.
Weights MakeWeights(int seed) {
    Weights w;
    for (int i = 0; i < seed % 3 + 1; ++i)
        w[Symbol(("group " + std::to_string(seed * 10 + i)).c_str())] = 0.25f * float(i + seed);
    return w;
}
// Seed 0 gives the three values -3, 4 and 11, so a negative index is covered. Seed 1 gives 8
// values starting at 97, and seed 2 gives 13 starting at 197, which is the first to need more than
// 8 places.
DArray<int32_t> MakeIndices(int seed) {
    DArray<int32_t> a;
    for (int i = 0; i < 3 + seed * 5; ++i) // past the first growth of 8
        a.PushBack(seed * 100 + i * 7 - 3);
    return a;
}
bool SameIndices(const DArray<int32_t>& a, const DArray<int32_t>& b) {
    // The four-iterator form of std::equal also compares lengths, so a list cut short does not
    // pass as equal to the longer one.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}
bool SameWeights(const Weights& a, const Weights& b) {
    // Walks both maps in step and compares key and weight of each pair, so a missing group, a
    // renamed one and a changed weight all count as different.
    return std::equal(a.begin(), a.end(), b.begin(), b.end());
}
bool SameBox(const BoundingBox& a, const BoundingBox& b) {
    // No tolerance is used: the values are stored and loaded as they are, not recomputed, so any
    // difference is an error.
    return a.mMin == b.mMin && a.mMax == b.mMax;
}
bool SameSphere(const Sphere& a, const Sphere& b) {
    return a.mCenter == b.mCenter && a.mRadius == b.mRadius;
}
// Covers all five members that the subgroup's description lists. A member added to the record must
// be added here too, or the round trip would not notice its loss.
bool SameSubGroup(const Mesh::AnimatedVertexSubGroupEntry& a, const Mesh::AnimatedVertexSubGroupEntry& b) {
    return a.mName == b.mName && SameWeights(a.mResourceGroupMembership, b.mResourceGroupMembership) &&
           SameIndices(a.mVertexIndices, b.mVertexIndices) && a.mVertexOffset == b.mVertexOffset &&
           a.mNumVertices == b.mNumVertices;
}

// A mesh holding every record kind, two of each where a list holds them.
void FillRecords(Mesh& mesh) {
    mesh.mName = "records.d3dmesh";
    for (int i = 0; i < 2; ++i) {
        // The reference points into the list, so it is used only until the next push to that same
        // list, which comes in the next pass.
        Mesh::VertexAnimation& a = mesh.mVertexAnimations.PushBackDefault();
        a.mName = Symbol(i == 0 ? "blink" : "smile");
        a.mResourceGroupMembership = MakeWeights(i);
        a.mStartIndex = 10 * i;
        a.mNumVertices = 4 + i;

        // Palette 0 gets one entry and palette 1 gets two, so the inner lists differ in length and
        // a reader that mixed up their counts would be caught.
        DCArray<Mesh::PaletteEntry>& palette = mesh.mBonePalettes.PushBackDefault();
        for (int j = 0; j <= i; ++j) {
            Mesh::PaletteEntry& p = palette.PushBackDefault();
            // i * 2 + j keeps the names distinct across palettes: "bone 0" in the first, "bone 2"
            // and "bone 3" in the second.
            p.mBoneName = Symbol(("bone " + std::to_string(i * 2 + j)).c_str());
            p.mBoundingBox = BoundingBox(Vector3(-1.0f * j, -2, -3), Vector3(1, 2.5f, 3.0f + i));
            p.mBoundingSphere.mCenter = Vector3(0.5f, i, j);
            p.mBoundingSphere.mRadius = 4.25f;
            p.mNumVerts = 100 + j;
        }
        DCArray<Mesh::LocalTransformEntry>& locals = mesh.mLocalTransformPalettes.PushBackDefault();
        Mesh::LocalTransformEntry& t = locals.PushBackDefault();
        // A rotation other than the identity, and of unit length (0.36 + 0.64 = 1), so a transform
        // left at its default cannot pass for one that was read.
        t.mTransform = Transform(Quaternion(0, 0.6f, 0, 0.8f), Vector3(1, -2, 3.5f + i));
        t.mCameraFacingType = i;

        Mesh::SkinningEntry& s = mesh.mSkinningData.PushBackDefault();
        s.mNumVerts = 30u + uint32_t(i);
        s.mBoneCount = 4;
        // Values near the top of the unsigned range, here and in the bone indices below, would
        // change if a step narrowed them or passed them through a float.
        s.mTextureIndex = 0xFFFFFFF0u + uint32_t(i);
        for (int k = 0; k < 4; ++k)
            s.mBoneIndex[k] = uint16_t(0xFFF0 + k + i);

        Mesh::BoneEntry& b = mesh.mBoneData.PushBackDefault();
        b.mBoneName = Symbol(i == 0 ? "root" : "head");
        b.mTextureIndex = 7u * uint32_t(i);

        Mesh::AnimatedVertexEntry& e = mesh.mToolAnimatedVertexEntries.PushBackDefault();
        e.mGroupName = Symbol("mouth");
        e.mSubGroupName = Symbol(i == 0 ? "lip" : "jaw");
        // The first entry holds 3 indices and the second 8. The weights below use seed i + 1,
        // which gives two groups and then three.
        e.mBufferIndices = MakeIndices(i);
        e.mResourceGroupMembership = MakeWeights(i + 1);
        e.mBufferOffset = 64 * i;

        // Indexing with a new key creates the group in the map. The name is then stored in the
        // record as well, so it is written twice: as the key and as mName.
        Mesh::AnimatedVertexGroupEntry& g =
            mesh.mToolAnimatedVertexGroupEntries[Symbol(i == 0 ? "eyes" : "mouth")];
        g.mName = Symbol(i == 0 ? "eyes" : "mouth");
        g.mVertexOffset = 12 * i;
        // "eyes" gets one subgroup and "mouth" two, so the nested maps differ in size as well.
        for (int k = 0; k <= i; ++k) {
            Mesh::AnimatedVertexSubGroupEntry& sub =
                g.mSubEntries[Symbol(("sub " + std::to_string(k)).c_str())];
            sub.mName = Symbol(("sub " + std::to_string(k)).c_str());
            sub.mResourceGroupMembership = MakeWeights(k + 2);
            // k + i reaches 2 for the last subgroup of "mouth", which gives the 13-element list
            // that outgrows 8 places.
            sub.mVertexIndices = MakeIndices(k + i);
            sub.mVertexOffset = k;
            sub.mNumVertices = 3 + k;
        }
    }
    // A name two animations share: lookups answer the first.
    Mesh::VertexAnimation& twin = mesh.mVertexAnimations.PushBackDefault();
    // Only the start index tells this record from the first "blink": 99 here against 0 there,
    // which is what the lookup check in RoundTrip relies on.
    twin.mName = Symbol("blink");
    twin.mStartIndex = 99;
}

// New records hold the defaults readers rely on: -1 marks unset offsets, counts and camera facing;
// transforms start as the identity; skinning bone indices start at zero.
TEST(MeshRecordDefaults, NewRecords) {
    // A const object without an initialiser compiles only if its type has a constructor of its own
    // or initialisers for its members, so these declarations already check part of the rule.
    const Mesh::AnimatedVertexSubGroupEntry sub;
    EXPECT_EQ(sub.mVertexOffset, -1);
    EXPECT_EQ(sub.mNumVertices, -1);
    EXPECT_EQ(sub.mName, Symbol());
    EXPECT_TRUE(sub.mResourceGroupMembership.empty());
    EXPECT_EQ(sub.mVertexIndices.GetSize(), 0);
    const Mesh::AnimatedVertexEntry entry;
    EXPECT_EQ(entry.mBufferOffset, -1);
    EXPECT_EQ(entry.mGroupName, Symbol());
    EXPECT_EQ(entry.mBufferIndices.GetSize(), 0);
    const Mesh::AnimatedVertexGroupEntry group;
    EXPECT_EQ(group.mVertexOffset, -1);
    EXPECT_TRUE(group.mSubEntries.empty());
    const Mesh::VertexAnimation animation;
    EXPECT_EQ(animation.mName, Symbol());
    EXPECT_TRUE(animation.mResourceGroupMembership.empty());
    const Mesh::LocalTransformEntry local;
    // The components are x, y, z, w, so the identity rotation has its 1 in the last place.
    EXPECT_EQ(local.mTransform.mRot, Quaternion(0, 0, 0, 1));
    EXPECT_EQ(local.mTransform.mTrans, Vector3(0, 0, 0));
    EXPECT_EQ(local.mCameraFacingType, -1);
    const Mesh::BoneEntry bone;
    EXPECT_EQ(bone.mBoneName, Symbol());
    EXPECT_EQ(bone.mTextureIndex, 0u);
    const Mesh::SkinningEntry skin;
    // The three members are unsigned, so a single one left nonzero would make the sum nonzero.
    EXPECT_EQ(skin.mNumVerts + skin.mBoneCount + skin.mTextureIndex, 0u);
    for (const uint16_t i : skin.mBoneIndex)
        EXPECT_EQ(i, 0);
    const Mesh::PaletteEntry palette;
    EXPECT_EQ(palette.mNumVerts, 0);
    EXPECT_EQ(palette.mBoundingSphere.mRadius, 0.0f);
    // -1 marks a texture whose area ratio was never measured; 0 would read as a measured zero.
    const Mesh::Texture texture;
    EXPECT_EQ(texture.mMaxObjAreaPerUVArea, -1.0f);
    EXPECT_EQ(texture.mFlags.mFlags, 0u);

    // Elements the containers make without a value are default records.
    Map<Symbol, Mesh::AnimatedVertexGroupEntry> groups;
    const Symbol key("g");
    // The container's untyped interface takes the key by address, which is why it needs a named
    // variable. The null in the last place means that no value is given.
    groups.SetElement(0, &key, nullptr, nullptr);
    // The size must be checked before the lookup below: indexing with an absent key would create a
    // default group and hide a SetElement that did nothing.
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(groups[key].mVertexOffset, -1);
    DCArray<Mesh::AnimatedVertexEntry> entries;
    // An array needs no key, so both the key and the value are null here, and the new element has
    // to come from the record's own defaults.
    entries.AddElement(0, nullptr, nullptr, nullptr);
    ASSERT_EQ(entries.GetSize(), 1);
    EXPECT_EQ(entries[0].mBufferOffset, -1);
}

// The descriptions give the file layout: names as stored data refers to them, members in file order,
// and fixed arrays with a layout checksum of their own.
TEST(MeshRecordDefaults, Descriptions) {
    // One expected description: the type name, then its member names in list order joined by
    // single spaces, or an empty string for a type that lists no members.
    struct Case {
        MetaClassDescription* d;
        const char* name;
        const char* members;
    };
    const Case cases[] = {
        {GetMetaClassDescription<Mesh::VertexAnimation>(), "D3DMesh::VertexAnimation",
         "mName mResourceGroupMembership mStartIndex mNumVertices"},
        {GetMetaClassDescription<Mesh::AnimatedVertexEntry>(), "D3DMesh::AnimatedVertexEntry",
         "mGroupName mSubGroupName mBufferIndices mResourceGroupMembership mBufferOffset"},
        {GetMetaClassDescription<Mesh::AnimatedVertexSubGroupEntry>(), "D3DMesh::AnimatedVertexSubGroupEntry",
         "mName mResourceGroupMembership mVertexIndices mVertexOffset mNumVertices"},
        {GetMetaClassDescription<Mesh::AnimatedVertexGroupEntry>(), "D3DMesh::AnimatedVertexGroupEntry",
         "mName mSubEntries mVertexOffset"},
        {GetMetaClassDescription<Mesh::PaletteEntry>(), "D3DMesh::PaletteEntry",
         "mBoneName mBoundingBox mBoundingSphere mNumVerts"},
        {GetMetaClassDescription<Mesh::LocalTransformEntry>(), "D3DMesh::LocalTransformEntry",
         "mTransform mCameraFacingType"},
        {GetMetaClassDescription<Mesh::BoneEntry>(), "D3DMesh::BoneEntry", "mBoneName mTextureIndex"},
        {GetMetaClassDescription<Mesh::SkinningEntry>(), "D3DMesh::SkinningEntry",
         "mNumVerts mBoneCount mTextureIndex mBoneIndex"},
        {GetMetaClassDescription<Mesh>(), "D3DMesh",
         "mName mVersion mFlags mBoundingBox mBoundingSphere mTriangleSets mVertexAnimations mBonePalettes "
         "mSkinningData mBoneData mLocalTransformPalettes mTriangleStripState mAnimatedVertexCount mTextures "
         "mDiffuseScale mLightMapScale mShadowMapScale mDetailScale mToolAnimatedVertexEntries "
         "mToolAnimatedVertexGroupEntries mToolProps"},
        {GetMetaClassDescription<Mesh::TriangleSet>(), "D3DMesh::TriangleSet",
         "mFlags mBonePaletteIndex mLocalTransformPaletteIndex mLocalTransformIndex mMinVertIndex "
         "mMaxVertIndex mStartIndex mNumPrimitives mBoundingBox mBoundingSphere mTxIndex mTriStrips "
         "mNumTotalIndices mfBumpHeight mfDetailBumpHeight mfEccentricity mSpecularColor mAmbientColor "
         "mToonOutlineColor mToonOutlineInvertColor mToonOutlineSize mToonMaxZConstOutlineSize "
         "mToonMinZConstOutlineSize mGlowIntensity mReceiveShadowIntensity mAlphaMode mfReflectivity "
         "mToonShades mUVGenMode mUVScreenSpaceScaling mSpecularOnAlpha mToonSphericalNormalBoneName "
         "mSubsurfaceScateringRadius mDiffuseColor"},
        // The record's name Symbol is kept beside the members, never one of them.
        {GetMetaClassDescription<Mesh::Texture>(), "D3DMesh::Texture",
         "mName mFlags mBoundingBox mBoundingSphere mMaxObjAreaPerUVArea"},
        {GetMetaClassDescription<Transform>(), "Transform", "mRot mTrans"},
        {GetMetaClassDescription<SArray<uint16_t, 4>>(), "SArray<unsignedshort,4>", ""},
        {GetMetaClassDescription<SArray<DCArray<Mesh::Texture>, 11>>(),
         "SArray<DCArray<D3DMesh::Texture>,11>", ""},
        {GetMetaClassDescription<Map<Symbol, Mesh::AnimatedVertexGroupEntry>>(),
         "Map<Symbol,D3DMesh::AnimatedVertexGroupEntry,less<Symbol>>", "Baseclass_ContainerInterface"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.d->GetTypeName(), c.name);
        std::string members;
        // Joining the linked list into one string lets a single comparison catch a missing, extra,
        // renamed or reordered member. The separator goes in front of each name but the first, so
        // there is no trailing space.
        for (const MetaMemberDescription* m = c.d->mpFirstMember; m; m = m->mpNextMember)
            members += std::string(members.empty() ? "" : " ") + m->mpName;
        EXPECT_EQ(members, c.members) << c.name;
    }
    // A fixed array's checksum is its name's: the same element type at another count differs.
    MetaClassDescription* const four = GetMetaClassDescription<SArray<uint16_t, 4>>();
    // The checksum runs over the exact spelling of the name, without its terminating zero. Even a
    // space put into "unsignedshort" would change it, and with it the match against stored data.
    EXPECT_EQ(four->GetVersionInfo()->mVersionCrc,
              CRC32(0, "SArray<unsignedshort,4>", std::strlen("SArray<unsignedshort,4>")));
    // The type must have its own version operation, since that is what replaces the member-wise
    // checksum.
    EXPECT_NE(four->GetOperation(eMetaOp_GetVersionInfo), nullptr);
    // Every buffer's format is such an array: a member-wise checksum would make every stored vertex
    // buffer's layout look foreign. (Reached through the buffer's member, as files reach it.)
    MetaClassDescription* format = nullptr;
    for (MetaMemberDescription* m = GetMetaClassDescription<C3VertexBuffer>()->mpFirstMember; m;
         m = m->mpNextMember)
        if (std::strcmp(m->mpName, "mVertexComponents") == 0)
            format = m->GetSerializedType();
    // Stops here if the member was not found or its type not resolved, as the checks below
    // dereference the description.
    ASSERT_NE(format, nullptr);
    EXPECT_EQ(format->GetTypeName(), "SArray<C3VertexComponent,12>");
    EXPECT_NE(format->GetOperation(eMetaOp_GetVersionInfo), nullptr);
    EXPECT_EQ(format->GetVersionInfo()->mVersionCrc,
              CRC32(0, "SArray<C3VertexComponent,12>", std::strlen("SArray<C3VertexComponent,12>")));
}

// The debug drawing mode of a mesh instance: an enumeration holder whose names are walked from the last
// declared ("Wirefame", the stored spelling) to the first; 0 has no name; stored as its 32-bit value.
TEST(MeshRecordDefaults, DebugRenderEnumeration) {
    MetaClassDescription* const d = GetMetaClassDescription<EnumMeshDebugRenderType>();
    EXPECT_EQ(d->GetTypeName(), "EnumMeshDebugRenderType");
    // The initialised bit is run-time state that is set on the description, so it is masked out
    // and the remaining flags are compared exactly. The member flags below mask out their resolved
    // bit for the same reason.
    EXPECT_EQ(d->mFlags & ~uint32_t(eMetaFlag_Initialized), 0x8008u);
    EXPECT_EQ(d->mpVTable, &kMetaEnumHolderFunctions);
    // A second enumeration type is checked as well, to show that the function table is shared by
    // holders and not made for each type.
    EXPECT_EQ(GetMetaClassDescription<EnumPlatformType>()->mpVTable, &kMetaEnumHolderFunctions);
    MetaMemberDescription* const value = d->mpFirstMember;
    ASSERT_NE(value, nullptr);
    EXPECT_STREQ(value->mpName, "mVal");
    EXPECT_EQ(value->mFlags & ~uint32_t(eMemberFlag_TypeResolved), uint32_t(eMemberFlag_Enum));
    ASSERT_NE(value->mpNextMember, nullptr);
    EXPECT_STREQ(value->mpNextMember->mpName, "Baseclass_EnumBase");
    EXPECT_EQ(value->mpNextMember->mFlags & ~uint32_t(eMemberFlag_TypeResolved),
              uint32_t(eMemberFlag_BaseClass));
    // The base lies at the start of the object although the list names it second, so list order
    // must not be taken for memory order.
    EXPECT_EQ(value->mpNextMember->mOffset, 0u);
    std::string names;
    // Each name is followed by "=", its value and a space, so the expected text ends in a space.
    // Both the order and the values are pinned by the one comparison.
    for (const MetaEnumDescription* e = value->mpEnumDescriptions; e; e = e->mpNext)
        names += std::string(e->mpEnumName) + "=" + std::to_string(e->mEnumIntValue) + " ";
    EXPECT_EQ(names, "eMeshRender_Wirefame=2 eMeshRender_Solid=1 ");

    // A value to convert, the expected result of the operation, and the text expected afterwards.
    struct Case {
        int32_t value;
        int result;
        const char* text;
    };
    const Case toText[] = {{2, 1, "eMeshRender_Wirefame"}, {1, 1, "eMeshRender_Solid"}, {0, 0, "kept"}};
    for (const Case& c : toText) {
        EnumMeshDebugRenderType mode;
        mode.mVal = c.value;
        // Starts with a marker text, so the row for 0 can show that a failed conversion leaves the
        // caller's string alone.
        String text("kept");
        EXPECT_EQ(RunMetaOperation(&mode, d, nullptr, eMetaOp_ToString, &text), c.result) << c.value;
        EXPECT_EQ(text, c.text) << c.value;
    }
    EnumMeshDebugRenderType mode;
    // The usual spelling is not a known name, so the conversion must fail. The mode was never
    // assigned, so the check below expects a new holder to start as Solid and a failed conversion
    // to keep it that way.
    String corrected("eMeshRender_Wireframe");
    EXPECT_EQ(RunMetaOperation(&mode, d, nullptr, eMetaOp_FromString, &corrected), eMetaOp_Fail);
    EXPECT_EQ(mode.mVal, eMeshRender_Solid);

    // Uses the value that is not the default, so that reading it back into a new holder proves the
    // bytes were used.
    mode.mVal = eMeshRender_Wirefame;
    bool ok = false;
    const std::vector<uint8_t> bytes = WriteDescribed(mode, ok);
    ASSERT_TRUE(ok);
    // Guards the step back of four bytes from the end in the next check.
    ASSERT_GE(bytes.size(), 4u);
    // The value 2 as a 32-bit little-endian integer. It is looked for at the end, so the length of
    // the header before it does not matter.
    EXPECT_EQ(std::vector<uint8_t>(bytes.end() - 4, bytes.end()), (std::vector<uint8_t>{2, 0, 0, 0}));
    EnumMeshDebugRenderType read;
    ASSERT_TRUE(ReadDescribed(bytes, read));
    EXPECT_EQ(read.mVal, eMeshRender_Wirefame);
}

// Bounding boxes are six bare floats wherever they are members: a size block around them would shift
// every later member of a mesh file.
TEST_F(MeshRecords, BoundingBoxesCarryNoBlock) {
    EXPECT_TRUE(GetMetaClassDescription<BoundingBox>()->mFlags & eMetaFlag_NoBlock);
    Mesh::PaletteEntry p;
    p.mBoneName = Symbol("spine");
    // Six different values that a float holds exactly, so a swapped or shifted component is seen
    // at once.
    p.mBoundingBox = BoundingBox(Vector3(1.5f, 2.5f, 3.5f), Vector3(4.5f, 5.5f, 6.5f));
    bool ok = false;
    const std::vector<uint8_t> bytes = WriteDescribed(p, ok);
    ASSERT_TRUE(ok);
    uint8_t key[8];
    StoreLE64(key, Symbol("spine").GetCRC());
    // Finding the record by the bytes of its name key avoids counting through the stream header,
    // whose length is no concern of this test.
    const auto name = std::search(bytes.begin(), bytes.end(), key, key + 8);
    ASSERT_NE(name, bytes.end());
    // The name (its key and its empty debug text), then straight away the box's floats.
    const size_t box = size_t(name - bytes.begin()) + 8 + 4;
    // The six floats take 24 bytes, and all of them must lie inside the buffer before any is
    // loaded.
    ASSERT_LE(box + 24, bytes.size());
    const float expected[] = {1.5f, 2.5f, 3.5f, 4.5f, 5.5f, 6.5f};
    for (int i = 0; i < 6; ++i) {
        // With a size block in front, the first word would be the block's size, and each float
        // would be found one place late.
        const uint32_t bits = LoadLE32(&bytes[box + 4 * size_t(i)]);
        float f = 0.0f;
        // Copying the bits turns the loaded integer into a float without reading it through a
        // pointer of another type.
        std::memcpy(&f, &bits, sizeof f);
        EXPECT_EQ(f, expected[i]) << i;
    }
}

// Every record kind comes back equal with its mesh; lookups by name take the first of equal names.
TEST_F(MeshRecords, RoundTrip) {
    Mesh original;
    FillRecords(original);
    Mesh copy;
    // The checked writer returns the bytes directly, and the copy starts as a new mesh, so
    // whatever it holds beyond defaults came from the stream.
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(original), copy));

    // The list sizes are asserted, not just expected, because the loops index into the copy.
    ASSERT_EQ(copy.mVertexAnimations.GetSize(), 3);
    // Three and not two, because of the extra "blink" that FillRecords adds at the end.
    for (int i = 0; i < 3; ++i) {
        const Mesh::VertexAnimation &a = original.mVertexAnimations[i], &b = copy.mVertexAnimations[i];
        EXPECT_EQ(a.mName, b.mName);
        EXPECT_TRUE(SameWeights(a.mResourceGroupMembership, b.mResourceGroupMembership)) << i;
        EXPECT_EQ(a.mStartIndex, b.mStartIndex);
        EXPECT_EQ(a.mNumVertices, b.mNumVertices);
    }
    ASSERT_NE(copy.FindVertexAnimation(Symbol("blink")), nullptr);
    // Start 0 belongs to the first "blink". An answer of 99 would mean that the lookup took the
    // last of equal names or that loading changed the order.
    EXPECT_EQ(copy.FindVertexAnimation(Symbol("blink"))->mStartIndex, 0);

    ASSERT_EQ(copy.mBonePalettes.GetSize(), 2);
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(copy.mBonePalettes[i].GetSize(), i + 1);
        for (int j = 0; j <= i; ++j) {
            const Mesh::PaletteEntry &a = original.mBonePalettes[i][j], &b = copy.mBonePalettes[i][j];
            EXPECT_EQ(a.mBoneName, b.mBoneName);
            EXPECT_TRUE(SameBox(a.mBoundingBox, b.mBoundingBox));
            EXPECT_TRUE(SameSphere(a.mBoundingSphere, b.mBoundingSphere));
            EXPECT_EQ(a.mNumVerts, b.mNumVerts);
        }
        // FillRecords gives each local transform palette exactly one entry, so index 0 covers it.
        const Mesh::LocalTransformEntry &a = original.mLocalTransformPalettes[i][0],
                                        &b = copy.mLocalTransformPalettes[i][0];
        EXPECT_EQ(a.mTransform.mRot, b.mTransform.mRot);
        EXPECT_EQ(a.mTransform.mTrans, b.mTransform.mTrans);
        EXPECT_EQ(a.mCameraFacingType, b.mCameraFacingType);

        const Mesh::SkinningEntry &s = original.mSkinningData[i], &t = copy.mSkinningData[i];
        EXPECT_EQ(s.mNumVerts, t.mNumVerts);
        EXPECT_EQ(s.mBoneCount, t.mBoneCount);
        EXPECT_EQ(s.mTextureIndex, t.mTextureIndex);
        EXPECT_EQ(s.mBoneIndex, t.mBoneIndex);
        EXPECT_EQ(original.mBoneData[i].mBoneName, copy.mBoneData[i].mBoneName);
        EXPECT_EQ(original.mBoneData[i].mTextureIndex, copy.mBoneData[i].mTextureIndex);

        const Mesh::AnimatedVertexEntry &e = original.mToolAnimatedVertexEntries[i],
                                        &f = copy.mToolAnimatedVertexEntries[i];
        EXPECT_EQ(e.mGroupName, f.mGroupName);
        EXPECT_EQ(e.mSubGroupName, f.mSubGroupName);
        EXPECT_TRUE(SameIndices(e.mBufferIndices, f.mBufferIndices)) << i;
        EXPECT_TRUE(SameWeights(e.mResourceGroupMembership, f.mResourceGroupMembership)) << i;
        EXPECT_EQ(e.mBufferOffset, f.mBufferOffset);
    }
    ASSERT_EQ(copy.mToolAnimatedVertexGroupEntries.size(), 2u);
    // Groups are matched by key and not by position. Indexing the copy with a lost key would
    // create a default group, whose empty name and offset of -1 then fail the checks below.
    for (const auto& [key, group] : original.mToolAnimatedVertexGroupEntries) {
        const Mesh::AnimatedVertexGroupEntry& read = copy.mToolAnimatedVertexGroupEntries[key];
        EXPECT_EQ(read.mName, group.mName);
        EXPECT_EQ(read.mVertexOffset, group.mVertexOffset);
        ASSERT_EQ(read.mSubEntries.size(), group.mSubEntries.size());
        for (const auto& [subKey, sub] : group.mSubEntries)
            EXPECT_TRUE(SameSubGroup(read.mSubEntries.at(subKey), sub));
    }
}

// A vertex animation without weights is its name, a block holding only the count 0, and its two
// integers; one record of the two read from a stream in which a subgroup key comes twice holds the
// later subgroup.
TEST_F(MeshRecords, StreamForm) {
    DCArray<Mesh::VertexAnimation> animations;
    Mesh::VertexAnimation& a = animations.PushBackDefault();
    a.mName = Symbol("wave");
    // Each byte of the two integers is different, so a wrong byte order, a swap of the two members
    // or a shift by one byte gives a visibly different number.
    a.mStartIndex = 0x01020304;
    a.mNumVertices = 0x05060708;
    bool ok = false;
    const std::vector<uint8_t> bytes = WriteDescribed(animations, ok);
    ASSERT_TRUE(ok);
    // The body ends with the name in the symbol's form (its 64-bit key first), then the block {size 8,
    // count 0}, the start and the count.
    ASSERT_GE(bytes.size(), 16u + 8u);
    const uint8_t* const tail = bytes.data() + bytes.size() - 16;
    // The block's size counts its own four bytes: 4 for the size and 4 for the count make 8, even
    // though no weights follow.
    EXPECT_EQ(LoadLE32(tail), 8u);
    EXPECT_EQ(LoadLE32(tail + 4), 0u);
    EXPECT_EQ(LoadLE32(tail + 8), 0x01020304u);
    EXPECT_EQ(LoadLE32(tail + 12), 0x05060708u);
    uint8_t key[8];
    StoreLE64(key, Symbol("wave").GetCRC());
    const auto name = std::search(bytes.begin(), bytes.end(), key, key + 8);
    ASSERT_NE(name, bytes.end());
    // From the start of the name to the end there may be at most 28 bytes: 8 for the key, 4 for
    // its debug text and the 16 of the tail. Anything more would be an unexpected field in
    // between.
    EXPECT_LE(size_t(bytes.end() - name), 16u + 8u + 4u);

    Mesh::AnimatedVertexGroupEntry group;
    // Just the offset is set, so the subgroup's own mName stays empty, and the bytes of the key
    // "b" found below are those of the map key.
    group.mSubEntries[Symbol("a")].mVertexOffset = 1;
    group.mSubEntries[Symbol("b")].mVertexOffset = 2;
    std::vector<uint8_t> twice = WriteDescribed(group, ok);
    ASSERT_TRUE(ok);
    // Give the second subgroup the first one's key.
    const uint64_t keyA = Symbol("a").GetCRC(), keyB = Symbol("b").GetCRC();
    uint8_t b[8];
    StoreLE64(b, keyB);
    const auto at = std::search(twice.begin(), twice.end(), b, b + 8);
    ASSERT_NE(at, twice.end());
    // The new key has the same eight bytes of length, so no size or count in the stream has to be
    // adjusted.
    StoreLE64(&*at, keyA);
    Mesh::AnimatedVertexGroupEntry read;
    ASSERT_TRUE(ReadDescribed(twice, read));
    // The stream still says two subgroups, but equal keys share one place in the map, so one
    // record remains and the later offset, 2, replaces 1.
    ASSERT_EQ(read.mSubEntries.size(), 1u);
    EXPECT_EQ(read.mSubEntries[Symbol("a")].mVertexOffset, 2);
}

// A mesh with animated vertices keeps its positions, normals and tangents as stored, since vertex
// animation moves those attributes in place; any other mesh gets the device's forms (here the
// shader-model-2 device takes no 8-bit normals).
TEST_F(MeshRecords, AnimatedMeshesKeepStoredForm) {
    constexpr int32_t kVerts = 4;
    // 0 and 2 animated vertices are the two sides of the rule. The buffers are otherwise the same,
    // so any difference after loading comes from this count.
    for (const int32_t animated : {0, 2}) {
        // The fixture, or the previous pass, has left a device open. It is closed so that each
        // pass writes under the shader model 3 profile.
        RenderDevice::Shutdown();
        CreateWindowedDevice(CapsProfileKind::eShaderModel3);
        // Declared outside the inner block so that the bytes survive it, while the original mesh
        // is destroyed at its end, before the device it was built on is shut down.
        std::vector<uint8_t> bytes;
        {
            Mesh original;
            original.mName = "animated.d3dmesh";
            original.mAnimatedVertexCount = animated;
            for (const int stream : {Mesh::eStreamPositions, Mesh::eStreamNormals, Mesh::eStreamTangents}) {
                const bool positions = stream == Mesh::eStreamPositions;
                C3VertexBuffer* const b = new C3VertexBuffer;
                // A position is three floats, 12 bytes for each vertex. Normals and tangents are
                // packed signed bytes, 4 bytes for each vertex.
                b->Create(kVerts, positions ? 12 : 4, eVertexStream_Other, eVertexUsage_Static);
                b->SetComponent(positions                        ? eVertexSlot_Position
                                : stream == Mesh::eStreamNormals ? eVertexSlot_Normal
                                                                 : eVertexSlot_Tangent,
                                0, 3, positions ? eVTypeFloat : eVTypeS8N);
                ASSERT_TRUE(b->Lock(false));
                // Filling with 0x40 makes each packed component 64, which reads as 64 / 127, about
                // 0.504. As a float the same bytes give about 3.004, a harmless position.
                std::memset(b->GetLockedData(), 0x40, size_t(kVerts) * size_t(b->mVertSize));
                b->Unlock();
                original.SetStream(stream, b);
            }
            bytes = WriteDescribedChecked(original);
        }
        RenderDevice::Shutdown();
        // The bytes are read on a device with a smaller set of vertex formats than the one they
        // were written on, which is what makes a conversion necessary.
        CreateWindowedDevice(CapsProfileKind::eShaderModel2Minimum);
        // Lives until the end of the pass, so it is destroyed before the next pass shuts this
        // device down.
        Mesh copy;
        ASSERT_TRUE(ReadDescribed(bytes, copy)) << animated;
        for (const int stream : {Mesh::eStreamNormals, Mesh::eStreamTangents}) {
            const C3VertexBuffer* const b = copy.GetStream(stream);
            ASSERT_NE(b, nullptr);
            const int32_t slot = stream == Mesh::eStreamNormals ? eVertexSlot_Normal : eVertexSlot_Tangent;
            // With 2 animated vertices the packed type and the 4-byte vertex stay. With 0 the
            // three components become floats, so the vertex grows to 12 bytes.
            EXPECT_EQ(b->mVertexComponents[slot].mType, animated ? eVTypeS8N : eVTypeFloat) << animated;
            EXPECT_EQ(b->mVertSize, animated ? 4 : 12) << animated;
        }
        if (animated) {
            ASSERT_TRUE(copy.GetAnimatedNormalSamples());
            // The sampler must decode the packed form that was kept: byte 64 divided by 127. The
            // small tolerance allows for rounding in that division.
            EXPECT_NEAR(copy.GetAnimatedNormalSamples()->GetSample(1)->x, 64.0f / 127.0f, 1e-6f);
        }
    }
}

// Damaged records fail cleanly: every cut of the file, and every 32-bit word of the records replaced by
// a huge or negative count, reads without over-reads, hangs or allocations beyond the file.
TEST_F(MeshRecords, DamagedRecordsFailCleanly) {
    Mesh original;
    FillRecords(original);
    const std::vector<uint8_t> bytes = WriteDescribedChecked(original);
    // Cuts run from an empty file to one byte short of the whole. The full length is left out
    // because it would load, as the round trip shows.
    for (size_t cut = 0; cut < bytes.size(); ++cut) {
        Mesh copy;
        EXPECT_FALSE(ReadDescribed(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut), copy)) << cut;
    }
    // Moves on by one byte, not four, because strings and other odd-sized data can leave counts at
    // any offset. Writing at + 4 <= size also avoids subtracting from an unsigned size.
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
        for (const uint32_t value : {0xFFFFFFFFu, 0x7FFFFFFFu, 0x10000000u}) {
            // Each trial damages a fresh copy of the bytes and reads into a new mesh, so no trial
            // inherits anything from the one before.
            std::vector<uint8_t> damaged = bytes;
            StoreLE32(&damaged[at], value);
            Mesh copy;
            // The result is not checked: the changed word may be plain data, such as a float or an
            // offset, and the file then still loads. What counts is that the call returns and that
            // the sizes below stay bounded.
            ReadDescribed(damaged, copy);
            // Whatever was read, no list holds more elements than the file had bytes.
            EXPECT_LE(size_t(copy.mVertexAnimations.GetCapacity()), bytes.size()) << at;
            EXPECT_LE(copy.mToolAnimatedVertexGroupEntries.size(), bytes.size()) << at;
            // Capacity is measured and not size, because memory reserved for a false count would
            // show there even if reading the elements then failed.
            for (const Mesh::AnimatedVertexEntry& e : copy.mToolAnimatedVertexEntries)
                EXPECT_LE(size_t(e.mBufferIndices.GetCapacity()), bytes.size()) << at;
        }
}

} // namespace
} // namespace cvtest
