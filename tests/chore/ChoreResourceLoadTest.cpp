// Chores and style guides as resources: loaded by name through the object cache, named by AnimOrChore,
// a chore's rows taken from another chore by name, chores made in memory with their own handle and kept as
// object data, and a resource's property set and embedded object stored with it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/AnimOrChore.h"
#include "anim/values/AnimatedValueDescriptions.h"
#include "chore/Chore.h"
#include "chore/ChoreMeta.h"
#include "chore/StyleGuide.h"
#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaIntrinsics.h"
#include "object/MetaOperation.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "scene/ObjOwner.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"
#include "tests/support/TempDir.h"

namespace choretest {
// An object a chore resource may embed, as the look-at or inverse-kinematics objects are.
struct EmbeddedProbe {
    int32_t mStrength = 0;
};
} // namespace choretest

template <> struct MetaTypeTable<choretest::EmbeddedProbe> {
    static constexpr const char* kName = "class ChoreTestEmbeddedProbe";
    static constexpr MetaMemberEntry kMembers[] = {
        MetaMember<&choretest::EmbeddedProbe::mStrength>("mStrength")};
};

namespace {

using choretest::EmbeddedProbe;

// A file written through the type's description, as the cache reads it back.
std::vector<uint8_t> WriteResource(void* object, MetaClassDescription* type) {
    MetaStreamMemoryFile file("resource");
    MetaStream stream;
    EXPECT_TRUE(stream.OpenFromFile(&file, MetaStream::eMetaStream_Write));
    EXPECT_TRUE(PerformMetaSerialize(stream, object, type));
    EXPECT_TRUE(stream.Close());
    return file.Bytes();
}

// The same in the plain form, whose bytes a test can change in place.
std::vector<uint8_t> WritePlain(void* object, MetaClassDescription* type) {
    std::vector<uint8_t> bytes;
    MetaStream stream;
    EXPECT_TRUE(cvtest::OpenWrite(stream, bytes, cvtest::Format::Plain));
    EXPECT_TRUE(PerformMetaSerialize(stream, object, type));
    EXPECT_TRUE(stream.Close());
    return bytes;
}

bool ReadResource(std::vector<uint8_t> bytes, void* object, MetaClassDescription* type) {
    MetaStream stream;
    return cvtest::OpenRead(stream, bytes) && PerformMetaSerialize(stream, object, type) &&
           !stream.HasError();
}

// The game folder the cache loads from, with the chore types described.
class ChoreResources : public ::testing::Test {
protected:
    ChoreResources() {
        mTemp.WriteFile("game/readme.txt", "x");
        mpDir = new DirectoryWin32(String(mTemp.Path()) + "/game", true);
        mFs.AddDirectory(mpDir, false);
        mFs.SetLocation(FileSysBase::eLocation_Pack, mpDir);
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
        RegisterChoreDescriptions();
    }
    ~ChoreResources() override {
        mCache.Shutdown();
        mFs.Shutdown();
        delete mpDir;
    }

    void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) const {
        mTemp.WriteFile("game/" + name, std::string(bytes.begin(), bytes.end()));
    }

    // greet.chore: the hero and the camera play a 2.5-second wave.
    void WriteGreeting() {
        Chore greet;
        greet.mName = "greet.chore";
        ChoreResource* const wave = greet.GetResource(greet.AddResource("wave.anm"));
        wave->mResLength = 2.5f;
        ChoreResource::Block block;
        block.mEndTime = 2.5f;
        wave->mBlocks.PushBack(block);
        greet.GetAgent(greet.AddAgent("Hero"))->AddResource(0);
        greet.AddAgent("Camera");
        greet.SetLength(0.0f);
        WriteFile("greet.chore", WriteResource(&greet, GetMetaClassDescription<Chore>()));
    }

    cvtest::TempDir mTemp;
    FileSysBase mFs{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* mpDir = nullptr;
    ObjCacheManager mCache;
};

TEST_F(ChoreResources, ChoresAndStyleGuidesLoadByName) {
    WriteGreeting();
    StyleGuide guide;
    guide.mName = "hero.style";
    Ptr<ActingPaletteClass> angry(new ActingPaletteClass());
    angry->mName = "Angry";
    guide.mPaletteClasses.PushBack(angry);
    WriteFile("hero.style", WriteResource(&guide, GetMetaClassDescription<StyleGuide>()));

    cvtest::ConsoleErrorCount errors;
    const Handle<Chore> chore(String("GREET.chore"));
    ASSERT_NE(chore.GetObject(), nullptr);
    EXPECT_EQ(chore.GetObject()->GetNumAgents(), 2);
    EXPECT_EQ(chore.GetObject()->mLength, 2.5f);
    const Handle<StyleGuide> style(String("hero.style"));
    ASSERT_NE(style.GetObject(), nullptr);
    EXPECT_NE(style.GetObject()->FindPaletteClass("angry"), nullptr);
    EXPECT_EQ(errors.Errors(), 0);
}

TEST_F(ChoreResources, DamagedChoreFileLoadsNothingWithOneError) {
    Chore chore;
    chore.mName = "broken.chore";
    chore.AddAgent("Hero");
    std::vector<uint8_t> bytes = WriteResource(&chore, GetMetaClassDescription<Chore>());
    bytes.resize(bytes.size() - 6);
    WriteFile("broken.chore", bytes);
    cvtest::ConsoleErrorCount errors;
    const Handle<Chore> broken(String("broken.chore"));
    EXPECT_EQ(broken.GetObject(), nullptr);
    EXPECT_EQ(errors.Errors(), 1);
}

// AnimOrChore's chore half: named, resolved (loading on demand), its length from the chore, and the
// operations it hands to its halves.
TEST_F(ChoreResources, AnimOrChoreResolvesItsChore) {
    WriteGreeting();
    AnimOrChore greeting;
    greeting.SetName("greet.chore");
    EXPECT_TRUE(greeting.mhAnim.IsEmpty());
    EXPECT_TRUE(greeting.IsValid());
    EXPECT_EQ(greeting.GetLength(), 2.5f);
    MetaClassDescription* type = nullptr;
    EXPECT_EQ(greeting.GetObject(&type), greeting.mhChore.GetObject());
    EXPECT_EQ(type, GetMetaClassDescription<Chore>());

    MetaClassDescription* const description = GetMetaClassDescription<AnimOrChore>();
    float visit = 1.0f;
    EXPECT_EQ(RunMetaOperation(&greeting, description, nullptr, eMetaOp_LoadDependentResources, nullptr),
              eMetaOp_Succeed);
    EXPECT_EQ(RunMetaOperation(&greeting, description, nullptr, eMetaOp_VisitHandles, &visit),
              eMetaOp_Succeed);

    AnimOrChore missing;
    missing.SetName("missing.chore");
    cvtest::ConsoleErrorCount errors;
    EXPECT_FALSE(missing.IsValid());
    EXPECT_TRUE(missing.IsEmpty());
    EXPECT_EQ(missing.GetLength(), 0.0f);
    EXPECT_EQ(RunMetaOperation(&missing, description, nullptr, eMetaOp_LoadDependentResources, nullptr),
              eMetaOp_Fail);

    AnimOrChore same;
    same.SetChore(greeting.mhChore);
    EXPECT_TRUE(same == greeting);
    EXPECT_FALSE(same == missing);

    greeting.Lock();
    HandleObjectInfo* const record = greeting.mhChore.GetHandleObjectInfo();
    EXPECT_EQ(record->mLockCount, 1);
    greeting.Clear();
    EXPECT_EQ(record->mLockCount, 0);
    EXPECT_FALSE(greeting.IsLocked());
    EXPECT_TRUE(greeting.mhChore.IsEmpty());
}

// Flag 1 with a chore's name adds the rows of that chore this one lacks; without it, or with another
// resource's name, the rows stay.
TEST_F(ChoreResources, AddResourceFlagOneAddsTheNamedChoresMissingRows) {
    WriteGreeting();
    struct Case {
        const char* name;
        uint32_t flags;
        std::vector<std::string> rows;
    };
    const Case cases[] = {
        {"greet.chore", Chore::eAddResourceAddAgents, {"camera", "Hero"}},
        {"GREET.CHORE", 3, {"camera", "Hero"}},
        {"greet.chore", 0, {"camera"}},
        {"wave.anm", Chore::eAddResourceAddAgents, {"camera"}},
        {"missing.chore", Chore::eAddResourceAddAgents, {"camera"}},
    };
    for (const Case& c : cases) {
        Chore chore;
        chore.AddAgent("camera");
        EXPECT_EQ(chore.AddResource(c.name, c.flags), 0) << c.name;
        EXPECT_EQ(chore.GetNumResources(), 1) << c.name;
        DCArray<String> names;
        chore.GetAgentNames(names);
        std::vector<std::string> rows;
        for (int32_t i = 0; i < names.GetSize(); ++i)
            rows.push_back(names[i].c_str());
        EXPECT_EQ(rows, c.rows) << c.name << " " << c.flags;
    }
}

// A chore made in memory: a handle with no file behind it, the chore's own handle, and the chore kept as
// object data by its owner, which deletes it.
TEST_F(ChoreResources, InMemoryChoreHasItsOwnHandleAndIsObjectData) {
    const Symbol name("Exchange-generated chore");
    HandleObjectInfo* record = nullptr;
    {
        ObjOwner controller;
        Chore* const chore = new Chore();
        chore->SetLength(100.0f);
        chore->SetLength(-1.0f);
        EXPECT_EQ(chore->mLength, 0.0f);
        const Handle<Chore> handle =
            Handle<Chore>::CreateForObject(String(), GetMetaClassDescription<Chore>(), chore);
        ASSERT_FALSE(handle.IsEmpty());
        EXPECT_EQ(handle.GetObject(), chore);
        chore->SetOwnHandle(handle);
        record = handle.GetHandleObjectInfo();
        EXPECT_EQ(record->mHandleCount, 3); // this handle, the own handle, and the chore's hold on its record
        EXPECT_EQ(controller.AddObjData(chore, name), chore);
        EXPECT_EQ(controller.GetObjData<Chore>(name, false), chore);
        EXPECT_EQ(controller.GetObjData<Chore>(Symbol("another"), false), nullptr);
        controller.GetObjData<Chore>(name, false)->SetOwnHandle(Handle<Chore>());
        EXPECT_TRUE(chore->GetOwnHandle().IsEmpty());
        EXPECT_EQ(record->mHandleCount, 2);
    }
}

// A handle kept after the in-memory chore it names has gone (the owner that kept it as object data ended,
// the chore's own handle cleared first) names no object: it never hands out the freed chore.
TEST_F(ChoreResources, HandleOutlivingItsInMemoryChoreNamesNothing) {
    Handle<Chore> kept;
    {
        ObjOwner controller;
        Chore* const chore = new Chore();
        const Handle<Chore> handle =
            Handle<Chore>::CreateForObject(String(), GetMetaClassDescription<Chore>(), chore);
        chore->SetOwnHandle(handle);
        kept = handle;
        controller.AddObjData(chore, Symbol("Exchange-generated chore"));
        chore->SetOwnHandle(Handle<Chore>());
        EXPECT_EQ(kept.GetObject(), chore);
    }
    EXPECT_EQ(kept.GetObject(), nullptr);
}

// A resource's property set and embedded object go into the file with it; a stored object of a class
// that no library allows to be embedded fails the file with one error.
TEST_F(ChoreResources, PropertiesAndEmbeddedObjectAreStored) {
    ChoreResource::AddEmbeddedType(GetMetaClassDescription<EmbeddedProbe>());
    Chore written;
    written.mName = "look.chore";
    ChoreResource* const look = written.GetResource(written.AddResource("look"));
    look->mResourceProperties.SetKeyValue<String>(Symbol("Target Agent"), String("Guard"));
    static_cast<EmbeddedProbe*>(look->SetEmbeddedObject(GetMetaClassDescription<EmbeddedProbe>()))
        ->mStrength = 7;
    written.AddResource("plain");
    EXPECT_EQ(written.GetResource(1)->SetEmbeddedObject(GetMetaClassDescription<String>()), nullptr);
    const std::vector<uint8_t> bytes = WritePlain(&written, GetMetaClassDescription<Chore>());

    Chore read;
    ASSERT_TRUE(ReadResource(bytes, &read, GetMetaClassDescription<Chore>()));
    ASSERT_EQ(read.GetNumResources(), 2);
    String target;
    EXPECT_TRUE(read.GetResource(0)->mResourceProperties.GetKeyValue<String>(Symbol("Target Agent"), target));
    EXPECT_EQ(target, "Guard");
    ASSERT_EQ(read.GetResource(0)->GetEmbeddedType(), GetMetaClassDescription<EmbeddedProbe>());
    EXPECT_EQ(static_cast<EmbeddedProbe*>(read.GetResource(0)->GetEmbeddedObject())->mStrength, 7);
    EXPECT_EQ(read.GetResource(1)->GetEmbeddedObject(), nullptr);

    // The class symbol swapped for one of a described type that is not embeddable.
    const uint64_t probe = GetMetaClassDescription<EmbeddedProbe>()->GetTypeSymbol().GetCRC();
    const uint64_t other = GetMetaClassDescription<String>()->GetTypeSymbol().GetCRC();
    std::vector<uint8_t> damaged = bytes;
    // The last place the symbol lies is the resource's (the stream's class table comes first).
    size_t at = damaged.size() - 8;
    while (at > 0 && std::memcmp(&damaged[at], &probe, 8) != 0)
        --at;
    ASSERT_GT(at, 0u);
    std::memcpy(&damaged[at], &other, 8);
    Chore refused;
    cvtest::ConsoleErrorCount errors;
    EXPECT_FALSE(ReadResource(damaged, &refused, GetMetaClassDescription<Chore>()));
    ASSERT_EQ(errors.Errors(), 1);
    EXPECT_NE(errors.Texts().back().find("unknown class"), std::string::npos) << errors.Texts().back();
    EXPECT_EQ(refused.GetNumResources(), 0);
}

} // namespace
