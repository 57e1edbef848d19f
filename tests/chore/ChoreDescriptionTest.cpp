// The descriptions of a chore's rows and resources and of a style guide's palette classes and groups: their
// names, their members in order, and values read through them from real objects.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "chore/ChoreAgent.h"
#include "chore/ChoreMeta.h"
#include "chore/ChoreResource.h"
#include "chore/StyleGuide.h"
#include "object/MetaClassDescription.h"
#include "object/MetaContainers.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

// Compares what the run-time type descriptions say with what the C++ types and objects really
// hold. The fixture registers the descriptions before each test, since lookups by name depend on
// that, and so both calls must tolerate repetition within one process. The tests set values
// through ordinary fields and get them back with Read, which knows only a member's name and
// recorded offset. The last part sends arrays of pointers through in-memory streams, with one
// helper for each direction and a third that forges input for the reader.
class ChoreDescriptionTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterMetaClassDescriptions();
        RegisterChoreDescriptions();
    }
};

// Follows the linked list from the first member, so the result keeps the description's own order.
// A type without members gives an empty vector, which is what the two Ptr entries in the table
// expect.
std::vector<std::string> MemberNames(const MetaClassDescription* type) {
    std::vector<std::string> names;
    for (const MetaMemberDescription* m = type->mpFirstMember; m; m = m->mpNextMember)
        names.emplace_back(m->mpName);
    return names;
}

// The member's place in the object, through its description only; null when the type has no such member.
template <class V> const V* Read(const void* object, const MetaClassDescription* type, const char* name) {
    const MetaMemberDescription* const m = type->GetMemberDescription(name);
    // The offset counts bytes, hence the step through a char pointer before adding. Nothing
    // compares V with the member's real type, so the caller must name the right one. Most callers
    // dereference the result at once and therefore need a member name that exists.
    return m ? reinterpret_cast<const V*>(static_cast<const char*>(object) + m->mOffset) : nullptr;
}

struct Expected {
    // A plain function pointer lets instantiations for unrelated types share one table.
    MetaClassDescription* (*get)();
    const char* name;
    std::vector<std::string> members;
};

TEST_F(ChoreDescriptionTest, NamesAndMembersInOrder) {
    // The expected names keep the "class " or "struct " keyword, also inside Ptr<...>. Base
    // classes count as members and come before the class's own, under a "Baseclass_" name.
    const Expected cases[] = {
        {GetMetaClassDescription<ChoreAgent>,
         "class ChoreAgent",
         {"mAgentName", "mResources", "mAttachment"}},
        {GetMetaClassDescription<ChoreAgent::Attachment>,
         "struct ChoreAgent::Attachment",
         {"mbDoAttach", "mAttachTo", "mAttachToNode", "mAttachPos", "mAttachQuat", "mbAttachPreserveWorldPos",
          "mbLeaveAttachedWhenComplete"}},
        {GetMetaClassDescription<ChoreResource>,
         "class ChoreResource",
         {"mResName", "mbEnabled", "mResLength", "mPriority", "mFlags", "mBlocks", "mControlAnimation",
          "mResourceProperties"}},
        {GetMetaClassDescription<ChoreResource::Block>,
         "struct ChoreResource::Block",
         {"mStartTime", "mEndTime", "mbLoopingBlock", "mScale"}},
        {GetMetaClassDescription<ActingPaletteClass>,
         "class ActingPaletteClass",
         {"Baseclass_UID::Owner", "Baseclass_UID::Generator", "mName", "mAlternateNames", "mDefaultGroupID",
          "mGroups"}},
        {GetMetaClassDescription<ActingPaletteGroup>,
         "class ActingPaletteGroup",
         {"Baseclass_UID::Owner", "mName", "mIdle", "mMumbleMouthAnimation"}},
        {GetMetaClassDescription<Ptr<ChoreAgent>>, "class Ptr<class ChoreAgent>", {}},
        {GetMetaClassDescription<Ptr<ActingPaletteGroup>>, "class Ptr<class ActingPaletteGroup>", {}},
    };
    for (const Expected& c : cases) {
        SCOPED_TRACE(c.name);
        MetaClassDescription* const type = c.get();
        // A fatal check, because the lines below dereference the pointer.
        ASSERT_NE(type, nullptr);
        EXPECT_STREQ(type->mpTypeInfoName, c.name);
        // Comparing addresses rather than names shows that the lookup by name and the template
        // reach the same description object.
        EXPECT_EQ(MetaClassDescription::FindByName(c.name), type);
        // One vector comparison covers spelling, count and order, so adding, removing or moving a
        // described member means changing the table too.
        EXPECT_EQ(MemberNames(type), c.members);
    }
    // The rows and resources are written by their chore, never as pointers.
    EXPECT_NE(GetMetaClassDescription<Ptr<ChoreResource>>()->mFlags & eMetaFlag_NotSerialized, 0u);
}

// Each member must point at the very description registered for its type, so these are pointer
// comparisons. The member lookups are dereferenced unchecked and rely on the names that the
// previous test lists.
TEST_F(ChoreDescriptionTest, MembersNameTheirTypes) {
    MetaClassDescription* const agent = GetMetaClassDescription<ChoreAgent>();
    EXPECT_EQ(agent->GetMemberDescription("mAttachment")->GetMemberType(),
              MetaClassDescription::FindByName("struct ChoreAgent::Attachment"));
    MetaClassDescription* const resource = GetMetaClassDescription<ChoreResource>();
    EXPECT_EQ(resource->GetMemberDescription("mControlAnimation")->GetMemberType(),
              GetMetaClassDescription<Animation>());
    EXPECT_EQ(resource->GetMemberDescription("mResourceProperties")->GetMemberType(),
              MetaClassDescription::FindByName("class PropertySet"));
    EXPECT_EQ(resource->GetMemberDescription("mBlocks")->GetMemberType(),
              GetMetaClassDescription<DCArray<ChoreResource::Block>>());
    EXPECT_EQ(GetMetaClassDescription<ActingPaletteClass>()->GetMemberDescription("mGroups")->GetMemberType(),
              GetMetaClassDescription<DCArray<Ptr<ActingPaletteGroup>>>());
    EXPECT_EQ(GetMetaClassDescription<ActingPaletteGroup>()->GetMemberDescription("mIdle")->GetMemberType(),
              GetMetaClassDescription<AnimOrChore>());
}

TEST_F(ChoreDescriptionTest, ReflectionReadsAnAgentRow) {
    ChoreAgent row;
    row.mAgentName = "Guard";
    // No chore is present for these numbers to refer to; the row just keeps them in the order
    // added, so element 1 reads back as 7.
    row.AddResource(4);
    row.AddResource(7);
    row.mAttachment.mAttachToNode = "hand_R";
    row.mAttachment.mbLeaveAttachedWhenComplete = true;

    MetaClassDescription* const type = GetMetaClassDescription<ChoreAgent>();
    EXPECT_EQ(*Read<String>(&row, type, "mAgentName"), String("Guard"));
    const DCArray<int32_t>& resources = *Read<DCArray<int32_t>>(&row, type, "mResources");
    ASSERT_EQ(resources.GetSize(), 2);
    EXPECT_EQ(resources[1], 7);

    // Nested members take two steps: the address found in the row becomes the object for the next
    // Read, because the attachment's offsets count from its own start, not the row's.
    const void* const attachment = Read<ChoreAgent::Attachment>(&row, type, "mAttachment");
    MetaClassDescription* const attachmentType = GetMetaClassDescription<ChoreAgent::Attachment>();
    EXPECT_EQ(*Read<String>(attachment, attachmentType, "mAttachToNode"), String("hand_R"));
    EXPECT_TRUE(*Read<bool>(attachment, attachmentType, "mbLeaveAttachedWhenComplete"));
    // This flag was left at its default, so reading false here and true above shows that the two
    // bools have separate offsets.
    EXPECT_FALSE(*Read<bool>(attachment, attachmentType, "mbDoAttach"));
}

TEST_F(ChoreDescriptionTest, ReflectionReadsAResourceAndItsBlocks) {
    ChoreResource resource;
    resource.mResName = "wave.anm";
    resource.mResLength = 3.5f;
    resource.SetPriority(9);
    // A new resource starts enabled, so false can only be read back if the description reaches the
    // field that was set.
    resource.mbEnabled = false;
    ChoreResource::Block block;
    block.mStartTime = 0.5f;
    block.mEndTime = 2.25f;
    resource.mBlocks.PushBack(block);

    MetaClassDescription* const type = GetMetaClassDescription<ChoreResource>();
    EXPECT_EQ(*Read<String>(&resource, type, "mResName"), String("wave.anm"));
    EXPECT_FALSE(*Read<bool>(&resource, type, "mbEnabled"));
    // Exact comparison is fine here: 3.5, like the block's 0.5 and 2.25, has an exact binary float
    // form.
    EXPECT_EQ(*Read<float>(&resource, type, "mResLength"), 3.5f);
    EXPECT_EQ(*Read<int32_t>(&resource, type, "mPriority"), 9);
    const DCArray<ChoreResource::Block>& blocks =
        *Read<DCArray<ChoreResource::Block>>(&resource, type, "mBlocks");
    ASSERT_EQ(blocks.GetSize(), 1);
    // An array element is an object in its own right, so its address goes with the block's
    // description. Start and end differ, so a mixed-up offset would show as 0.5.
    EXPECT_EQ(*Read<float>(&blocks[0], GetMetaClassDescription<ChoreResource::Block>(), "mEndTime"), 2.25f);

    // A resource made through its description starts enabled and is deleted through it.
    void* const made = type->New();
    ASSERT_NE(made, nullptr);
    EXPECT_TRUE(*Read<bool>(made, type, "mbEnabled"));
    // The object is known here only by a void pointer, so the description that made it must also
    // destroy it.
    type->Delete(made);
}

TEST_F(ChoreDescriptionTest, ReflectionReadsPaletteClassesAndGroups) {
    StyleGuide guide;
    // Added first so that "Angry" becomes the guide's second class and gets id 2.
    guide.AddPaletteClass("Calm");
    ActingPaletteClass* const angry = guide.AddPaletteClass("Angry");
    angry->mAlternateNames.PushBack("cross");
    angry->AddPaletteGroup("idle");
    ActingPaletteGroup* const talk = angry->AddPaletteGroup("talk");
    // "talk" is the second group of its class and gets id 2, although the class itself already has
    // id 2 in the guide: groups are numbered apart from classes.
    angry->mDefaultGroupID = talk->miUniqueID;

    MetaClassDescription* const type = GetMetaClassDescription<ActingPaletteClass>();
    EXPECT_EQ(*Read<String>(angry, type, "mName"), String("Angry"));
    EXPECT_EQ(*Read<int32_t>(angry, type, "mDefaultGroupID"), 2);
    EXPECT_EQ((*Read<DCArray<String>>(angry, type, "mAlternateNames"))[0], String("cross"));
    // The class's id lives in its UID::Owner base, which the description finds: the guide's second class.
    auto* const owner =
        static_cast<UID::Owner*>(type->FindBaseSubobject(angry, GetMetaClassDescription<UID::Owner>()));
    // The cast from the class pointer gives the true address of the Owner part, which the
    // description must match. The check is fatal because the id is read through this pointer next.
    ASSERT_EQ(owner, static_cast<UID::Owner*>(angry));
    EXPECT_EQ(owner->miUniqueID, 2);

    const DCArray<Ptr<ActingPaletteGroup>>& groups =
        *Read<DCArray<Ptr<ActingPaletteGroup>>>(angry, type, "mGroups");
    ASSERT_EQ(groups.GetSize(), 2);
    MetaClassDescription* const groupType = GetMetaClassDescription<ActingPaletteGroup>();
    // Read needs the address of the group itself, not of the Ptr that holds it.
    const ActingPaletteGroup* const second = groups[1].get();
    EXPECT_EQ(*Read<String>(second, groupType, "mName"), String("talk"));
    // Comparing addresses instead of values proves that the array refers to the same group object
    // that AddPaletteGroup returned, not to a copy.
    EXPECT_EQ(Read<AnimOrChore>(second, groupType, "mIdle"), &talk->mIdle);
}

// Rows and resources are stored only by their chore, never through an array of pointers: such an array
// holding any refuses to be written (it would store a count and no rows), and a count of them read from
// bytes is refused rather than read as that many empty rows; an empty array still goes both ways.
template <class P> bool WriteThroughDescription(DCArray<P>& rows, std::vector<uint8_t>& bytes) {
    MetaStream s;
    // The stream owns the file object, but the bytes go to the caller's vector and so outlast the
    // stream.
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("rows.chore", &bytes),
                    MetaStream::eMetaStream_Write);
    const bool written = PerformMetaSerialize(s, &rows, GetMetaClassDescription<DCArray<P>>());
    // Close stands first so that it runs even when the write was refused; the other order would
    // skip it.
    return s.Close() && written;
}

template <class P> bool ReadThroughDescription(const std::vector<uint8_t>& bytes, DCArray<P>& rows) {
    MetaStream s;
    bool read = false;
    // The file gets its own copy of the bytes, leaving the caller's untouched. If opening fails,
    // the result stays false.
    if (s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("rows.chore", std::vector<uint8_t>(bytes)),
                        MetaStream::eMetaStream_Read))
        read = PerformMetaSerialize(s, &rows, GetMetaClassDescription<DCArray<P>>());
    s.Close();
    return read;
}

// A stream holding the count and then as many bytes again, which a reader taking rows from nothing accepts.
std::vector<uint8_t> CountThenPadding(uint32_t count) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("rows.chore", &bytes),
                    MetaStream::eMetaStream_Write);
    s.Serialize(count);
    // One zero byte per claimed row: a count of 40 is followed by 40 bytes, so the count alone
    // does not exceed what is left in the stream.
    for (uint32_t i = 0; i < count; ++i) {
        uint8_t pad = 0;
        s.Serialize(pad);
    }
    // Has to be the non-fatal form, as gtest's fatal checks cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(s.Close());
    return bytes;
}

TEST_F(ChoreDescriptionTest, RowArraysAreNotStoredThroughTheirDescription) {
    DCArray<Ptr<ChoreAgent>> rows;
    rows.PushBack(Ptr<ChoreAgent>(new ChoreAgent()));
    rows[0]->mAgentName = "Hero";
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(WriteThroughDescription(rows, bytes));

    DCArray<Ptr<ChoreResource>> resources;
    resources.PushBack(Ptr<ChoreResource>(new ChoreResource()));
    EXPECT_FALSE(WriteThroughDescription(resources, bytes));

    // The reader must refuse even a single claimed row, not just large counts.
    for (const uint32_t count : {1u, 2u, 40u}) {
        SCOPED_TRACE(count);
        DCArray<Ptr<ChoreAgent>> readRows;
        EXPECT_FALSE(ReadThroughDescription(CountThenPadding(count), readRows));
        DCArray<Ptr<ChoreResource>> readResources;
        EXPECT_FALSE(ReadThroughDescription(CountThenPadding(count), readResources));
    }

    DCArray<Ptr<ChoreAgent>> none;
    std::vector<uint8_t> empty;
    // Fatal, because the read below takes the bytes that this write produced.
    ASSERT_TRUE(WriteThroughDescription(none, empty));
    DCArray<Ptr<ChoreAgent>> back;
    EXPECT_TRUE(ReadThroughDescription(empty, back));
    EXPECT_EQ(back.GetSize(), 0);
}

} // namespace
