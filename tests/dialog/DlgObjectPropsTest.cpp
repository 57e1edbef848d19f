// Dlg object properties: only sets with own keys are stored, the parents node and child sets take from the
// settings' property groups, old group categories and missing group ids on reading, damaged group maps,
// and the writer of the groups' module files.
#include "dialog/DlgObjectProps.h"

#include "dialog/DlgSystemSettings.h"
#include "filesys/FileSysBase.h"
#include "object/ModulePropertyFile.h"
#include "object/MetaContainers.h"
#include "object/PropertySet.h"
#include "script/LanguageResProxy.h"
#include "tests/dialog/DlgTestKinds.h"
#include "tests/lang/LangTestSupport.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

struct DlgPropsWorld : cvtest::LangWorld {
    DlgPropsWorld() {
        RegisterDlgDescriptions();
        ClearDlgClassRegistry();
        RegisterDlgClasses();
    }
    ~DlgPropsWorld() { ClearDlgClassRegistry(); }
};

using Group = DlgObjectPropsMap::GroupDefinition;

// A user set without own keys is not stored, and the object keeps it after the write.
TEST(DlgObjectPropsStream, EmptySetsAreNotWritten) {
    DlgPropsWorld world;
    DlgObjectProps none;
    DlgObjectProps empty;
    empty.GetOrCreateProps(DlgObjectProps::eUserProps);
    EXPECT_EQ(cvtest::WriteDescribedChecked(empty), cvtest::WriteDescribedChecked(none));
    EXPECT_TRUE(empty.HasProps(DlgObjectProps::eUserProps));
    EXPECT_NE(empty.GetProps(DlgObjectProps::eUserProps), nullptr);

    // Kinds 1 and 4 with keys: read back as those two, no production set.
    DlgObjectProps two;
    two.GetOrCreateProps(DlgObjectProps::eUserProps)->SetKeyValue(Symbol("mood"), int32_t(3));
    two.GetOrCreateProps(DlgObjectProps::eThirdProps)->SetKeyValue(Symbol("tag"), String("x"));
    two.GetOrCreateProps(DlgObjectProps::eProductionProps);
    DlgObjectProps read;
    read.GetOrCreateProps(DlgObjectProps::eProductionProps)->SetKeyValue(Symbol("old"), int32_t(1));
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(two), read));
    EXPECT_EQ(read.mFlags.mFlags, 0x5u);
    EXPECT_EQ(read.GetProps(DlgObjectProps::eProductionProps), nullptr);
    int32_t mood = 0;
    EXPECT_TRUE(read.GetProps(DlgObjectProps::eUserProps)->GetKeyValue(Symbol("mood"), mood, false));
    EXPECT_EQ(mood, 3);
    EXPECT_TRUE(read.GetProps(DlgObjectProps::eThirdProps)->ExistKey(Symbol("tag"), false));

    // Copies own their sets.
    const DlgObjectProps copy(two);
    EXPECT_NE(copy.GetProps(DlgObjectProps::eUserProps), two.GetProps(DlgObjectProps::eUserProps));
    EXPECT_TRUE(copy.GetProps(DlgObjectProps::eUserProps)->ExistKey(Symbol("mood"), false));
    EXPECT_EQ(two.GetOrCreateProps(0x8), nullptr);
    two.ClearProps(DlgObjectProps::eUserProps);
    EXPECT_EQ(two.mFlags.mFlags, 0x6u);
}

// Groups {1000 A, 1001 B, 1002 C, 7 D, 100 E}: a jump node inherits A, B, D; a choice A, C, E; a set two
// groups name is one parent.
TEST(DlgObjectPropsGroups, ParentsFromTheSettings) {
    DlgPropsWorld world;
    for (const char* name : {"a.prop", "b.prop", "c.prop", "d.prop", "e.prop"}) {
        PropertySet set;
        ASSERT_TRUE(world.WriteObject(name, set));
    }
    DlgSystemSettings settings;
    settings.ClearMaps();
    const struct {
        int32_t category;
        const char* set;
    } groups[] = {{1000, "a.prop"}, {1001, "b.prop"}, {1002, "c.prop"},
                  {7, "d.prop"},    {100, "e.prop"},  {7, "a.prop"}};
    for (const auto& g : groups) {
        Group* const group = settings.mPropsMapUser.AddGroup();
        group->mGroupCat = g.category;
        group->mhProps = Handle<PropertySet>(String(g.set));
    }
    EXPECT_EQ(settings.mPropsMapUser.mGroupDefs[5]->miUniqueID, 6);
    ASSERT_TRUE(world.WriteObject("dialog_system_settings.dss", settings));

    auto names = [](const DlgObjectProps& props) {
        std::vector<std::string> out;
        if (PropertySet* const set = props.GetProps(DlgObjectProps::eUserProps))
            for (const Handle<PropertySet>& parent : set->GetParentList())
                out.push_back(parent.GetObjectName().c_str());
        std::sort(out.begin(), out.end());
        return out;
    };
    dlgtest::JumpNode jump;
    jump.OnCreated();
    EXPECT_EQ(names(jump.mDlgObjectProps), (std::vector<std::string>{"a.prop", "b.prop", "d.prop"}));
    EXPECT_FALSE(jump.mDlgObjectProps.HasProps(DlgObjectProps::eProductionProps));
    dlgtest::TestChoice choice;
    choice.OnCreated(true);
    EXPECT_EQ(names(choice.mDlgObjectProps), (std::vector<std::string>{"a.prop", "c.prop", "e.prop"}));
    EXPECT_EQ(choice.mDlgObjID.GetValue(), 0u);

    // Read back through the owner's own operation, the parents are rebuilt.
    dlgtest::JumpNode read;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(jump), read));
    EXPECT_EQ(names(read.mDlgObjectProps), (std::vector<std::string>{"a.prop", "b.prop", "d.prop"}));
}

// Version 1 categories are renumbered on reading; groups stored without an id get the map's next ids.
TEST(DlgObjectPropsGroups, OldCategoriesAndMissingIDs) {
    DlgPropsWorld world;
    DlgObjectPropsMap map;
    for (int32_t category : {1, 3, 7}) {
        Group* const group = map.AddGroup();
        group->mGroupCat = category;
        group->mVer = 1;
        group->miUniqueID = -1;
    }
    map.mGroupDefs[2]->mVer = 2;
    DlgObjectPropsMap read;
    read.AddGroup();
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(map), read));
    ASSERT_EQ(read.mGroupDefs.GetSize(), 3);
    EXPECT_EQ(read.mGroupDefs[0]->mGroupCat, 1000);
    EXPECT_EQ(read.mGroupDefs[0]->mVer, 2);
    EXPECT_EQ(read.mGroupDefs[1]->mGroupCat, 1002);
    EXPECT_EQ(read.mGroupDefs[2]->mGroupCat, 7);
    EXPECT_EQ(read.mGroupDefs[0]->miUniqueID, 1);
    EXPECT_EQ(read.mGroupDefs[2]->miUniqueID, 3);
    EXPECT_EQ(read.AddGroup()->miUniqueID, 4);

    const DlgObjectPropsMap copy(read);
    EXPECT_NE(copy.mGroupDefs[0].get(), read.mGroupDefs[0].get());
    EXPECT_EQ(copy.FindGroup(2)->mGroupCat, 1002);
    read.RemoveGroup(2);
    read.RemoveGroup(99);
    EXPECT_EQ(read.mGroupDefs.GetSize(), 3);
    EXPECT_EQ(read.FindGroup(2), nullptr);
    read.Clear();
    EXPECT_EQ(read.AddGroup()->miUniqueID, 1);
}

// A version 1 category near the top of the range (a damaged settings file) is renumbered as a 32-bit
// processor adds, wrapping round to the negative end, instead of overflowing undefined.
TEST(DlgObjectPropsGroups, OldCategoryAtTheTopWrapsRound) {
    DlgPropsWorld world;
    DlgObjectPropsMap map;
    Group* const group = map.AddGroup();
    group->mGroupCat = 2147483547; // 100 below the largest 32-bit value
    group->mVer = 1;
    DlgObjectPropsMap read;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(map), read));
    ASSERT_EQ(read.mGroupDefs.GetSize(), 1);
    EXPECT_EQ(read.mGroupDefs[0]->mGroupCat, -2147482750); // 899 past it
    EXPECT_EQ(read.mGroupDefs[0]->mVer, 2);
}

// Groups read with their ids keep them, and the map gives out ids after the highest one read: a group
// added after loading, or one stored without an id, never takes the id of a loaded group.
TEST(DlgObjectPropsGroups, IdsStayUniqueAfterReading) {
    DlgPropsWorld world;
    DlgObjectPropsMap map;
    for (int32_t category : {1000, 7, 100})
        map.AddGroup()->mGroupCat = category;
    map.mGroupDefs[1]->miUniqueID = 9;
    map.mGroupDefs[0]->miUniqueID = -1;
    DlgObjectPropsMap read;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(map), read));
    ASSERT_EQ(read.mGroupDefs.GetSize(), 3);
    EXPECT_EQ(read.mGroupDefs[1]->miUniqueID, 9);
    EXPECT_EQ(read.mGroupDefs[2]->miUniqueID, 3);
    EXPECT_EQ(read.mGroupDefs[0]->miUniqueID, 10);
    Group* const added = read.AddGroup();
    EXPECT_EQ(added->miUniqueID, 11);
    added->mGroupCat = 5;
    read.RemoveGroup(3);
    ASSERT_EQ(read.mGroupDefs.GetSize(), 3);
    EXPECT_EQ(read.mGroupDefs[2]->mGroupCat, 5);
    EXPECT_EQ(read.FindGroup(9)->mGroupCat, 7);
}

// A group count past the end and a truncated group each fail with one console error, leaving no groups.
TEST(DlgObjectPropsGroups, DamagedMapsFail) {
    DlgPropsWorld world;
    DlgObjectPropsMap map;
    map.AddGroup()->mGroupCat = 5;
    const std::vector<uint8_t> good = cvtest::WriteDescribedChecked(map);
    const size_t countAt = good.size() - cvtest::PlainBody(good).size();
    std::vector<uint8_t> pastEnd = good;
    pastEnd[countAt + 2] = 0x10;
    const std::vector<uint8_t> truncated(good.begin(), good.end() - 3);
    for (const auto& bytes : {pastEnd, truncated}) {
        DlgObjectPropsMap read;
        read.AddGroup();
        const cvtest::ConsoleErrorCount errors;
        EXPECT_FALSE(cvtest::ReadDescribed(bytes, read));
        EXPECT_EQ(errors.Errors(), 1);
        EXPECT_TRUE(read.mGroupDefs.IsEmpty());
    }
}

// The language references of a set are those of the keys it sees: a key of its own hides a parent's key of
// the same name, also when its own value is no reference.
TEST(DlgObjectPropsLanguage, OwnKeysHideTheParentsReferences) {
    DlgPropsWorld world;
    LanguageResProxy proxy;
    PropertySet parentSet;
    for (const auto& [key, id] : {std::pair{"Line", 10}, {"Caption", 11}, {"Mood", 12}}) {
        proxy.mID = id;
        parentSet.SetKeyValue(Symbol(key), proxy);
    }
    ASSERT_TRUE(world.WriteObject("lines.prop", parentSet));

    DlgObjectProps props;
    PropertySet* const own = props.GetOrCreateProps(DlgObjectProps::eUserProps);
    ASSERT_TRUE(own->AddParent(Handle<PropertySet>(String("lines.prop"))));
    proxy.mID = 20;
    own->SetKeyValue(Symbol("Line"), proxy);
    own->SetKeyValue(Symbol("Caption"), int32_t(5));

    Set<LanguageResProxy*> proxies;
    props.CollectLanguageResProxies(proxies);
    Set<int> ids;
    for (const LanguageResProxy* p : proxies)
        ids.insert(int(p->mID));
    EXPECT_EQ(ids, (Set<int>{12, 20}));
    EXPECT_EQ(proxies.size(), 2u);
}

// The builder writes every missing module file as an empty set and leaves one that exists alone.
TEST(DlgObjectPropsModules, BuilderWritesTheMissingFiles) {
    DlgPropsWorld world;
    PropertySet kept;
    kept.SetKeyValue(Symbol("Kept"), int32_t(9));
    ASSERT_TRUE(WriteModulePropertyFile("module_dlgProps_Jump.prop", kept));
    CreateDlgPropsModules();
    int count = 0;
    const DlgPropsModuleFile* const files = GetDlgPropsModuleFiles(&count);
    ASSERT_EQ(count, 26);
    EXPECT_STREQ(files[0].mpFileName, "module_dlgProps_all.prop");
    EXPECT_EQ(files[25].mCategory, 106);
    for (int i = 0; i < count; ++i)
        EXPECT_TRUE(FileSysBase::Get()->ExistFile(String(files[i].mpFileName))) << files[i].mpFileName;
    PropertySet* const jump = Handle<PropertySet>(String("module_dlgProps_Jump.prop")).GetObject();
    ASSERT_NE(jump, nullptr);
    EXPECT_TRUE(jump->ExistKey(Symbol("Kept"), false));
    PropertySet* const all = Handle<PropertySet>(String("module_dlgProps_all.prop")).GetObject();
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->GetNumKeys(false), 0);
}

} // namespace
