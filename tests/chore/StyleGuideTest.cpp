// Style guides: classes found by name before alternates, groups, class references fixed up from an
// index, and the ".style" file written and read back, damaged files failing with one report.
#include <gtest/gtest.h>

#include <vector>

#include "chore/StyleGuide.h"
#include "object/MetaStream.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

ActingPaletteClass* AddClass(StyleGuide& guide, const char* name, int32_t id,
                             std::vector<const char*> alternates) {
    Ptr<ActingPaletteClass> c(new ActingPaletteClass());
    c->mName = name;
    c->mClassID = id;
    for (const char* a : alternates)
        c->mAlternateNames.PushBack(a);
    guide.mPaletteClasses.PushBack(c);
    return c.get();
}

void MakeGuide(StyleGuide& guide) {
    guide.mName = "hero.style";
    AddClass(guide, "Calm", 11, {"angry"});
    ActingPaletteClass* const angry = AddClass(guide, "Angry", 22, {});
    AddClass(guide, "Sad", 33, {"gloomy", "down"});
    for (const char* name : {"idle", "talk"}) {
        Ptr<ActingPaletteGroup> g(new ActingPaletteGroup());
        g->mName = name;
        g->mGroupID = angry->mGroups.GetSize() + 100;
        angry->mGroups.PushBack(g);
    }
    angry->mDefaultGroupIndex = 1;
}

std::vector<uint8_t> WriteGuide(StyleGuide& guide) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    EXPECT_TRUE(cvtest::OpenWrite(s, bytes, cvtest::Format::Plain));
    EXPECT_TRUE(guide.Serialize(s));
    EXPECT_TRUE(s.Close());
    return bytes;
}

TEST(StyleGuideTest, NamesBeforeAlternates) {
    StyleGuide guide;
    MakeGuide(guide);
    EXPECT_EQ(guide.FindPaletteClass("ANGRY")->mClassID, 22); // "Calm" lists it as an alternate
    EXPECT_EQ(guide.FindPaletteClass("down")->mClassID, 33);
    EXPECT_EQ(guide.FindPaletteClass("happy"), nullptr);
    ActingPaletteClass* const angry = guide.FindPaletteClass("Angry");
    EXPECT_EQ(angry->FindPaletteGroup("IDLE")->mGroupID, 100);
    EXPECT_EQ(angry->GetDefaultPaletteGroup()->mName, String("talk"));
    EXPECT_EQ(guide.FindPaletteClass("Calm")->GetDefaultPaletteGroup(), nullptr);
}

TEST(StyleGuideTest, ReferenceWithIndexTakesThatClassesId) {
    StyleGuide guide;
    MakeGuide(guide);
    StyleGuideRef ref;
    ref.mPaletteClassIndex = 2;
    EXPECT_EQ(ref.GetPaletteClass(guide)->mName, String("Sad"));
    EXPECT_EQ(ref.mPaletteClassID, 33);
    EXPECT_EQ(ref.mPaletteClassIndex, -1);
    StyleGuideRef outside;
    outside.mPaletteClassIndex = 9;
    outside.mPaletteClassID = 22;
    outside.FixUpIndex(guide);
    EXPECT_EQ(outside.mPaletteClassID, 22);
    EXPECT_EQ(outside.mPaletteClassIndex, -1);
}

TEST(StyleGuideTest, WrittenGuideReadsBackMemberByMember) {
    StyleGuide written;
    MakeGuide(written);
    std::vector<uint8_t> bytes = WriteGuide(written);
    StyleGuide read;
    MetaStream s;
    ASSERT_TRUE(cvtest::OpenRead(s, bytes));
    ASSERT_TRUE(read.Serialize(s));
    EXPECT_EQ(read.mName, written.mName);
    ASSERT_EQ(read.mPaletteClasses.GetSize(), 3);
    for (int32_t i = 0; i < 3; ++i) {
        const ActingPaletteClass& a = *written.mPaletteClasses[i];
        const ActingPaletteClass& b = *read.mPaletteClasses[i];
        EXPECT_EQ(a.mName, b.mName);
        EXPECT_EQ(a.mClassID, b.mClassID);
        EXPECT_EQ(a.mDefaultGroupIndex, b.mDefaultGroupIndex);
        ASSERT_EQ(a.mAlternateNames.GetSize(), b.mAlternateNames.GetSize());
        for (int32_t n = 0; n < a.mAlternateNames.GetSize(); ++n)
            EXPECT_EQ(a.mAlternateNames[n], b.mAlternateNames[n]);
        ASSERT_EQ(a.mGroups.GetSize(), b.mGroups.GetSize());
        for (int32_t g = 0; g < a.mGroups.GetSize(); ++g) {
            EXPECT_EQ(a.mGroups[g]->mName, b.mGroups[g]->mName);
            EXPECT_EQ(a.mGroups[g]->mGroupID, b.mGroups[g]->mGroupID);
        }
    }
}

TEST(StyleGuideTest, DamagedFilesFailWithOneError) {
    StyleGuide written;
    MakeGuide(written);
    const std::vector<uint8_t> bytes = WriteGuide(written);
    for (size_t cut = 1; cut < bytes.size(); cut += 5) {
        std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + cut);
        MetaStream s;
        if (!cvtest::OpenRead(s, damaged))
            continue;
        StyleGuide read;
        cvtest::ConsoleErrorCount errors;
        EXPECT_FALSE(read.Serialize(s)) << cut;
        EXPECT_EQ(errors.Errors(), 1) << cut;
        EXPECT_EQ(read.mPaletteClasses.GetSize(), 0) << cut;
    }
}

} // namespace
