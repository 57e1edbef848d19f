// Unmounting a directory: the cache unloads the objects read from its files while the directory still
// exists, and keeps those it must (locked, drawn now, from elsewhere).
#include <gtest/gtest.h>

#include <vector>

#include "tests/filesys/FakeDirectory.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/object/StreamTestSupport.h"

using cvtest::CacheWorld;
using cvtest::TestResource;

namespace {

using CacheRecord = HandleObjectInfo;

std::vector<String> gSourcesAtDestruction;

// An object that keeps the directory it was read from, as a streamed resource keeps its file.
struct Streamed {
    int32_t mValue = 0;
    FileSys_Directory* mpSource = nullptr;
    static inline int sLive = 0;
    Streamed() { ++sLive; }
    Streamed(const Streamed& o) : mValue(o.mValue) { ++sLive; }
    ~Streamed() {
        if (mpSource)
            gSourcesAtDestruction.push_back(mpSource->GetPath());
        --sLive;
    }
};

int StreamedSetObjectInfo(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    static_cast<Streamed*>(obj)->mpSource =
        FileSysBase::Get()->FindDirectoryOfFile(static_cast<CacheRecord*>(ud)->mObjectName);
    return eMetaOp_Succeed;
}

} // namespace

template <> struct MetaTypeTable<Streamed> {
    static constexpr const char* kName = "struct Streamed";
    static constexpr const char* kExtension = "tstr";
    static constexpr MetaOperationEntry kOperations[] = {{eMetaOp_SetObjectInfo, StreamedSetObjectInfo}};
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&Streamed::mValue>("mValue")};
};

namespace {

// The bytes of a stream holding one object.
String StreamBytes(void* obj, MetaClassDescription* type) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    cvtest::OpenWrite(s, bytes, cvtest::Format::Enciphered);
    EXPECT_TRUE(PerformMetaSerialize(s, obj, type));
    EXPECT_TRUE(s.Close());
    return String(reinterpret_cast<const char*>(bytes.data()),
                  reinterpret_cast<const char*>(bytes.data()) + bytes.size());
}

} // namespace

// The hook unloads every loaded object read from the departing child, before the child is destroyed;
// locked objects, objects drawn in the current pass and objects of other folders stay.
TEST(ObjCacheUnmount, UnloadsBeforeTheDirectoryGoes) {
    CacheWorld w;
    gSourcesAtDestruction.clear();
    Streamed song;
    song.mValue = 3;
    TestResource res;
    res.mValue = 4;
    auto* pack = new FakeDirectory("pack.pak\\");
    pack->Add("song.tstr", StreamBytes(&song, GetMetaClassDescription<Streamed>()));
    for (const char* name : {"locked.tres", "drawn.tres", "idle.tres"})
        pack->Add(name, StreamBytes(&res, GetMetaClassDescription<cvtest::TestResource>()));
    w.mDir->AddChild(pack, false);
    ASSERT_TRUE(w.WriteResource("outside.tres", 5));

    Handle<Streamed> streamed(String("song.tstr"));
    Handle<TestResource> locked(String("locked.tres")), drawn(String("drawn.tres")),
        idle(String("idle.tres"));
    Handle<TestResource> outside(String("outside.tres"));
    ASSERT_NE(streamed.GetObject(), nullptr);
    EXPECT_EQ(streamed.GetObject()->mpSource, pack);
    for (Handle<TestResource>* h : {&locked, &drawn, &outside})
        ASSERT_NE(h->GetObject(), nullptr);
    HandleLock<TestResource> lock(locked.GetHandleObjectInfo());
    drawn.GetHandleObjectInfo()->mLastRenderFrame = GetRenderPassCounter();
    const int live = Streamed::sLive;

    w.mDir->UnmountChildren();

    EXPECT_EQ(Streamed::sLive, live - 1);
    EXPECT_EQ(gSourcesAtDestruction, std::vector<String>{"pack.pak\\"});
    EXPECT_TRUE(streamed.GetHandleObjectInfo()->HasFlags(CacheRecord::eObjInfo_Unloaded));
    EXPECT_TRUE(w.mCache.ExistObject("song.tstr"));
    EXPECT_NE(locked.GetHandleObjectInfo()->mpObject, nullptr);
    EXPECT_NE(drawn.GetHandleObjectInfo()->mpObject, nullptr);
    EXPECT_NE(outside.GetHandleObjectInfo()->mpObject, nullptr);
    EXPECT_EQ(idle.GetHandleObjectInfo()->mpObject, nullptr); // never loaded: nothing to do

    // Its file is gone with the directory: the next use fails cleanly.
    EXPECT_EQ(streamed.GetObject(), nullptr);
    EXPECT_TRUE(streamed.GetHandleObjectInfo()->HasFlags(CacheRecord::eObjInfo_LoadFailed));
    drawn.GetHandleObjectInfo()->mLastRenderFrame = CacheRecord::kNeverRendered;
}
