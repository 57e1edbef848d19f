// The language lookup map: ranges of every set before single ids, only present Dlgs answer, the stored
// form, an empty map, the language lookup's hook and damaged files.
#include "dialog/LanguageLookupMap.h"

#include "lang/LanguageDB.h"
#include "object/MetaContainers.h"
#include "object/MetaHandle.h"
#include "tests/dialog/DlgKindsTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using dlgkinds::KindsWorld;

LanguageLookupMap::DlgIDSet MakeSet(uint32_t min, uint32_t max, std::initializer_list<uint32_t> ids,
                                    const char* dlg) {
    LanguageLookupMap::DlgIDSet set;
    set.mIDRange = {min, max};
    for (uint32_t id : ids)
        set.mAdditionalIDs.insert(ULong32(id));
    set.mhDlg = Handle<Dlg>(String(dlg));
    return set;
}

// Two resources present ("a.dlog", "b.dlog"), one named but absent ("gone.dlog").
struct LookupWorld : KindsWorld {
    Dlg mA;
    Dlg mB;
    LookupWorld() {
        mA.mName = "a.dlog";
        mB.mName = "b.dlog";
        EXPECT_TRUE(WriteObject("a.dlog", mA));
        EXPECT_TRUE(WriteObject("b.dlog", mB));
        Handle<Dlg>(String("a.dlog")).GetObject();
        Handle<Dlg>(String("b.dlog")).GetObject();
    }
};

TEST(LanguageLookupMap, FindDlgCases) {
    LookupWorld world;
    LanguageLookupMap map;
    EXPECT_TRUE(map.FindDlg(0).IsEmpty());
    map.mIDSets.PushBack(MakeSet(0, 0, {50}, "a.dlog"));
    map.mIDSets.PushBack(MakeSet(40, 60, {}, "b.dlog"));
    map.mIDSets.PushBack(MakeSet(70, 80, {}, "gone.dlog"));
    map.mIDSets.PushBack(MakeSet(75, 75, {}, "a.dlog"));
    struct Case {
        uint32_t id;
        const char* dlg; // null: no answer
    };
    const Case cases[] = {
        {0, "a.dlog"},                  // the default range covers 0 only
        {1, nullptr},   {50, "b.dlog"}, // a later range beats an earlier single id
        {60, "b.dlog"},                 // inclusive
        {61, nullptr},  {72, nullptr},  // the only set names an absent Dlg
        {75, "a.dlog"},                 // the absent one is passed over
    };
    for (const Case& c : cases) {
        const Handle<Dlg> found = map.FindDlg(c.id);
        if (!c.dlg) {
            EXPECT_TRUE(found.IsEmpty()) << c.id;
        } else {
            EXPECT_EQ(found.GetObjectName(), String(c.dlg)) << c.id;
        }
    }
}

// Stored and read back the sets keep their ranges, ids and Dlg names; an empty map is one block holding a
// zero count.
TEST(LanguageLookupMap, StoredForm) {
    KindsWorld world;
    LanguageLookupMap map;
    map.mIDSets.PushBack(MakeSet(10, 20, {3, 1}, "intro.dlog"));
    map.mIDSets.PushBack(MakeSet(0, 0, {}, ""));
    LanguageLookupMap read;
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(map), read));
    ASSERT_EQ(read.mIDSets.GetSize(), 2);
    EXPECT_EQ(read.mIDSets[0].mIDRange.min, 10u);
    EXPECT_EQ(read.mIDSets[0].mIDRange.max, 20u);
    EXPECT_EQ(read.mIDSets[0].mAdditionalIDs, (Set<ULong32>{ULong32(1), ULong32(3)}));
    EXPECT_EQ(read.mIDSets[0].mhDlg.GetObjectName(), String("intro.dlog"));
    EXPECT_TRUE(read.mIDSets[1].mhDlg.IsEmpty());

    LanguageLookupMap empty;
    const std::vector<uint8_t> body = cvtest::PlainBody(cvtest::WriteDescribedChecked(empty));
    EXPECT_EQ(body, (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(empty.FindDlg(0).IsEmpty());
}

// The lookup hook answers the database of the Dlg "LanguageLookup.llm" names; none without the map.
TEST(LanguageLookupMap, HookFindsTheDlgsDatabase) {
    LookupWorld world;
    EXPECT_EQ(FindMappedLanguageDatabase(5), nullptr);
    LanguageLookupMap map;
    map.mIDSets.PushBack(MakeSet(1, 9, {}, "a.dlog"));
    ASSERT_TRUE(world.WriteObject("LanguageLookup.llm", map));
    LanguageLookupMap::GetHandle().Reload();
    Dlg* const a = Handle<Dlg>(String("a.dlog")).GetObject();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(FindMappedLanguageDatabase(5), a->GetLangDB());
    EXPECT_EQ(FindMappedLanguageDatabase(10), nullptr);
}

// A set count past the end or a cut block fails the read with one console error.
TEST(LanguageLookupMap, DamagedFilesFail) {
    KindsWorld world;
    LanguageLookupMap map;
    map.mIDSets.PushBack(MakeSet(0x00ABCDEF, 0x00ABCDF0, {7}, "x.dlog"));
    const std::vector<uint8_t> whole = cvtest::WriteDescribedChecked(map);
    std::vector<uint8_t> countPast = whole;
    const long min = dlgkinds::FindU32(whole, 0x00ABCDEF);
    ASSERT_GE(min, 4);
    countPast[min - 4] = 0xFF;
    countPast[min - 3] = 0xFF;
    const std::vector<uint8_t> cut(whole.begin(), whole.end() - 5);
    int file = 0;
    for (const std::vector<uint8_t>& bytes : {countPast, cut}) {
        LanguageLookupMap read;
        EXPECT_FALSE(cvtest::ReadDescribed(bytes, read));
        // Loaded as a resource, the file is refused with one console error.
        const std::string name = "bad" + std::to_string(file++) + ".llm";
        world.WriteBytes(name, bytes);
        const cvtest::ConsoleErrorCount errors;
        EXPECT_EQ(Handle<LanguageLookupMap>(String(name.c_str())).GetObject(), nullptr) << name;
        EXPECT_EQ(errors.Errors(), 1) << name;
    }
}

} // namespace
