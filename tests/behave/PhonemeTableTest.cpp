// The phoneme table and its ".ptable" file: the twelve default phonemes, setting entries (names that
// differ in case share one), the stored bytes of an empty table, files read back equal, damaged files
// refused with one console error, the set-name and dependent-load operations; and the phoneme key's
// text form and its float comparison.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "anim/behave/PhonemeTable.h"
#include "anim/values/DiscreteValueTypes.h"
#include "chore/Chore.h"
#include "object/MetaOperationData.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/behave/BehaveTestSupport.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace cvtest {
namespace {

using PtEntry = PhonemeTable::PhonemeEntry;

std::vector<uint8_t> LastBytes(const std::vector<uint8_t>& bytes, size_t count) {
    return std::vector<uint8_t>(bytes.end() - std::ptrdiff_t(count), bytes.end());
}

class PhonemeTableTest : public BehaveTest {};

TEST(PhonemeTableData, NewTableListsTheTwelveDefaultPhonemes) {
    const PhonemeTable table;
    EXPECT_TRUE(table.mName.empty());
    ASSERT_EQ(table.mAnimations.size(), 12u);
    for (const char* phoneme : {"AA", "EE", "I", "O", "U", "MM", "FV", "TH", "LL", "NN", "SH", "Default"}) {
        const auto entry = table.mAnimations.find(Symbol(phoneme));
        ASSERT_NE(entry, table.mAnimations.end()) << phoneme;
        EXPECT_TRUE(entry->second.mAnimation.GetName().empty()) << phoneme;
        EXPECT_EQ(entry->second.mRelativePriority, 0) << phoneme;
    }
}

TEST_F(PhonemeTableTest, EntriesAreSetByPhonemeIgnoringCase) {
    RegisterMetaClassDescriptions();
    PhonemeTable table;
    table.mAnimations[Symbol("MM")].mRelativePriority = 7;
    table.SetEntryAnimation(Symbol("mm"), Handle<Animation>(String("lips_closed.anm")));
    EXPECT_EQ(table.mAnimations.size(), 12u);
    EXPECT_STREQ(table.GetEntryName(Symbol("MM")).c_str(), "lips_closed.anm");
    EXPECT_EQ(table.mAnimations[Symbol("MM")].mRelativePriority, 7);
    // A chore replaces the animation; a new phoneme gets an entry of its own with priority 0.
    table.SetEntryChore(Symbol("Mm"), Handle<Chore>(String("lips.chore")));
    EXPECT_STREQ(table.GetEntryName(Symbol("MM")).c_str(), "lips.chore");
    EXPECT_TRUE(table.mAnimations[Symbol("MM")].mAnimation.mhAnim.IsEmpty());
    EXPECT_FALSE(table.mAnimations[Symbol("MM")].mAnimation.IsLocked());
    table.SetEntryAnimation(Symbol("WW"), Handle<Animation>(String("round.anm")));
    EXPECT_EQ(table.mAnimations.size(), 13u);
    EXPECT_EQ(table.mAnimations[Symbol("ww")].mRelativePriority, 0);
    // No entry: no name and no length.
    EXPECT_TRUE(table.GetEntryName(Symbol("ZZ")).empty());
    EXPECT_EQ(table.GetEntryLength(Symbol("ZZ")), 0.0f);
}

TEST(PhonemeTableData, Descriptions) {
    RegisterMetaClassDescriptions();
    MetaClassDescription* const d = GetMetaClassDescription<PhonemeTable>();
    EXPECT_STREQ(d->mpExt, "ptable");
    std::vector<std::string> names;
    std::vector<uint32_t> flags;
    for (const MetaMemberDescription* m = d->mpFirstMember; m; m = m->mpNextMember) {
        names.push_back(m->mpName);
        flags.push_back(m->mFlags & 0x20u);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"mName", "mAnimations"}));
    EXPECT_EQ(flags, (std::vector<uint32_t>{0x20u, 0u}));
    for (const int op : {20, 22, 13, 54})
        EXPECT_NE(d->GetOperation(op), nullptr) << op;
    using EntryMap = Map<Symbol, PtEntry>;
    EXPECT_STREQ(GetMetaClassDescription<EntryMap>()->GetTypeName().c_str(),
                 "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>");
    EXPECT_STREQ(GetMetaClassDescription<Handle<PhonemeTable>>()->GetTypeName().c_str(),
                 "Handle<PhonemeTable>");
    // The type lookup's fallback symbol finds the entry map.
    GetMetaClassDescription<EntryMap>();
    const MetaClassDescription* const fallback = MetaClassDescription::FindBySymbol(0x864794AA58A0278BULL);
    ASSERT_NE(fallback, nullptr);
    EXPECT_STREQ(fallback->GetTypeName().c_str(), "Map<Symbol,PhonemeTable::PhonemeEntry,less<Symbol>>");
}

// An empty table is its name's block and a block holding a zero count.
TEST(PhonemeTableData, EmptyTableBytes) {
    RegisterMetaClassDescriptions();
    PhonemeTable table;
    table.mAnimations.clear();
    const std::vector<uint8_t> bytes = WriteDescribedChecked(table);
    EXPECT_EQ(LastBytes(bytes, 16), (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0}));
    table.mName = "m.ptable";
    const std::vector<uint8_t> named = WriteDescribedChecked(table);
    EXPECT_EQ(LastBytes(named, 24), (std::vector<uint8_t>{16,  0,   0,   0,   8, 0, 0, 0, 'm', '.', 'p', 't',
                                                          'a', 'b', 'l', 'e', 8, 0, 0, 0, 0,   0,   0,   0}));
}

PhonemeTable SampleTable() {
    PhonemeTable table;
    table.mName = "hero.ptable";
    table.SetEntryAnimation(Symbol("AA"), Handle<Animation>(String("mouth_aa.anm")));
    table.SetEntryChore(Symbol("MM"), Handle<Chore>(String("mouth_mm.chore")));
    table.mAnimations[Symbol("EE")].mRelativePriority = -3;
    table.mAnimations[Symbol("Default")].mRelativePriority = 2;
    return table;
}

TEST_F(PhonemeTableTest, WrittenTableReadsBackEqual) {
    RegisterMetaClassDescriptions();
    PhonemeTable written = SampleTable();
    const std::vector<uint8_t> bytes = WriteDescribedChecked(written);
    // Read into a table holding other entries: the file's own entries replace them.
    PhonemeTable read;
    read.mAnimations.clear();
    read.SetEntryAnimation(Symbol("ZZ"), Handle<Animation>(String("other.anm")));
    ASSERT_TRUE(ReadDescribed(bytes, read));
    EXPECT_STREQ(read.mName.c_str(), "hero.ptable");
    EXPECT_EQ(read.mAnimations, written.mAnimations);
    EXPECT_EQ(read.mAnimations.size(), 12u);
    EXPECT_STREQ(read.GetEntryName(Symbol("AA")).c_str(), "mouth_aa.anm");
    EXPECT_STREQ(read.mAnimations[Symbol("MM")].mAnimation.mhChore.GetObjectName().c_str(), "mouth_mm.chore");
    EXPECT_EQ(read.mAnimations[Symbol("EE")].mRelativePriority, -3);
    EXPECT_EQ(WriteDescribedChecked(read), bytes);
}

TEST_F(PhonemeTableTest, DamagedFilesAreRefused) {
    RegisterMetaClassDescriptions();
    PhonemeTable written = SampleTable();
    const std::vector<uint8_t> good = WriteDescribedChecked(written);
    // The entry count follows the map's block size, right after the name's block.
    const std::string text(good.begin(), good.end());
    const size_t name = text.find("hero.ptable");
    ASSERT_NE(name, std::string::npos);
    const size_t count = name + 11 + 4;
    uint32_t stored = 0;
    std::memcpy(&stored, &good[count], 4);
    ASSERT_EQ(stored, 12u);
    struct Case {
        const char* what;
        size_t keep; // bytes kept (0: all)
        size_t at;   // a 32-bit word replaced
        uint32_t value;
    };
    const Case cases[] = {
        {"cut in the entries", good.size() - 7, 0, 0},
        {"cut in the name", name + 3, 0, 0},
        {"entry count past the bytes", 0, count, 0x00FFFFFFu},
        {"name longer than its block", 0, name - 4, 400u},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        if (c.keep)
            bytes.resize(c.keep);
        else
            std::memcpy(&bytes[c.at], &c.value, 4);
        PhonemeTable read;
        read.mName = "kept.ptable";
        const ConsoleErrorCount errors;
        EXPECT_FALSE(ReadDescribed(bytes, read)) << c.what;
        EXPECT_EQ(errors.Errors(), 1) << c.what;
        EXPECT_STREQ(read.mName.c_str(), "kept.ptable") << c.what;
        EXPECT_EQ(read.mAnimations.size(), 12u) << c.what;
        EXPECT_TRUE(read.GetEntryName(Symbol("AA")).empty()) << c.what;
    }
}

TEST(PhonemeTableData, SetObjectNameOperation) {
    PhonemeTable table;
    String name("villain.ptable");
    EXPECT_EQ(RunMetaOperation(&table, GetMetaClassDescription<PhonemeTable>(), nullptr,
                               eMetaOp_SetObjectName, &name),
              eMetaOp_Succeed);
    EXPECT_STREQ(table.mName.c_str(), "villain.ptable");
}

// The dependent load makes the entries' animations available (a chore where the animation gives
// nothing) and answers success even when a resource is missing; only loaded entries are valid.
TEST_F(PhonemeTableTest, DependentLoadAndValidPhonemes) {
    WriteFile(GameFolder::ePack, "mouth_aa.anm", CycleBytes("mouth_aa", 0.0f, 0.4f));
    PhonemeTable table;
    table.SetEntryAnimation(Symbol("AA"), Handle<Animation>(String("mouth_aa.anm")));
    table.SetEntryAnimation(Symbol("EE"), Handle<Animation>(String("missing.anm")));
    // Both operations load what loads and answer success whatever they meet: a table with one missing
    // animation still serves the phonemes it has.
    for (const int op : {eMetaOp_LoadDependentResources, eMetaOp_VisitHandles})
        EXPECT_EQ(RunMetaOperation(&table, GetMetaClassDescription<PhonemeTable>(), nullptr, op, nullptr),
                  eMetaOp_Succeed)
            << op;
    EXPECT_TRUE(table.mAnimations[Symbol("AA")].mAnimation.mhAnim.IsLoaded());
    // Entries that name nothing, as a new table's, have nothing to fail.
    PhonemeTable sound;
    sound.SetEntryAnimation(Symbol("AA"), Handle<Animation>(String("mouth_aa.anm")));
    EXPECT_EQ(RunMetaOperation(&sound, GetMetaClassDescription<PhonemeTable>(), nullptr,
                               eMetaOp_LoadDependentResources, nullptr),
              eMetaOp_Succeed);
    Set<Symbol> valid;
    table.CollectValidPhonemes(valid);
    ASSERT_EQ(valid.size(), 1u);
    EXPECT_EQ(*valid.begin(), Symbol("AA"));
    EXPECT_FLOAT_EQ(table.GetEntryLength(Symbol("AA")), 0.4f);
}

// The key's text form: a name and up to four numbers, the missing ones preset.
TEST(PhonemeKeyText, FromString) {
    struct Case {
        const char* text;
        bool read;
        const char* phoneme;
        float fadeIn, hold, fadeOut, target;
    };
    const Case cases[] = {
        {"ah 0.1", true, "AH", 0.1f, 0.0f, 0.0f, 1.0f},
        {"Neutral 0.2 0.3 0.4 0.5", true, "neutral", 0.2f, 0.3f, 0.4f, 0.5f},
        {"EE", true, "EE", 0.0f, 0.0f, 0.0f, 1.0f},
        {"", false, "old", 9.0f, 9.0f, 9.0f, 9.0f},
        {"   ", false, "old", 9.0f, 9.0f, 9.0f, 9.0f},
        {"oo 0.5 x 3", true, "OO", 0.5f, 0.0f, 0.0f, 1.0f},
    };
    for (const Case& c : cases) {
        PhonemeKey key;
        key.mPhoneme = Symbol("old");
        key.mFadeInTime = key.mHoldTime = key.mFadeOutTime = key.mTargetContribution = 9.0f;
        String text(c.text);
        const int result =
            RunMetaOperation(&key, GetMetaClassDescription<PhonemeKey>(), nullptr, eMetaOp_FromString, &text);
        EXPECT_EQ(result, c.read ? eMetaOp_Succeed : eMetaOp_Fail) << c.text;
        EXPECT_EQ(key.mPhoneme, Symbol(c.phoneme)) << c.text;
        EXPECT_EQ(key.mFadeInTime, c.fadeIn) << c.text;
        EXPECT_EQ(key.mHoldTime, c.hold) << c.text;
        EXPECT_EQ(key.mFadeOutTime, c.fadeOut) << c.text;
        EXPECT_EQ(key.mTargetContribution, c.target) << c.text;
    }
    // A name past 255 characters is cut there; the rest is no number, so the numbers stay preset.
    PhonemeKey key;
    EXPECT_TRUE(key.FromString((std::string(255, 'a') + "bb 0.5").c_str()));
    EXPECT_EQ(key.mPhoneme, Symbol(std::string(255, 'a').c_str()));
    EXPECT_EQ(key.mFadeInTime, 0.0f);
    // The key has no text form of its own.
    String out;
    EXPECT_EQ(RunMetaOperation(&key, GetMetaClassDescription<PhonemeKey>(), nullptr, eMetaOp_ToString, &out),
              eMetaOp_Fail);
}

TEST(PhonemeKeyText, EquivalenceComparesFloats) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    PhonemeKey a;
    a.mHoldTime = nan;
    PhonemeKey b = a;
    // Bit for bit the same, yet a NaN equals nothing.
    ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0);
    MetaEquivalence e;
    e.mbEqual = true;
    e.mpOther = &b;
    EXPECT_EQ(RunMetaOperation(&a, GetMetaClassDescription<PhonemeKey>(), nullptr, eMetaOp_Equivalence, &e),
              eMetaOp_Succeed);
    EXPECT_FALSE(e.mbEqual);
    // Negative and positive zero compare equal as floats.
    PhonemeKey c;
    PhonemeKey d;
    d.mFadeInTime = -0.0f;
    e.mpOther = &d;
    EXPECT_EQ(RunMetaOperation(&c, GetMetaClassDescription<PhonemeKey>(), nullptr, eMetaOp_Equivalence, &e),
              eMetaOp_Succeed);
    EXPECT_TRUE(e.mbEqual);
    d.mPhoneme = Symbol("AA");
    RunMetaOperation(&c, GetMetaClassDescription<PhonemeKey>(), nullptr, eMetaOp_Equivalence, &e);
    EXPECT_FALSE(e.mbEqual);
}

} // namespace
} // namespace cvtest
