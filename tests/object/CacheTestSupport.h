// Test helpers for handles and the object cache: two described resource types (a plain one and one
// that holds graphics memory like a texture), a game folder with a cache on a clock the test drives, and
// the memory ballast that sets how much of the budget is free.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "foundation/FrameTiming.h"
#include "foundation/String.h"
#include "object/CacheServices.h"
#include "object/Handle.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaOperationData.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/DescribedTypes.h"
#include "tests/support/TempDir.h"

namespace cvtest {

// What the resource types' operations saw.
struct ResourceCalls {
    int mLocks = 0;
    int mUnlocks = 0;
    int mSetObjectInfo = 0;
    int mSetObjectName = 0;
    String mLastObjectName;
    HandleObjectInfo* mpLastRecord = nullptr;
};
inline ResourceCalls gResourceCalls;

// A resource read from ".tres" files.
struct TestResource {
    int32_t mValue = 0;
    String mText;
    static inline int sLive = 0;
    TestResource() { ++sLive; }
    TestResource(const TestResource& o) : mValue(o.mValue), mText(o.mText) { ++sLive; }
    ~TestResource() { --sLive; }
};

// A resource of ".ttex" files that holds graphics memory from the moment its record takes it until it
// is destroyed, the way a texture does.
struct TestTexture {
    int32_t mBytes = 0;
    int64_t mAccounted = 0;
    static inline int sLive = 0;
    TestTexture() { ++sLive; }
    TestTexture(const TestTexture& o) : mBytes(o.mBytes) { ++sLive; }
    ~TestTexture() {
        ModifyGraphicsMemoryInUse(-mAccounted);
        --sLive;
    }
};

inline int ResourceLock(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    ++gResourceCalls.mLocks;
    return eMetaOp_Succeed;
}
inline int ResourceUnlock(void*, MetaClassDescription*, MetaMemberDescription*, void*) {
    ++gResourceCalls.mUnlocks;
    return eMetaOp_Succeed;
}
inline int ResourceSetObjectInfo(void*, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    ++gResourceCalls.mSetObjectInfo;
    gResourceCalls.mpLastRecord = static_cast<HandleObjectInfo*>(ud);
    return eMetaOp_Succeed;
}
inline int ResourceSetObjectName(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    ++gResourceCalls.mSetObjectName;
    gResourceCalls.mLastObjectName = *static_cast<const String*>(ud);
    static_cast<TestResource*>(obj)->mText = *static_cast<const String*>(ud);
    return eMetaOp_Succeed;
}
// The texture tells its record (and the renderer's count) how much graphics memory it holds.
inline int TextureSetObjectInfo(void* obj, MetaClassDescription*, MetaMemberDescription*, void* ud) {
    auto* t = static_cast<TestTexture*>(obj);
    ModifyGraphicsMemoryInUse(t->mBytes - t->mAccounted);
    t->mAccounted = t->mBytes;
    static_cast<HandleObjectInfo*>(ud)->SetGraphicsMemorySize(uint64_t(t->mBytes));
    return eMetaOp_Succeed;
}

} // namespace cvtest

template <> struct MetaTypeTable<cvtest::TestResource> {
    static constexpr const char* kName = "struct cvtest::TestResource";
    static constexpr const char* kExtension = "tres";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_Lock, cvtest::ResourceLock},
        {eMetaOp_Unlock, cvtest::ResourceUnlock},
        {eMetaOp_SetObjectInfo, cvtest::ResourceSetObjectInfo},
        {eMetaOp_SetObjectName, cvtest::ResourceSetObjectName},
    };
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&cvtest::TestResource::mValue>("mValue"),
        MetaMember<&cvtest::TestResource::mText>("mText"),
    };
};

template <> struct MetaTypeTable<cvtest::TestTexture> {
    static constexpr const char* kName = "struct cvtest::TestTexture";
    static constexpr const char* kExtension = "ttex";
    static constexpr MetaOperationEntry kOperations[] = {
        {eMetaOp_SetObjectInfo, cvtest::TextureSetObjectInfo}};
    static constexpr MetaMemberEntry kMembers[] = {MetaMember<&cvtest::TestTexture::mBytes>("mBytes")};
};

namespace cvtest {

// A clock the test moves by hand.
inline double gCacheNow = 0.0;
inline double CacheNow() {
    return gCacheNow;
}

// A game folder searched by the file system and a cache on the hand-moved clock. The memory ballast
// (graphics memory the test adds) is taken back at the end.
struct CacheWorld {
    TempDir mTemp;
    FileSysBase mFs{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* mDir;
    ObjCacheManager mCache;
    int64_t mBallast = 0;

    CacheWorld() {
        mTemp.WriteFile("game/readme.txt", "x");
        mDir = new DirectoryWin32(String(mTemp.Path()) + "/game", true);
        mFs.AddDirectory(mDir, false);
        mFs.SetLocation(2, mDir);
        RegisterMetaClassDescriptions();
        GetMetaClassDescription<TestResource>();
        GetMetaClassDescription<TestTexture>();
        gResourceCalls = ResourceCalls{};
        gCacheNow = 0.0;
        mCache.SetClock(&CacheNow);
    }
    ~CacheWorld() {
        mCache.Shutdown();
        ModifyGraphicsMemoryInUse(-mBallast);
        mFs.Shutdown();
        delete mDir;
    }

    // Writes a resource file into the game folder through a stream.
    bool WriteResource(const char* name, int32_t value, const char* text = "") {
        TestResource r;
        r.mValue = value;
        r.mText = text;
        return WriteObject(name, &r, GetMetaClassDescription<TestResource>());
    }
    bool WriteTexture(const char* name, int32_t bytes) {
        TestTexture t;
        t.mBytes = bytes;
        return WriteObject(name, &t, GetMetaClassDescription<TestTexture>());
    }
    static bool WriteObject(const char* name, void* obj, MetaClassDescription* d) {
        MetaStream s;
        return s.Open(name, MetaStream::eMetaStream_Write) && PerformMetaSerialize(s, obj, d) && s.Close();
    }

    // A texture of `bytes` graphics bytes registered under name, made in memory.
    HandleObjectInfo* AddTexture(const char* name, int32_t bytes) {
        auto* t = static_cast<TestTexture*>(GetMetaClassDescription<TestTexture>()->New());
        t->mBytes = bytes;
        return mCache.AddObject(name, t, GetMetaClassDescription<TestTexture>());
    }

    // Moves the ballast so that the cache sees `bytes` free.
    void SetFreeMemory(int64_t bytes) {
        const int64_t delta = ObjCacheManager::GetFreeMemory() - bytes;
        ModifyGraphicsMemoryInUse(delta);
        mBallast += delta;
    }
};

// Advances the engine frame counter so that records stamped now count as unused.
inline void SkipFrames(int frames) {
    for (int i = 0; i < frames; ++i)
        AdvanceFrameCounter();
}

} // namespace cvtest
