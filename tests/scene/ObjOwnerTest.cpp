// Object data: lookups by type and name (the oldest match), creation on demand through the type's
// description, types that make no objects, and deletion newest first.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/SizeClassPool.h"
#include "object/MetaClassTable.h"
#include "scene/ObjOwner.h"

namespace {

std::vector<std::string> gDeleted;

// A module object that notes its death under its label.
struct Module {
    std::string mLabel = "default";
    ~Module() { gDeleted.push_back(mLabel); }
};
struct OtherModule {
    int mValue = 0;
};
// Notes, as it goes, what its owner still holds.
struct Watcher {
    ObjOwner* mpOwner = nullptr;
    ~Watcher();
};
// A type whose description makes no objects.
struct Unmakeable {
    int mValue = 0;
};

const MetaObjectFunctionTable kNoNew{nullptr,
                                     MetaClassObjectFunctions<Unmakeable>::Delete,
                                     MetaClassObjectFunctions<Unmakeable>::Construct,
                                     MetaClassObjectFunctions<Unmakeable>::CopyConstruct,
                                     MetaClassObjectFunctions<Unmakeable>::Destroy,
                                     nullptr};

} // namespace

template <> struct MetaTypeTable<Module> {
    static constexpr const char* kName = "struct objownertest::Module";
};
template <> struct MetaTypeTable<OtherModule> {
    static constexpr const char* kName = "struct objownertest::OtherModule";
};
template <> struct MetaTypeTable<Watcher> {
    static constexpr const char* kName = "struct objownertest::Watcher";
};
template <> struct MetaTypeTable<Unmakeable> {
    static constexpr const char* kName = "struct objownertest::Unmakeable";
    static constexpr const MetaObjectFunctionTable* kFunctions = &kNoNew;
};

namespace {

Watcher::~Watcher() {
    gDeleted.push_back(mpOwner->GetObjData<Module>(Symbol(), false) ? "module present" : "module gone");
    gDeleted.push_back(mpOwner->GetObjData<Watcher>(Symbol(), false) ? "watcher present" : "watcher gone");
}

// Objects on the global heap, as the descriptions' Delete frees them.
Module* NewModule(const char* label) {
    Module* const module = static_cast<Module*>(GetMetaClassDescription<Module>()->New());
    module->mLabel = label;
    return module;
}

class ObjOwnerTest : public ::testing::Test {
protected:
    void SetUp() override { gDeleted.clear(); }
};

// Two entries of one type and name: the lookup sees the older one, whatever else lies between.
TEST_F(ObjOwnerTest, LookupFindsTheOldestMatch) {
    struct Case {
        const char* what;
        const char* firstName;
        const char* secondName;
        const char* wantedName;
        const char* found; // label, or null
    };
    const Case cases[] = {
        {"same name", "", "", "", "first"},
        {"same name, named", "camera", "camera", "camera", "first"},
        {"name folds case", "camera", "CAMERA", "Camera", "first"},
        {"second name only", "light", "camera", "camera", "second"},
        {"neither name", "light", "mesh", "camera", nullptr},
    };
    for (const Case& c : cases) {
        ObjOwner owner;
        // Another type under the wanted name.
        owner.AddObjData(static_cast<OtherModule*>(GetMetaClassDescription<OtherModule>()->New()),
                         Symbol(c.wantedName));
        Module* const first = owner.AddObjData(NewModule("first"), Symbol(c.firstName));
        Module* const second = owner.AddObjData(NewModule("second"), Symbol(c.secondName));
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(owner.GetObjDataCount(), 3);
        Module* const found = owner.GetObjData<Module>(Symbol(c.wantedName), false);
        if (c.found)
            EXPECT_EQ(found ? found->mLabel : std::string("(none)"), c.found) << c.what;
        else
            EXPECT_EQ(found, nullptr) << c.what;
        EXPECT_EQ(owner.GetObjDataCount(), 3) << c.what;
    }
}

// Creation on demand makes exactly one object; later lookups return it.
TEST_F(ObjOwnerTest, CreateOnDemandOnce) {
    ObjOwner owner;
    EXPECT_EQ(owner.GetObjData<Module>(Symbol(), false), nullptr);
    EXPECT_EQ(owner.GetObjDataCount(), 0);
    Module* const made = owner.GetObjData<Module>(Symbol(), true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->mLabel, "default");
    EXPECT_EQ(owner.GetObjData<Module>(Symbol(), true), made);
    EXPECT_EQ(owner.GetObjData<Module>(Symbol(), false), made);
    EXPECT_EQ(owner.GetObjDataCount(), 1);
    // Another name is another object.
    Module* const named = owner.GetObjData<Module>(Symbol("named"), true);
    EXPECT_NE(named, made);
    EXPECT_EQ(owner.GetObjDataCount(), 2);
}

// A type whose description makes no objects attaches nothing, however often it is asked.
TEST_F(ObjOwnerTest, TypeWithoutNewAttachesNothing) {
    ObjOwner owner;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(owner.GetObjData<Unmakeable>(Symbol(), true), nullptr);
    EXPECT_EQ(owner.GetObjDataCount(), 0);
    // An object of the type made elsewhere can still be attached and found.
    Unmakeable* const given = static_cast<Unmakeable*>(MetaClassObjectFunctions<Unmakeable>::New());
    EXPECT_EQ(owner.AddObjData(given, Symbol()), given);
    EXPECT_EQ(owner.GetObjData<Unmakeable>(Symbol(), true), given);
    EXPECT_EQ(owner.GetObjDataCount(), 1);
    // Nothing to attach: refused.
    EXPECT_EQ(owner.AddObjData<Module>(nullptr, Symbol()), nullptr);
    EXPECT_EQ(owner.GetObjDataCount(), 1);
}

// Entries go newest first, each with its object, whether asked for or with the owner.
TEST_F(ObjOwnerTest, DeletionNewestFirst) {
    {
        ObjOwner owner;
        owner.AddObjData(NewModule("A"), Symbol());
        owner.AddObjData(NewModule("B"), Symbol("b"));
        owner.AddObjData(NewModule("C"), Symbol());
        owner.DeleteAllObjData();
        EXPECT_EQ(gDeleted, (std::vector<std::string>{"C", "B", "A"}));
        EXPECT_EQ(owner.GetObjDataCount(), 0);
        EXPECT_EQ(owner.GetObjData<Module>(Symbol(), false), nullptr);
        owner.AddObjData(NewModule("D"), Symbol());
        owner.AddObjData(NewModule("E"), Symbol());
    }
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"C", "B", "A", "E", "D"}));
}

// An object that looks at its owner while it goes finds itself gone and the older entries still there.
TEST_F(ObjOwnerTest, ObjectsGoingSeeOlderEntries) {
    ObjOwner owner;
    owner.AddObjData(NewModule("module"), Symbol());
    Watcher* const watcher = static_cast<Watcher*>(GetMetaClassDescription<Watcher>()->New());
    watcher->mpOwner = &owner;
    ASSERT_EQ(owner.AddObjData(watcher, Symbol()), watcher);
    owner.DeleteAllObjData();
    EXPECT_EQ(gDeleted, (std::vector<std::string>{"module present", "watcher gone", "module"}));
}

// Entries come from the shared pool that fits them and go back to it.
TEST_F(ObjOwnerTest, EntriesReturnToTheirPool) {
    SizeClassPool* const pool = SizeClassPool::FindForSize(static_cast<int>(sizeof(ObjData)));
    ASSERT_NE(pool, nullptr);
    SizeClassPool::FlushThreadCaches();
    const int before = pool->UsedBytes();
    {
        ObjOwner owner;
        for (int i = 0; i < 10; ++i)
            owner.AddObjData(NewModule("pooled"), Symbol());
        SizeClassPool::FlushThreadCaches();
        EXPECT_EQ(pool->UsedBytes(), before + 10 * pool->GetElementSize());
    }
    SizeClassPool::FlushThreadCaches();
    EXPECT_EQ(pool->UsedBytes(), before);
}

} // namespace
