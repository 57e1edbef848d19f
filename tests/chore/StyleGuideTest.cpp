// Style guides: classes found by name before alternates, groups, class references fixed up from an
// index, and the ".style" file written and read back, damaged files failing with one report.
#include <gtest/gtest.h>

#include <vector>

#include "chore/ChoreMeta.h"
#include "chore/StyleGuide.h"
#include "object/MetaClassDescription.h"
#include "object/MetaOperation.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

// Builds small style guides and checks lookup, reference fix-up and the file format on them.
// MakeGuide adds classes and groups through AddClass and AddPaletteGroup, and the ids the tests
// expect follow from the order of those calls. WriteGuide turns a guide into plain bytes in
// memory, which the tests read back whole or cut short. The layout 1 test writes its bytes by hand
// instead, and the reference test finds its guide through the object cache.
ActingPaletteClass* AddClass(StyleGuide& guide, const char* name, std::vector<const char*> alternates) {
    ActingPaletteClass* const c = guide.AddPaletteClass(name);
    for (const char* a : alternates)
        c->mAlternateNames.PushBack(a);
    return c;
}

// Classes Calm (id 1), Angry (2) and Sad (3); Angry's groups idle (1) and talk (2), talk its default.
void MakeGuide(StyleGuide& guide) {
    guide.mName = "hero.style";
    // Calm comes first and carries the alternate "angry", so a search that took the first match of
    // either kind would wrongly return id 1 instead of 2.
    AddClass(guide, "Calm", {"angry"});
    // The guide holds its classes by pointer, so this one stays good while Sad is added below.
    ActingPaletteClass* const angry = AddClass(guide, "Angry", {});
    // With two alternates, finding "down" needs the search to go past the first one.
    AddClass(guide, "Sad", {"gloomy", "down"});
    // This group gets only an idle and the next only a mouth animation, so a mix-up of the two
    // fields or groups shows when the file is read back.
    angry->AddPaletteGroup("idle")->mIdle.SetName("fume.chore");
    ActingPaletteGroup* const talk = angry->AddPaletteGroup("talk");
    talk->mMumbleMouthAnimation.SetName("grumble.anm");
    // The default is stored as the group's id, 2, not as an index. It is not the first group, so
    // the default and the fallback give different answers.
    angry->mDefaultGroupID = talk->miUniqueID;
}

std::vector<uint8_t> WriteGuide(StyleGuide& guide) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    // EXPECT is used because gtest's ASSERT macros return without a value, which a function
    // returning bytes cannot do.
    EXPECT_TRUE(cvtest::OpenWrite(s, bytes, cvtest::Format::Plain));
    EXPECT_TRUE(guide.Serialize(s));
    EXPECT_TRUE(s.Close());
    return bytes;
}

TEST(StyleGuideTest, NamesBeforeAlternates) {
    StyleGuide guide;
    MakeGuide(guide);
    // Name lookup ignores case, for classes here and for groups with "IDLE" below.
    EXPECT_EQ(guide.FindPaletteClass("ANGRY")->miUniqueID, 2); // "Calm" lists it as an alternate
    EXPECT_EQ(guide.FindPaletteClass("down")->miUniqueID, 3);
    EXPECT_EQ(guide.FindPaletteClass("happy"), nullptr);
    ActingPaletteClass* const angry = guide.FindPaletteClass("Angry");
    // Group ids count from 1 within their class, apart from the class ids: Angry is class 2, yet
    // its first group is 1.
    EXPECT_EQ(angry->FindPaletteGroup("IDLE")->miUniqueID, 1);
    EXPECT_EQ(angry->GetDefaultPaletteGroup()->mName, String("talk"));
    angry->mDefaultGroupID = 9; // no such group: the first one
    EXPECT_EQ(angry->GetDefaultPaletteGroup()->mName, String("idle"));
    // With no groups there is nothing to fall back on, so callers must expect null.
    EXPECT_EQ(guide.FindPaletteClass("Calm")->GetDefaultPaletteGroup(), nullptr);
}

// A reference read with class index 2 takes class 2's id from its guide and stores -1; an index past the
// classes only clears.
TEST(StyleGuideTest, ReferenceReadWithIndexTakesThatClassesId) {
    RegisterMetaClassDescriptions();
    RegisterChoreDescriptions();
    ObjCacheManager cache;
    MetaClassDescription* const guideType = GetMetaClassDescription<StyleGuide>();
    auto* const guide = static_cast<StyleGuide*>(guideType->New());
    MakeGuide(*guide);
    // The cache name must match the one in the handles below, or the references would not find
    // this guide.
    cache.AddObject(String("hero.style"), guide, guideType);
    MetaClassDescription* const refType = GetMetaClassDescription<StyleGuideRef>();
    struct Case {
        int32_t mIndex;
        int32_t mExpectedUID;
    };
    // Index 2 is Sad, id 3, and index 0 is Calm, id 1. Index 9 is past the three classes and -1
    // names none, so both keep the written 7, an id no class here has.
    for (const Case c : {Case{2, 3}, Case{0, 1}, Case{9, 7}, Case{-1, 7}}) {
        StyleGuideRef written;
        written.mhStyleGuide = Handle<StyleGuide>(String("hero.style"));
        written.mPaletteClassUID = 7;
        written.mPaletteClassIndex = c.mIndex;
        written.mPalettesUsed.PushBack(true);
        std::vector<uint8_t> bytes;
        {
            MetaStream s;
            ASSERT_TRUE(cvtest::OpenWrite(s, bytes, cvtest::Format::Plain));
            ASSERT_TRUE(PerformMetaSerialize(s, &written, refType));
            ASSERT_TRUE(s.Close());
        }
        StyleGuideRef read;
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenRead(s, bytes));
        // The fix-up happens during this read and looks into the guide, so the guide has to be in
        // the cache by now.
        ASSERT_TRUE(PerformMetaSerialize(s, &read, refType));
        EXPECT_EQ(read.mPaletteClassUID, c.mExpectedUID) << c.mIndex;
        EXPECT_EQ(read.mPaletteClassIndex, -1) << c.mIndex;
        EXPECT_EQ(read.mhStyleGuide.GetObject(), guide);
        ASSERT_EQ(read.mPalettesUsed.GetSize(), 1);
        EXPECT_TRUE(read.mPalettesUsed[0]);
    }
    StyleGuideRef sad;
    sad.mhStyleGuide = Handle<StyleGuide>(String("hero.style"));
    sad.mPaletteClassUID = 3;
    // The class is found by its id alone: 3 is Sad, at index 2.
    EXPECT_EQ(sad.GetPaletteClass()->mName, "Sad");
    EXPECT_EQ(RunMetaOperation(&sad, refType, nullptr, 4, nullptr), eMetaOp_Succeed);
    cache.Shutdown();
}

TEST(StyleGuideTest, WrittenGuideReadsBackMemberByMember) {
    RegisterMetaClassDescriptions();
    RegisterChoreDescriptions();
    ObjCacheManager cache; // the groups' idles bind their names to the cache
    StyleGuide written;
    MakeGuide(written);
    // The bytes are complete here because WriteGuide closes its stream before it returns.
    std::vector<uint8_t> bytes = WriteGuide(written);
    StyleGuide read;
    MetaStream s;
    ASSERT_TRUE(cvtest::OpenRead(s, bytes));
    ASSERT_TRUE(read.Serialize(s));
    EXPECT_EQ(read.mName, written.mName);
    // Ids 1 to 3 are taken. The counter is stored too, so a class added after reading does not
    // reuse one of them.
    EXPECT_EQ(read.miNextUniqueID, 4);
    ASSERT_EQ(read.mPaletteClasses.GetSize(), 3);
    EXPECT_EQ(read.mPaletteClasses[1]->mGroups[0]->mIdle.GetName(), "fume.chore");
    // This group was given no mouth animation, and it must read back empty rather than take the
    // next group's.
    EXPECT_EQ(read.mPaletteClasses[1]->mGroups[0]->mMumbleMouthAnimation.GetName(), "");
    EXPECT_EQ(read.mPaletteClasses[1]->mGroups[1]->mMumbleMouthAnimation.GetName(), "grumble.anm");
    // Reading has to set the handle inside the animation as well as its name.
    EXPECT_EQ(read.mPaletteClasses[1]->mGroups[1]->mMumbleMouthAnimation.mhAnim.GetObjectName(),
              "grumble.anm");
    EXPECT_EQ(read.mVersion, 2);
    for (int32_t i = 0; i < 3; ++i) {
        const ActingPaletteClass& a = *written.mPaletteClasses[i];
        const ActingPaletteClass& b = *read.mPaletteClasses[i];
        EXPECT_EQ(a.mName, b.mName);
        EXPECT_EQ(a.miUniqueID, b.miUniqueID);
        EXPECT_EQ(a.miNextUniqueID, b.miNextUniqueID);
        EXPECT_EQ(a.mDefaultGroupID, b.mDefaultGroupID);
        // Sizes are asserted before the loops, since a shorter array on the read side would be
        // indexed past its end.
        ASSERT_EQ(a.mAlternateNames.GetSize(), b.mAlternateNames.GetSize());
        for (int32_t n = 0; n < a.mAlternateNames.GetSize(); ++n)
            EXPECT_EQ(a.mAlternateNames[n], b.mAlternateNames[n]);
        ASSERT_EQ(a.mGroups.GetSize(), b.mGroups.GetSize());
        for (int32_t g = 0; g < a.mGroups.GetSize(); ++g) {
            EXPECT_EQ(a.mGroups[g]->mName, b.mGroups[g]->mName);
            EXPECT_EQ(a.mGroups[g]->miUniqueID, b.mGroups[g]->miUniqueID);
            EXPECT_EQ(a.mGroups[g]->mIdle.GetName(), b.mGroups[g]->mIdle.GetName());
            EXPECT_EQ(a.mGroups[g]->mMumbleMouthAnimation.GetName(),
                      b.mGroups[g]->mMumbleMouthAnimation.GetName());
        }
    }
}

// A file of layout 1 (groups without a mumble-mouth animation), written field by field as older files
// were: its groups read with an empty one. Versions 0 and 3 are refused with one report.
TEST(StyleGuideTest, FirstLayoutStillReads) {
    RegisterMetaClassDescriptions();
    RegisterChoreDescriptions();
    ObjCacheManager cache;
    // 1 is the old layout that must read; 0 lies below the known versions and 3 just above the
    // current 2.
    for (const int32_t version : {1, 0, 3}) {
        std::vector<uint8_t> bytes;
        {
            MetaStream s;
            ASSERT_TRUE(cvtest::OpenWrite(s, bytes, cvtest::Format::Plain));
            String name("old.style"), className("Calm"), groupName("idle"), idle("rest.anm");
            // The numbers agree with each other: one class with id 1 and one group with id 1, so
            // both next ids are 2 and the default group is 1.
            int32_t v = version, nextClass = 2, classID = 1, nextGroup = 2, defaultGroup = 1, groupID = 1;
            uint32_t classes = 1, alternates = 0, groups = 1;
            // The order of these calls is the file layout: the guide's fields, then a count
            // followed by its classes, and within a class its counts before their entries. Zero
            // alternates means no strings follow that count.
            s.SerializeString(name);
            s.Serialize(v);
            s.Serialize(nextClass);
            s.Serialize(classes);
            s.SerializeString(className);
            s.Serialize(classID);
            s.Serialize(nextGroup);
            s.Serialize(defaultGroup);
            s.Serialize(alternates);
            s.Serialize(groups);
            s.SerializeString(groupName);
            s.Serialize(groupID);
            // The group ends here in layout 1. A reader that expected a mouth animation next would
            // run off the end of the file.
            s.SerializeString(idle);
            ASSERT_TRUE(s.Close());
        }
        StyleGuide read;
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenRead(s, bytes));
        // Created after the stream is open, so it counts only what the guide's own read reports.
        cvtest::ConsoleErrorCount errors;
        const bool ok = read.Serialize(s);
        EXPECT_EQ(ok, version == 1) << version;
        EXPECT_EQ(errors.Errors(), version == 1 ? 0 : 1) << version;
        if (!ok)
            continue;
        ASSERT_EQ(read.mPaletteClasses.GetSize(), 1);
        const ActingPaletteGroup& group = *read.mPaletteClasses[0]->mGroups[0];
        EXPECT_EQ(group.mName, "idle");
        EXPECT_EQ(group.mIdle.GetName(), "rest.anm");
        EXPECT_EQ(group.mMumbleMouthAnimation.GetName(), "");
    }
}

TEST(StyleGuideTest, DamagedFilesFailWithOneError) {
    StyleGuide written;
    MakeGuide(written);
    const std::vector<uint8_t> bytes = WriteGuide(written);
    // Tries lengths 1, 6, 11 and so on, stopping short of the whole file, so the cuts fall inside
    // different fields.
    for (size_t cut = 1; cut < bytes.size(); cut += 5) {
        std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + cut);
        MetaStream s;
        // A cut that already stops the stream from opening is skipped, since the guide's read is
        // what is tested here.
        if (!cvtest::OpenRead(s, damaged))
            continue;
        StyleGuide read;
        cvtest::ConsoleErrorCount errors;
        EXPECT_FALSE(read.Serialize(s)) << cut;
        EXPECT_EQ(errors.Errors(), 1) << cut;
        // Classes read before the cut must not stay behind, so a failed read leaves no half-filled
        // guide.
        EXPECT_EQ(read.mPaletteClasses.GetSize(), 0) << cut;
    }
}

} // namespace
