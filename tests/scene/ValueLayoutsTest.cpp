// Stored layouts of the scene's small values (transforms, spheres, boxes, reverb presets) alone and as
// members, their reads from cut streams, and the descriptions of nodes and of the camera's stored state.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "foundation/BoundingBox.h"
#include "foundation/Console.h"
#include "foundation/Sphere.h"
#include "foundation/Symbol.h"
#include "foundation/Transform.h"
#include "object/MetaClassDescription.h"
#include "object/MetaClassTable.h"
#include "object/MetaCoreTypes.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOpaqueTypes.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/SoundReverbPreset.h"
#include "tests/object/StreamTestSupport.h"

namespace layouts {

// Every small value as a member of one record.
struct Host {
    Transform mXform;
    Sphere mBounds;
    SoundReverbPreset mReverb;
    BoundingBox mBox;
};

} // namespace layouts

template <> struct MetaTypeTable<layouts::Host> {
    static constexpr const char* kName = "struct layouts::Host";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&layouts::Host::mXform>("mXform"),
        MetaMember<&layouts::Host::mBounds>("mBounds"),
        MetaMember<&layouts::Host::mReverb>("mReverb"),
        MetaMember<&layouts::Host::mBox>("mBox"),
    };
};

namespace {

using Bytes = std::vector<uint8_t>;

// The values below as little-endian single-precision floats.
const Bytes kTransformBytes = {
    0x00, 0x00, 0x00, 0x00, 0x9A, 0x99, 0x19, 0x3F, 0x00, 0x00, 0x00, 0x00,
    0xCD, 0xCC, 0x4C, 0x3F,                                                 // 0 0.6 0 0.8
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0xC0, 0x00, 0x00, 0x60, 0x40, // 1 -2 3.5
};
const Bytes kSphereBytes = {
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // 1 2 3
    0x00, 0x00, 0x80, 0x40,                                                 // 4
};
const Bytes kReverbBytes = {0x07, 0x00, 0x00, 0x00};
const Bytes kBoxBytes = {
    0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40, // 1 2 3
    0x00, 0x00, 0x80, 0x40, 0x00, 0x00, 0xA0, 0x40, 0x00, 0x00, 0xC0, 0x40, // 4 5 6
};

Transform SampleTransform() {
    return Transform(Quaternion(0.0f, 0.6f, 0.0f, 0.8f), Vector3(1.0f, -2.0f, 3.5f));
}
Sphere SampleSphere() {
    return Sphere(Vector3(1.0f, 2.0f, 3.0f), 4.0f);
}
BoundingBox SampleBox() {
    return BoundingBox(Vector3(1.0f, 2.0f, 3.0f), Vector3(4.0f, 5.0f, 6.0f));
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

bool Same(const Transform& a, const Transform& b) {
    return a.mRot == b.mRot && a.mTrans == b.mTrans;
}
bool Same(const Sphere& a, const Sphere& b) {
    return a.mCenter == b.mCenter && a.mRadius == b.mRadius;
}
bool Same(const BoundingBox& a, const BoundingBox& b) {
    return a.mMin == b.mMin && a.mMax == b.mMax;
}
bool Same(const SoundReverbPreset& a, const SoundReverbPreset& b) {
    return a.mPreset == b.mPreset;
}

// A plain stream holding one object written through its description.
template <class T> Bytes Written(T& object) {
    bool ok = false;
    Bytes bytes = cvtest::WriteDescribed(object, ok);
    EXPECT_TRUE(ok);
    return bytes;
}

// Reads one object as a whole from the bytes; false when the stream did not open or the read failed.
bool ReadWhole(Bytes bytes, void* obj, MetaClassDescription* d) {
    MetaStream s;
    return cvtest::OpenRead(s, bytes) && PerformMetaReadWhole(s, obj, d);
}

// The members of a description as "name:type" words, and each member's flags beyond the resolved bit.
std::string MemberList(MetaClassDescription* d) {
    std::string list;
    for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) {
        if (!list.empty())
            list += ' ';
        list += std::string(m->mpName) + ":" + m->GetMemberType()->GetTypeName().c_str();
    }
    return list;
}
uint32_t MemberFlags(MetaClassDescription* d) {
    uint32_t flags = 0;
    for (MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember)
        flags |= m->mFlags & ~uint32_t(eMemberFlag_TypeResolved);
    return flags;
}

} // namespace

// Alone, a transform is its rotation's four floats and its translation's three, a sphere its centre and
// radius, a preset its 32-bit number and a box six floats. As members, every one but the box sits in a
// size block that counts its own four bytes. Each reads back equal.
TEST(ValueLayouts, BytesAloneAndAsMembers) {
    Transform xform = SampleTransform();
    Sphere sphere = SampleSphere();
    SoundReverbPreset reverb{7};
    BoundingBox box = SampleBox();
    EXPECT_EQ(cvtest::PlainBody(Written(xform)), kTransformBytes);
    EXPECT_EQ(cvtest::PlainBody(Written(sphere)), kSphereBytes);
    EXPECT_EQ(cvtest::PlainBody(Written(reverb)), kReverbBytes);
    EXPECT_EQ(cvtest::PlainBody(Written(box)), kBoxBytes);

    layouts::Host host{SampleTransform(), SampleSphere(), {7}, SampleBox()};
    const Bytes stream = Written(host);
    const Bytes expected = Concat({{0x20, 0, 0, 0},
                                   kTransformBytes,
                                   {0x14, 0, 0, 0},
                                   kSphereBytes,
                                   {0x08, 0, 0, 0},
                                   kReverbBytes,
                                   kBoxBytes});
    EXPECT_EQ(cvtest::PlainBody(stream), expected);

    layouts::Host back{};
    ASSERT_TRUE(ReadWhole(stream, &back, GetMetaClassDescription<layouts::Host>()));
    EXPECT_TRUE(Same(back.mXform, host.mXform));
    EXPECT_TRUE(Same(back.mBounds, host.mBounds));
    EXPECT_TRUE(Same(back.mReverb, host.mReverb));
    EXPECT_TRUE(Same(back.mBox, host.mBox));
}

// A stream cut anywhere, in its header, its class table or the value, fails with one console error and
// leaves the value it was read into as it was.
TEST(ValueLayouts, CutStreamsFailOnceAndChangeNothing) {
    struct Case {
        const char* what;
        std::function<Bytes()> write;
        std::function<bool(const Bytes&)> readLeavesValue;
    };
    const auto readInto = [](auto kept) {
        return [kept](const Bytes& bytes) {
            auto value = kept;
            ReadWhole(bytes, &value, GetMetaClassDescription<decltype(kept)>());
            return Same(value, kept);
        };
    };
    const Case cases[] = {
        {"transform",
         [] {
             Transform t = SampleTransform();
             return Written(t);
         },
         readInto(Transform(Quaternion(0.5f, 0.5f, 0.5f, 0.5f), Vector3(9.0f, 8.0f, 7.0f)))},
        {"sphere",
         [] {
             Sphere s = SampleSphere();
             return Written(s);
         },
         readInto(Sphere(Vector3(-1.0f, -1.0f, -1.0f), 0.5f))},
        {"reverb preset",
         [] {
             SoundReverbPreset r{7};
             return Written(r);
         },
         readInto(SoundReverbPreset{3})},
    };
    for (const Case& c : cases) {
        const Bytes whole = c.write();
        for (size_t length = 0; length < whole.size(); ++length) {
            const Bytes cut(whole.begin(), whole.begin() + length);
            const uint64_t before = ConsoleBase::Get().GetTotalLines();
            EXPECT_TRUE(c.readLeavesValue(cut)) << c.what << " cut at " << length;
            EXPECT_EQ(ConsoleBase::Get().GetTotalLines(), before + 1) << c.what << " cut at " << length;
            EXPECT_EQ(ConsoleBase::Get().GetLastLine().mLevel, eConsoleError)
                << c.what << " cut at " << length;
        }
    }
}

// Node, the camera's stored state and the reverb preset: no type flags, no operations, their members in
// order without member flags; the camera's agent is described as a pointer that is never stored.
TEST(ValueLayouts, Descriptions) {
    struct Case {
        MetaClassDescription* d;
        const char* name;
        const char* members;
    };
    const Case cases[] = {
        {GetMetaClassDescription<Node>(), "Node",
         "mName:Symbol mFlags:unsignedlong mLocalXform:Transform mGlobalXform:Transform"},
        {GetMetaClassDescription<Camera>(), "Camera",
         "mpAgent:Ptr<PtrBase> mHFOV:float mHFOVScale:float mNearClip:float mFarClip:float mDOFNear:float "
         "mDOFFar:float mDOFNearRamp:float mDOFFarRamp:float mbDOFEnabled:bool mFXColorActive:bool "
         "mFXColor:Color mFXColorOpacity:float mFXLevelsActive:bool mFXLevelsBlack:float "
         "mFXLevelsWhite:float mFXLevelsIntensity:float mFXRadialBlurActive:bool "
         "mFXRadialBlurInnerRadius:float mFXRadialBlurOuterRadius:float mFXRadialBlurIntensity:float "
         "mFXRadialBlurTint:Color mFXRadialBlurTintIntensity:float mFXRadialBlurScale:float"},
        {GetMetaClassDescription<SoundReverbPreset>(), "SoundReverbPreset", "mPreset:int"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.d->GetTypeName(), c.name);
        EXPECT_EQ(c.d->mFlags & ~uint32_t(eMetaFlag_Initialized), 0u) << c.name;
        EXPECT_EQ(c.d->mpFirstOperation, nullptr) << c.name;
        EXPECT_EQ(MemberList(c.d), c.members);
        EXPECT_EQ(MemberFlags(c.d), 0u) << c.name;
    }
    EXPECT_NE(GetMetaClassDescription<Ptr<PtrBase>>()->mFlags & eMetaFlag_NotSerialized, 0u);
}

// Reflection makes and copies no node: New answers null, and the memory it is handed stays as it was;
// its Delete leaves a node alone.
TEST(ValueLayouts, NodesAreNotMadeByReflection) {
    MetaClassDescription* const d = GetMetaClassDescription<Node>();
    EXPECT_EQ(d->New(), nullptr);
    alignas(Node) unsigned char memory[sizeof(Node)];
    std::memset(memory, 0xAB, sizeof memory);
    Ptr<Node> source = Node::Create();
    d->Construct(memory);
    d->CopyConstruct(memory, source.get());
    for (unsigned char b : memory)
        ASSERT_EQ(b, 0xAB);
    d->Delete(source.get());
    EXPECT_EQ(source->GetRefCount(), 1);
}

// A node is stored as its name (eight bytes and an empty debug text), its flag word and its two
// transforms, each in a size block; read back in place it takes them all.
TEST(ValueLayouts, NodeStoredForm) {
    Ptr<Node> node = Node::Create();
    node->SetName(Symbol(0x0123456789ABCDEFull));
    node->SetLocalRotation(Quaternion(0.0f, 0.6f, 0.0f, 0.8f));
    node->SetLocalPosition(Vector3(1.0f, -2.0f, 3.5f));
    node->GetGlobalTransform(); // a root: the world transform is the local one, and valid
    const Bytes stream = Written(*node);
    const Bytes name = {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01};
    const Bytes expected = Concat({name,
                                   {0, 0, 0, 0},
                                   {1, 0, 0, 0},
                                   {0x20, 0, 0, 0},
                                   kTransformBytes,
                                   {0x20, 0, 0, 0},
                                   kTransformBytes});
    EXPECT_EQ(cvtest::PlainBody(stream), expected);

    Ptr<Node> back = Node::Create();
    Bytes bytes = stream;
    MetaStream s;
    ASSERT_TRUE(cvtest::OpenRead(s, bytes));
    ASSERT_TRUE(PerformMetaSerialize(s, back.get(), GetMetaClassDescription<Node>()));
    EXPECT_EQ(back->GetName(), Symbol(0x0123456789ABCDEFull));
    EXPECT_EQ(back->GetFlags(), 1u);
    EXPECT_TRUE(Same(back->GetLocalTransform(), SampleTransform()));
    EXPECT_TRUE(Same(back->GetGlobalTransform(), SampleTransform()));
}

// A new camera has the documented values; a written camera holds no agent, and reading one back keeps the
// agent the camera had.
TEST(ValueLayouts, CameraDefaultsAndStoredForm) {
    MetaClassDescription* const d = GetMetaClassDescription<Camera>();
    auto* const made = static_cast<Camera*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mpAgent, nullptr);
    const float floats[] = {made->mHFOV,
                            made->mHFOVScale,
                            made->mNearClip,
                            made->mFarClip,
                            made->mDOFNear,
                            made->mDOFFar,
                            made->mDOFNearRamp,
                            made->mDOFFarRamp,
                            made->mFXColorOpacity,
                            made->mFXLevelsBlack,
                            made->mFXLevelsWhite,
                            made->mFXLevelsIntensity,
                            made->mFXRadialBlurInnerRadius,
                            made->mFXRadialBlurOuterRadius,
                            made->mFXRadialBlurIntensity,
                            made->mFXRadialBlurTintIntensity,
                            made->mFXRadialBlurScale};
    const float expected[] = {-1, 1, -1, -1, 2, 4, 1, 4, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    EXPECT_EQ(std::vector<float>(std::begin(floats), std::end(floats)),
              std::vector<float>(std::begin(expected), std::end(expected)));
    EXPECT_FALSE(made->mbDOFEnabled || made->mFXColorActive || made->mFXLevelsActive ||
                 made->mFXRadialBlurActive);
    EXPECT_EQ(made->mFXColor, Color(0, 0, 0, 1));
    EXPECT_EQ(made->mFXRadialBlurTint, Color(0, 0, 0, 1));

    // Eight floats, two bools, a colour, a float, a bool, three floats, a bool, three floats, a colour and
    // two floats: no blocks, no pointer.
    int agents[2] = {}; // stand-ins: a camera only keeps its agent's address
    made->mpAgent = reinterpret_cast<Agent*>(&agents[0]);
    made->mHFOV = 60.0f;
    made->mbDOFEnabled = true;
    made->mFXRadialBlurScale = 2.0f;
    const Bytes stream = Written(*made);
    const Bytes body = cvtest::PlainBody(stream);
    ASSERT_EQ(body.size(), 104u);
    const Bytes hfov = {0x00, 0x00, 0x70, 0x42};
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 4), hfov);
    EXPECT_EQ(body[32], '1');
    const Bytes two = {0x00, 0x00, 0x00, 0x40};
    EXPECT_EQ(Bytes(body.end() - 4, body.end()), two);

    Camera back;
    Agent* const agent = reinterpret_cast<Agent*>(&agents[1]);
    back.mpAgent = agent;
    ASSERT_TRUE(ReadWhole(stream, &back, d));
    EXPECT_EQ(back.mpAgent, agent);
    EXPECT_EQ(back.mHFOV, 60.0f);
    EXPECT_TRUE(back.mbDOFEnabled);
    EXPECT_EQ(back.mFXRadialBlurScale, 2.0f);
    EXPECT_EQ(back.mDOFFarRamp, 4.0f);
    d->Delete(made);
}

// A node made to carry a camera: asked without creating, it has none and attaches nothing; asked to
// create, it attaches one new camera, which later lookups return.
TEST(ValueLayouts, CameraAsObjectDataOfANode) {
    Ptr<Node> node = Node::Create();
    EXPECT_EQ(node->GetObjData<Camera>(Symbol(), false), nullptr);
    EXPECT_EQ(node->GetObjDataCount(), 0);
    Camera* const camera = node->GetObjData<Camera>(Symbol(), true);
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->mHFOV, -1.0f);
    EXPECT_EQ(node->GetObjData<Camera>(Symbol(), true), camera);
    EXPECT_EQ(node->GetObjData<Camera>(Symbol(), false), camera);
    EXPECT_EQ(node->GetObjDataCount(), 1);
}

// A new reverb preset is 0.
TEST(ValueLayouts, NewReverbPreset) {
    MetaClassDescription* const d = GetMetaClassDescription<SoundReverbPreset>();
    auto* const made = static_cast<SoundReverbPreset*>(d->New());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mPreset, 0);
    d->Delete(made);
}
