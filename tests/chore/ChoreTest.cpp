// Chores: rows and resources found and edited by name, the length rule, the control values, and the
// ".chore" file written and read back member by member, damaged files failing whole with one report.
#include <gtest/gtest.h>

#include <vector>

#include "anim/values/AnimatedValueDescriptions.h"
#include "anim/values/KeyframedValue.h"
#include "anim/values/SingleValue.h"
#include "chore/Chore.h"
#include "object/MetaStream.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

// GoogleTest builds a new fixture for each test, so these registrations run again before every
// test body and have to tolerate being repeated. The tests here call the chore's own Serialize,
// where the resource tests go through PerformMetaSerialize and also register the chore
// descriptions.
class ChoreTest : public ::testing::Test {
protected:
    ChoreTest() {
        RegisterMetaClassDescriptions();
        RegisterAllAnimatedValueDescriptions();
    }
};

// Adds a resource with one block from 0.5 s to the given end, so the end should lie past 0.5. The
// resource's own mResLength is left alone, which lets the length tests measure block ends by
// themselves.
ChoreResource* AddResourceEnding(Chore& chore, const char* name, float end) {
    ChoreResource* const resource = chore.GetResource(chore.AddResource(name));
    ChoreResource::Block block;
    block.mStartTime = 0.5f;
    block.mEndTime = end;
    resource->mBlocks.PushBack(block);
    return resource;
}

// Writes in the plain format so that tests can search for a number in the bytes and patch it in
// place. The stream is closed before the bytes are handed back. ReadChore calls the same
// Serialize; the way the stream was opened decides the direction.
std::vector<uint8_t> WriteChore(Chore& chore) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    EXPECT_TRUE(cvtest::OpenWrite(s, bytes, cvtest::Format::Plain));
    EXPECT_TRUE(chore.Serialize(s));
    EXPECT_TRUE(s.Close());
    return bytes;
}

// Takes the bytes by value, so a caller can go on using its own copy. The result is false when the
// stream does not open, when Serialize refuses, or when the stream holds an error that Serialize
// did not return.
bool ReadChore(std::vector<uint8_t> bytes, Chore& chore) {
    MetaStream s;
    return cvtest::OpenRead(s, bytes) && chore.Serialize(s) && !s.HasError();
}

// The demo's greeting: the hero waves, a camera row, a sound resource.
void MakeGreeting(Chore& chore) {
    // Expects an empty chore, because the row indices below are fixed numbers: wave.anm becomes
    // resource 0 and hello.wav resource 1.
    chore.mName = "greet.chore";
    chore.mFlags = Chore::eFade | Chore::eEndPause;
    chore.mRenderDelay = 0.25f;
    ChoreAgent* const hero = chore.GetAgent(chore.AddAgent("Hero"));
    ChoreResource* const wave = AddResourceEnding(chore, "wave.anm", 2.0f);
    wave->mResLength = 2.0f;
    wave->SetPriority(3);
    wave->mFlags = 0x10;
    hero->AddResource(0);
    hero->mAttachment.mbDoAttach = true;
    hero->mAttachment.mAttachTo = "Stage";
    hero->mAttachment.mAttachToNode = "root";
    hero->mAttachment.mAttachPos = Vector3(0.5f, 1.0f, -2.0f);
    // A unit quaternion, since 0.36 + 0.64 = 1, so normalising it would not change what is
    // compared after reading back.
    hero->mAttachment.mAttachQuat = Quaternion(0.0f, 0.6f, 0.0f, 0.8f);
    hero->mAttachment.mbLeaveAttachedWhenComplete = true;
    ChoreResource* const sound = AddResourceEnding(chore, "hello.wav", 1.5f);
    sound->mbEnabled = false;
    hero->AddResource(1);
    // The camera row points at resource 0 as well: rows hold indices into the chore's one resource
    // list, so two rows can share a resource.
    chore.GetAgent(chore.AddAgent("Camera"))->AddResource(0);
    // Zero asks for the length to be worked out, so this has to follow the blocks: the longer of
    // 2.0 and 1.5 gives 2.0.
    chore.SetLength(0.0f);
}

TEST_F(ChoreTest, FindAgentIgnoresCaseAndEditsRows) {
    Chore chore;
    EXPECT_EQ(chore.AddAgent("Guard"), 0);
    EXPECT_EQ(chore.AddAgent("Hero"), 1);
    EXPECT_EQ(chore.FindAgent("guard"), 0);
    EXPECT_EQ(chore.FindAgent("HERO"), 1);
    EXPECT_EQ(chore.FindAgent("nobody"), -1);
    EXPECT_EQ(chore.GetAgent(2), nullptr);
    EXPECT_EQ(chore.GetAgent(-1), nullptr);
    DCArray<String> names;
    // An entry is put in first to show that GetAgentNames appends to the caller's array: one old
    // name and two rows make three, with the rows starting at index 1.
    names.PushBack("before");
    chore.GetAgentNames(names);
    ASSERT_EQ(names.GetSize(), 3);
    EXPECT_EQ(names[1], "Guard");
    EXPECT_EQ(names[2], "Hero");
    // An index past the last row is ignored. Removing row 0 then moves Hero down from 1 to 0, so
    // row indices held from before a removal no longer fit.
    chore.RemoveAgent(5);
    chore.RemoveAgent(0);
    ASSERT_EQ(chore.GetNumAgents(), 1);
    EXPECT_EQ(chore.GetAgent(0)->mAgentName, "Hero");
    ChoreAgent* const row = chore.GetAgent(0);
    // The chore has no resources yet, so AddResource on a row does not check the index against
    // them. It does drop a repeat: 2, 2, 0 leaves the two entries 2 and 0, in the order they were
    // first added.
    row->AddResource(2);
    row->AddResource(2);
    row->AddResource(0);
    EXPECT_EQ(row->GetNumResources(), 2);
    EXPECT_EQ(row->GetResource(1), 0);
}

// The remap is one for every chore, replaced whole by a copy.
TEST_F(ChoreTest, AgentRemapIsReplacedByACopy) {
    {
        Map<String, String> remap;
        remap[String("default")] = String("Hero");
        Chore::SetAgentRemap(remap);
        // Changed after the call, and gone at the end of the block: the remap read below must
        // still hold the single entry it was given.
        remap[String("other")] = String("Guard");
    }
    ASSERT_EQ(Chore::GetAgentRemap().size(), 1u);
    EXPECT_EQ(Chore::GetAgentRemap().begin()->second, "Hero");
    // The remap is static and would outlast this test, so it is emptied again for the tests that
    // follow.
    Chore::SetAgentRemap(Map<String, String>());
    EXPECT_TRUE(Chore::GetAgentRemap().empty());
}

TEST_F(ChoreTest, ResourcesByNameAndTheirControlValues) {
    Chore chore;
    EXPECT_EQ(chore.AddResource("wave.anm"), 0);
    EXPECT_EQ(chore.AddResource("hello.wav"), 1);
    // Adding never reuses a resource. The name matches resource 0 apart from its case, yet a third
    // one is made, and the lookup by name then answers both, 0 and 2.
    EXPECT_EQ(chore.AddResource("WAVE.anm"), 2);
    ChoreResource* const wave = chore.GetResource(0);
    EXPECT_EQ(chore.GetResourceIndices("wave.ANM"), (std::vector<int32_t>{0, 2}));
    EXPECT_TRUE(chore.GetResourceIndices("none").empty());
    // Nothing here asked for control values: AddResource on the chore has already made them. The
    // two counted below are "contribution" and "time".
    ASSERT_NE(wave->FindControlValue<KeyframedValue<float>>("contribution"), nullptr);
    EXPECT_EQ(wave->FindControlValue<KeyframedValue<float>>("contribution")->GetKind(), 2);
    EXPECT_EQ(wave->FindControlValue<KeyframedValue<int>>("contribution"), nullptr); // another class
    EXPECT_EQ(wave->mControlAnimation.GetValueCount(), 2);
}

// The typed lookup answers a value only when it is of that very class: a constant float value of the
// name is no keyframed value.
TEST_F(ChoreTest, TypedLookupTellsKeyframedFromOtherFloatValues) {
    // A resource standing alone, not added through a chore, so it has no control values until the
    // test adds one and calls EnsureControlValues.
    ChoreResource resource;
    auto* const time = new SingleValue<float>();
    time->mName = "time";
    resource.mControlAnimation.AddValue(time);
    resource.EnsureControlValues();
    EXPECT_EQ(resource.FindControlValue<KeyframedValue<float>>("time"), nullptr);
    EXPECT_EQ(resource.FindControlValue<SingleValue<float>>("time"), time);
    KeyframedValue<float>* const contribution =
        resource.FindControlValue<KeyframedValue<float>>("contribution");
    ASSERT_NE(contribution, nullptr);
    EXPECT_EQ(contribution->mMaxVal, 1.0f);
    EXPECT_EQ(resource.FindControlValue<KeyframedValue<int>>("contribution"), nullptr);
    // The lookup without a type answers a base pointer. The cast turns the expected pointer into
    // the same base, so that both sides compare the same address.
    EXPECT_EQ(resource.FindControlValue("contribution"),
              static_cast<AnimationValueInterfaceBase*>(contribution));
    EXPECT_EQ(resource.FindControlValue("none"), nullptr);
}

TEST_F(ChoreTest, EnsureControlValuesAddsOnlyMissingOnes) {
    ChoreResource resource;
    // Kind 7 and a maximum of 9 differ from the 2 and 1.0 that a made contribution gets in the
    // tests above, so a replaced or reset value would show.
    KeyframedValue<float>* const contribution = resource.AddControlValue("contribution", 7);
    contribution->mMaxVal = 9.0f;
    // Set before the values are made, because the new "time" value takes its range from it: 0 to
    // 4.
    resource.mResLength = 4.0f;
    // The static form has the shape of a meta operation and finds its resource through the last
    // argument; the first three may be null. It answers 1, and the member form below does the same
    // work.
    EXPECT_EQ(ChoreResource::EnsureControlValues(nullptr, nullptr, nullptr, &resource), 1);
    ASSERT_EQ(resource.mControlAnimation.GetValueCount(), 2);
    auto* const time = resource.FindControlValue<KeyframedValue<float>>("time");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(time->GetKind(), 1);
    EXPECT_EQ(time->mMinVal, 0.0f);
    EXPECT_EQ(time->mMaxVal, 4.0f);
    EXPECT_EQ(time->GetNumSamples(), 0);
    EXPECT_EQ(contribution->mMaxVal, 9.0f); // left as it was, kind 7 and all
    EXPECT_EQ(contribution->GetKind(), 7);
    resource.EnsureControlValues();
    EXPECT_EQ(resource.mControlAnimation.GetValueCount(), 2);
}

TEST_F(ChoreTest, DefaultLengthIsZero) {
    // Starts away from zero to prove that the function writes the result. It returns 0 and still
    // sets the length to 0.
    float length = 3.0f;
    EXPECT_EQ(DefaultMetaOperation_GetLength(nullptr, nullptr, nullptr, &length), 0);
    EXPECT_EQ(length, 0.0f);
}

TEST_F(ChoreTest, SetLengthTable) {
    struct Case {
        float mRequest;
        float mExpected;
    };
    // The cases run in order on one chore, each starting from the length the last one left. 8 is
    // taken as given, -2 keeps it, and 0 falls back to the longest block end, the larger of 3 and
    // 5. For -1 the in-memory chore test shows the recomputing: 100 becomes 0 without resources.
    Chore chore;
    AddResourceEnding(chore, "a.anm", 3.0f);
    AddResourceEnding(chore, "b.anm", 5.0f);
    for (const Case c :
         {Case{8.0f, 8.0f}, Case{-2.0f, 8.0f}, Case{0.0f, 5.0f}, Case{-2.0f, 5.0f}, Case{-1.0f, 5.0f}}) {
        chore.SetLength(c.mRequest);
        EXPECT_EQ(chore.mLength, c.mExpected) << c.mRequest;
    }
    // A control value's last key counts as an end; the resource's own length does not.
    ChoreResource* const keyed = chore.GetResource(chore.AddResource("c.anm"));
    keyed->mResLength = 9.0f;
    // This resource has no block, so the key is its one end. 6.5 lies above the longest block end
    // of 5 and below mResLength of 9, so the result tells which of the three was used.
    keyed->FindControlValue<KeyframedValue<float>>("time")->AddSample(6.5f, 1.0f, eTangentKnot);
    chore.SetLength(0.0f);
    EXPECT_EQ(chore.mLength, 6.5f);
    Chore empty;
    // A leftover length must not survive: with no resources there is no end to take, and the
    // result is 0.
    empty.mLength = 4.0f;
    empty.SetLength(0.0f);
    EXPECT_EQ(empty.mLength, 0.0f);
}

// The counts are asserted before each loop, as the loops index both chores by the first one's
// count. A failed ASSERT returns from this helper alone, and the calling test goes on.
void ExpectSameChore(const Chore& a, const Chore& b) {
    EXPECT_EQ(a.mName, b.mName);
    EXPECT_EQ(a.mFlags, b.mFlags);
    EXPECT_EQ(a.mLength, b.mLength);
    EXPECT_EQ(a.mRenderDelay, b.mRenderDelay);
    ASSERT_EQ(a.GetNumAgents(), b.GetNumAgents());
    for (int32_t i = 0; i < a.GetNumAgents(); ++i) {
        EXPECT_EQ(a.GetAgent(i)->mAgentName, b.GetAgent(i)->mAgentName);
        EXPECT_EQ(a.GetAgent(i)->mFlags, b.GetAgent(i)->mFlags);
        EXPECT_EQ(a.GetAgent(i)->mAttachment, b.GetAgent(i)->mAttachment);
        ASSERT_EQ(a.GetAgent(i)->GetNumResources(), b.GetAgent(i)->GetNumResources());
        for (int32_t r = 0; r < a.GetAgent(i)->GetNumResources(); ++r)
            EXPECT_EQ(a.GetAgent(i)->GetResource(r), b.GetAgent(i)->GetResource(r));
    }
    ASSERT_EQ(a.GetNumResources(), b.GetNumResources());
    for (int32_t i = 0; i < a.GetNumResources(); ++i) {
        const ChoreResource& x = *a.GetResource(i);
        const ChoreResource& y = *b.GetResource(i);
        EXPECT_EQ(x.mResName, y.mResName);
        EXPECT_EQ(x.mbEnabled, y.mbEnabled);
        EXPECT_EQ(x.mResLength, y.mResLength);
        EXPECT_EQ(x.mPriority, y.mPriority);
        EXPECT_EQ(x.mFlags, y.mFlags);
        ASSERT_EQ(x.mBlocks.GetSize(), y.mBlocks.GetSize());
        for (int32_t k = 0; k < x.mBlocks.GetSize(); ++k)
            EXPECT_EQ(x.mBlocks[k], y.mBlocks[k]);
        // Control values are matched by position and compared by name and kind, so the order they
        // were stored in matters too.
        ASSERT_EQ(x.mControlAnimation.GetValueCount(), y.mControlAnimation.GetValueCount());
        for (int32_t k = 0; k < x.mControlAnimation.GetValueCount(); ++k) {
            EXPECT_EQ(x.mControlAnimation.GetValue(k)->mName, y.mControlAnimation.GetValue(k)->mName);
            EXPECT_EQ(x.mControlAnimation.GetValue(k)->GetKind(), y.mControlAnimation.GetValue(k)->GetKind());
        }
    }
}

TEST_F(ChoreTest, WrittenChoreReadsBackMemberByMember) {
    Chore written;
    MakeGreeting(written);
    EXPECT_EQ(written.mLength, 2.0f);
    const std::vector<uint8_t> bytes = WriteChore(written);
    Chore read;
    cvtest::ConsoleErrorCount errors;
    ASSERT_TRUE(ReadChore(bytes, read));
    EXPECT_EQ(errors.Errors(), 0);
    ExpectSameChore(written, read);
}

// Every cut of a written chore fails with exactly one error and leaves the chore empty.
TEST_F(ChoreTest, TruncatedFilesFailWithOneError) {
    Chore written;
    MakeGreeting(written);
    const std::vector<uint8_t> bytes = WriteChore(written);
    // Steps of 7 try the lengths 1, 8, 15 and so on, which end the file at varying places within
    // its fields without running every length.
    for (size_t cut = 1; cut < bytes.size(); cut += 7) {
        std::vector<uint8_t> damaged(bytes.begin(), bytes.begin() + cut);
        Chore read;
        cvtest::ConsoleErrorCount errors;
        MetaStream s;
        // Opening and reading are kept apart here, unlike in ReadChore: a cut that already stops
        // the stream from opening never reaches the chore, so the chore's one-error rule is not
        // tested on it.
        if (!cvtest::OpenRead(s, damaged))
            continue;
        EXPECT_FALSE(read.Serialize(s)) << cut;
        EXPECT_EQ(errors.Errors(), 1) << cut;
        EXPECT_EQ(read.GetNumAgents() + read.GetNumResources(), 0) << cut;
        EXPECT_TRUE(read.mName.empty()) << cut;
        EXPECT_EQ(read.mFlags, 0u) << cut;
    }
}

// Finds the first place a little-endian u32 of that value lies in the bytes.
size_t FindU32(const std::vector<uint8_t>& bytes, uint32_t value, size_t from) {
    for (size_t i = from; i + 4 <= bytes.size(); ++i)
        if ((uint32_t(bytes[i]) | uint32_t(bytes[i + 1]) << 8 | uint32_t(bytes[i + 2]) << 16 |
             uint32_t(bytes[i + 3]) << 24) == value)
            return i;
    // The size of the buffer stands for "not found". A start past the end gives the same answer,
    // because the loop then does not run.
    return bytes.size();
}

// Writes the low byte first, matching FindU32: 0x40000000 is stored as 00 00 00 40. Four bytes
// must exist from the given place on, which the caller checks.
void PutU32At(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = uint8_t(value >> (8 * i));
}

TEST_F(ChoreTest, CountPastTheEndFailsWithOneError) {
    Chore written;
    written.mName = "c";
    written.AddAgent("A");
    // Two rows, so that the stored count to look for is 2.
    written.AddAgent("B");
    std::vector<uint8_t> bytes = WriteChore(written);
    // The row count follows the name ("c"), the version, flags, length and render delay.
    const size_t rows = FindU32(bytes, 2, FindU32(bytes, 1, 0) + 1 + 4 * 4);
    // One check covers both searches: if the inner one finds nothing, the outer one starts past
    // the end and answers the size as well. Without it the patch could write outside the buffer.
    ASSERT_LT(rows, bytes.size());
    // About a thousand million rows, still positive as a signed number, in a file that holds two.
    // The read has to fail with one error and keep no row.
    PutU32At(bytes, rows, 0x40000000);
    Chore read;
    cvtest::ConsoleErrorCount errors;
    EXPECT_FALSE(ReadChore(bytes, read));
    EXPECT_EQ(errors.Errors(), 1);
    EXPECT_EQ(read.GetNumAgents(), 0);
}

TEST_F(ChoreTest, RowIndexOutOfRangeIsDroppedWithOneLine) {
    Chore written;
    written.mName = "c";
    written.AddResource("a.anm");
    ChoreAgent* const row = written.GetAgent(written.AddAgent("A"));
    row->AddResource(0);
    // With one resource, 0 is the sole good index; 5 lies past the end and -1 before the start.
    // Both are written as they are, and it is the read that drops them.
    row->AddResource(5);
    row->AddResource(-1);
    const std::vector<uint8_t> bytes = WriteChore(written);
    Chore read;
    cvtest::ConsoleErrorCount lines;
    // A bad index does not fail the file: the read succeeds, and the two dropped indices share one
    // line.
    ASSERT_TRUE(ReadChore(bytes, read));
    EXPECT_EQ(lines.Texts().size(), 1u);
    ASSERT_EQ(read.GetAgent(0)->GetNumResources(), 1);
    EXPECT_EQ(read.GetAgent(0)->GetResource(0), 0);
}

} // namespace

// Every row keeps its indices in range in their order, repeats included; one line counts every dropped
// index of every row.
TEST_F(ChoreTest, RowsKeepTheirGoodIndicesInOrder) {
    struct Row {
        std::vector<int32_t> mWritten;
        std::vector<int32_t> mKept;
    };
    // Three resources are written, so 0 to 2 are good and 3 is the first bad index. The rows lose
    // 4, 3, 0, 3 and 0 indices, which makes the 10 that the message must name.
    const Row rows[] = {
        {{0, 5, -1, 2, 2, 3, 1, -7}, {0, 2, 2, 1}},
        {{3, 4, -1}, {}},
        {{2, 1, 0}, {2, 1, 0}},
        {{9, 9, 9, 1, 0, 1}, {1, 0, 1}},
        {{}, {}},
    };
    Chore written;
    written.mName = "c";
    for (const char* name : {"a.anm", "b.anm", "c.anm"})
        written.AddResource(name);
    for (const Row& row : rows) {
        ChoreAgent* const agent = written.GetAgent(written.AddAgent("A"));
        // Pushed straight into the array because the row's AddResource would drop the repeats this
        // test needs in the file.
        for (const int32_t index : row.mWritten)
            agent->mResources.PushBack(index);
    }
    const std::vector<uint8_t> bytes = WriteChore(written);
    Chore read;
    cvtest::ConsoleErrorCount lines;
    ASSERT_TRUE(ReadChore(bytes, read));
    ASSERT_EQ(lines.Texts().size(), 1u);
    EXPECT_NE(lines.Texts()[0].find("dropped 10 resource"), std::string::npos) << lines.Texts()[0];
    // Stops the test before the loop below indexes five rows. All five carry the name "A", so this
    // also shows that rows of one name stay separate.
    ASSERT_EQ(read.GetNumAgents(), 5);
    for (int a = 0; a < 5; ++a) {
        std::vector<int32_t> kept;
        for (int32_t i = 0; i < read.GetAgent(a)->GetNumResources(); ++i)
            kept.push_back(read.GetAgent(a)->GetResource(i));
        EXPECT_EQ(kept, rows[a].mKept) << "row " << a;
    }
}
