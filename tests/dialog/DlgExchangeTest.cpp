// The exchange node and its line store: collections made on demand and dropped when stored empty, the
// purge of entries, the stored form with notes and lines after the members, deep copies, the chore agent
// remap, line maps and their equality, and damaged stored forms.
#include "dialog/DlgNodeExchange.h"

#include "dialog/DlgLine.h"
#include "foundation/Set.h"
#include "game/logic/Note.h"
#include "object/MetaContainers.h"
#include "tests/dialog/DlgKindsTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using dlgkinds::KindsWorld;
using Entry = DlgNodeExchange::Entry;

void AddLine(DlgLineCollection& lines, int32_t id, uint32_t proxy) {
    DlgLine& line = lines.mLines[id];
    line.miUniqueID = id;
    line.mLangResProxy.mID = proxy;
}

// A line collection that exists but holds nothing is not stored: its bit goes and the entries that named
// lines go with it, so the node reads back as one that never had lines.
TEST(DlgExchange, EmptyLinesAreNotStored) {
    KindsWorld world;
    DlgNodeExchange plain;
    plain.mEntries.PushBack({5, Entry::eLine});
    plain.mEntries.PushBack({9, 3}); // of no known type: stays
    DlgNodeExchange withEmpty;
    withEmpty.mEntries = plain.mEntries;
    withEmpty.GetOrCreateLines();
    EXPECT_EQ(withEmpty.mFlags.mFlags, 0x2u);
    const std::vector<uint8_t> bytes = dlgkinds::WriteTagged(withEmpty);
    EXPECT_EQ(withEmpty.GetLines(), nullptr);
    EXPECT_EQ(withEmpty.mFlags.mFlags, 0u);
    ASSERT_EQ(withEmpty.mEntries.GetSize(), 1);
    EXPECT_EQ(withEmpty.mEntries[0].mType, 3);
    plain.mEntries.RemoveElement(0);
    EXPECT_EQ(bytes, dlgkinds::WriteTagged(plain));
    const auto read = dlgkinds::RoundTrip(withEmpty);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->GetLines(), nullptr);
    EXPECT_EQ(read->GetNotes(), nullptr);
    EXPECT_EQ(read->mFlags.mFlags, 0u);
}

// GetLine on a node without lines answers null but leaves an empty collection and its bit; the next
// store drops both again.
TEST(DlgExchange, GetLineOnAnEmptyExchange) {
    KindsWorld world;
    DlgNodeExchange exchange;
    EXPECT_EQ(exchange.GetLine(1), nullptr);
    ASSERT_NE(exchange.GetLines(), nullptr);
    EXPECT_EQ(exchange.GetLines()->miNextUniqueID, 1);
    EXPECT_EQ(exchange.mFlags.mFlags & 0x2u, 0x2u);
    dlgkinds::WriteTagged(exchange);
    EXPECT_EQ(exchange.GetLines(), nullptr);
    EXPECT_EQ(exchange.mFlags.mFlags & 0x2u, 0u);
    AddLine(*exchange.GetOrCreateLines(), 4, 400);
    ASSERT_NE(exchange.GetLine(4), nullptr);
    EXPECT_EQ(exchange.GetLine(4)->mLangResProxy.mID, 400u);
    EXPECT_EQ(exchange.GetLine(5), nullptr);
}

// Note entries without a notes collection go, a line entry whose line exists stays; later entries move
// down in order.
TEST(DlgExchange, PurgeEntries) {
    KindsWorld world;
    DlgNodeExchange exchange;
    AddLine(*exchange.GetOrCreateLines(), 2, 20);
    exchange.mEntries.PushBack({1, Entry::eNote});
    exchange.mEntries.PushBack({3, Entry::eNote});
    exchange.mEntries.PushBack({2, Entry::eLine});
    exchange.mEntries.PushBack({7, Entry::eLine});
    exchange.PurgeEntries();
    ASSERT_EQ(exchange.mEntries.GetSize(), 1);
    EXPECT_EQ(exchange.mEntries[0].mID, 2);
    EXPECT_EQ(exchange.mEntries[0].mType, Entry::eLine);

    // With the notes there, their entries stay.
    int32_t noteID = exchange.GetOrCreateNotes()->AddNote();
    exchange.mEntries.PushBack({noteID, Entry::eNote});
    exchange.mEntries.PushBack({noteID + 1, Entry::eNote});
    exchange.PurgeEntries();
    ASSERT_EQ(exchange.mEntries.GetSize(), 2);
    EXPECT_EQ(exchange.mEntries[1].mID, noteID);
    DCArray<int32_t> ids;
    EXPECT_EQ(exchange.GetEntryIDsOfType(Entry::eNote, ids), 1);
    EXPECT_EQ(exchange.GetEntryIDsOfType(Entry::eLine, ids), 1);
    ASSERT_EQ(ids.GetSize(), 2);
    EXPECT_EQ(ids[0], noteID);
    EXPECT_EQ(ids[1], 2);
    EXPECT_EQ(exchange.GetEntryIDsOfType(4, ids), 0);

    exchange.ReleaseNotes();
    EXPECT_EQ(exchange.mFlags.mFlags, 0x2u);
    EXPECT_EQ(exchange.mEntries.GetSize(), 1);
}

// Notes then lines after the members; both come back, and the lines' proxies are the node's language
// references in id order.
TEST(DlgExchange, StoredWithNotesAndLines) {
    KindsWorld world;
    DlgNodeExchange exchange;
    exchange.mPriority = 50.5f;
    exchange.mName = Symbol("greeting");
    Note* note = nullptr;
    const int32_t noteID = exchange.GetOrCreateNotes()->AddNote(&note);
    note->mName = "direction";
    DlgLineCollection& lines = *exchange.GetOrCreateLines();
    AddLine(lines, 3, 303);
    AddLine(lines, 1, 101);
    lines.miNextUniqueID = 4;
    exchange.mEntries.PushBack({1, Entry::eLine});
    exchange.mEntries.PushBack({noteID, Entry::eNote});
    exchange.mEntries.PushBack({3, Entry::eLine});
    const auto read = dlgkinds::RoundTrip(exchange);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->mPriority, 50.5f);
    EXPECT_EQ(read->mName, Symbol("greeting"));
    EXPECT_EQ(read->mFlags.mFlags, 0x3u);
    ASSERT_NE(read->GetNotes(), nullptr);
    ASSERT_NE(read->GetNotes()->Find(noteID), nullptr);
    EXPECT_EQ(read->GetNotes()->Find(noteID)->mName, String("direction"));
    ASSERT_NE(read->GetLines(), nullptr);
    EXPECT_EQ(read->GetLines()->miNextUniqueID, 4);
    EXPECT_TRUE(meta_container::Equivalent(&read->GetLines()->mLines, &lines.mLines,
                                           GetMetaClassDescription<Map<int32_t, DlgLine>>()));
    ASSERT_EQ(read->mEntries.GetSize(), 3);
    EXPECT_EQ(read->mEntries[1].mType, Entry::eNote);
    Set<uint32_t> ids;
    EXPECT_EQ(read->CollectLangResIDs(ids), 2);
    EXPECT_EQ(ids, (Set<uint32_t>{101u, 303u}));
    DlgNodeExchange none;
    EXPECT_EQ(none.CollectLangResIDs(ids), 0);
}

// A copy owns copies of both collections: changing one leaves the other, and both can die.
TEST(DlgExchange, CopiesOwnTheirCollections) {
    KindsWorld world;
    auto* const source = new DlgNodeExchange;
    AddLine(*source->GetOrCreateLines(), 1, 11);
    source->GetOrCreateNotes()->AddNote();
    source->mEntries.PushBack({1, Entry::eLine});
    void* const cloned = DlgCloneObject(*source, GetMetaClassDescription<DlgNode>());
    ASSERT_NE(cloned, nullptr);
    auto* const copy = dynamic_cast<DlgNodeExchange*>(static_cast<DlgNode*>(cloned));
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->GetLines(), source->GetLines());
    EXPECT_NE(copy->GetNotes(), source->GetNotes());
    copy->GetLine(1)->mLangResProxy.mID = 99;
    EXPECT_EQ(source->GetLine(1)->mLangResProxy.mID, 11u);
    EXPECT_EQ(copy->mFlags.mFlags, 0x3u);
    EXPECT_EQ(copy->mEntries.GetSize(), 1);
    delete source;
    EXPECT_EQ(copy->GetNotes()->mNotes.size(), 1u);
    delete copy;
}

// Set replaces the remap by a copy, set to itself keeps it, clear empties it.
TEST(DlgExchange, ChoreAgentRemap) {
    ClearExchangeChoreAgentRemap();
    EXPECT_TRUE(GetExchangeChoreAgentRemap().empty());
    Map<String, String> remap;
    remap[String("Guard")] = String("Guard_Night");
    remap[String("Cook")] = String("Cook2");
    SetExchangeChoreAgentRemap(remap);
    remap.clear();
    ASSERT_EQ(GetExchangeChoreAgentRemap().size(), 2u);
    EXPECT_EQ(GetExchangeChoreAgentRemap()[String("Guard")], String("Guard_Night"));
    SetExchangeChoreAgentRemap(GetExchangeChoreAgentRemap());
    EXPECT_EQ(GetExchangeChoreAgentRemap().size(), 2u);
    EXPECT_EQ(GetExchangeChoreAgentRemap()[String("Cook")], String("Cook2"));
    Map<String, String> other;
    other[String("A")] = String("B");
    SetExchangeChoreAgentRemap(other);
    EXPECT_EQ(GetExchangeChoreAgentRemap().size(), 1u);
    ClearExchangeChoreAgentRemap();
    EXPECT_TRUE(GetExchangeChoreAgentRemap().empty());
}

// Three lines come back in ascending key order and equal; a differing proxy, id or count is not equal.
TEST(DlgLineStore, MapRoundTripAndEquality) {
    KindsWorld world;
    using LineMap = Map<int32_t, DlgLine>;
    LineMap lines;
    DlgLineCollection owner;
    AddLine(owner, 30, 3000);
    AddLine(owner, 10, 1000);
    AddLine(owner, 20, 2000);
    lines = owner.mLines;
    LineMap read;
    read[99].mLangResProxy.mID = 5; // replaced: reading keeps only what the stream holds
    read.clear();
    ASSERT_TRUE(cvtest::ReadDescribed(cvtest::WriteDescribedChecked(lines), read));
    ASSERT_EQ(read.size(), 3u);
    const int32_t keys[] = {10, 20, 30};
    int at = 0;
    for (const auto& [key, line] : read) {
        EXPECT_EQ(key, keys[at]);
        EXPECT_EQ(line.miUniqueID, keys[at]);
        EXPECT_EQ(line.mLangResProxy.mID, uint32_t(keys[at] * 100));
        ++at;
    }
    MetaClassDescription* const desc = GetMetaClassDescription<LineMap>();
    EXPECT_TRUE(meta_container::Equivalent(&read, &lines, desc));
    read[20].mLangResProxy.mID = 2001;
    EXPECT_FALSE(meta_container::Equivalent(&read, &lines, desc));
    read[20].mLangResProxy.mID = 2000;
    read[20].miUniqueID = 21;
    EXPECT_FALSE(meta_container::Equivalent(&read, &lines, desc));
    read[20].miUniqueID = 20;
    read.erase(30);
    EXPECT_FALSE(meta_container::Equivalent(&read, &lines, desc));
}

// A key stored twice keeps the line read last; Clear empties and restarts the generator.
TEST(DlgLineStore, RepeatedKeyAndClear) {
    KindsWorld world;
    std::vector<uint8_t> bytes;
    {
        MetaStream s;
        ASSERT_TRUE(cvtest::OpenWrite(s, bytes, cvtest::Format::Plain));
        DlgLine first;
        first.miUniqueID = 1;
        first.mLangResProxy.mID = 10;
        DlgLine second = first;
        second.mLangResProxy.mID = 20;
        uint32_t count = 2;
        int32_t key = 1;
        s.Serialize(count);
        s.Serialize(key);
        ASSERT_TRUE(meta_container::Serialize(&first, GetMetaClassDescription<DlgLine>(), s));
        s.Serialize(key);
        ASSERT_TRUE(meta_container::Serialize(&second, GetMetaClassDescription<DlgLine>(), s));
        ASSERT_TRUE(s.Close());
    }
    Map<int32_t, DlgLine> read;
    MetaStream s;
    ASSERT_TRUE(cvtest::OpenRead(s, bytes));
    ASSERT_TRUE(meta_container::Serialize(&read, GetMetaClassDescription<Map<int32_t, DlgLine>>(), s));
    ASSERT_EQ(read.size(), 1u);
    EXPECT_EQ(read[1].mLangResProxy.mID, 20u);

    DlgLineCollection lines;
    AddLine(lines, 1, 5);
    AddLine(lines, 2, 6);
    lines.miNextUniqueID = 9;
    EXPECT_EQ(lines.FindLine(2)->mLangResProxy.mID, 6u);
    lines.Clear();
    EXPECT_TRUE(lines.mLines.empty());
    EXPECT_EQ(lines.miNextUniqueID, 1);
    EXPECT_EQ(lines.FindLine(2), nullptr);
    EXPECT_EQ(DlgLine().miUniqueID, -1);
}

// An exchange whose line block is cut short, or whose line count passes the end, fails to read with one
// console error.
TEST(DlgExchange, DamagedLinesFail) {
    KindsWorld world;
    DlgNodeExchange exchange;
    constexpr int32_t kFirstKey = 0x00C0FFEE;
    DlgLineCollection& lines = *exchange.GetOrCreateLines();
    AddLine(lines, kFirstKey, 11);
    AddLine(lines, kFirstKey + 1, 22);
    exchange.mEntries.PushBack({kFirstKey, Entry::eLine});
    const std::vector<uint8_t> whole = dlgkinds::WriteTagged(exchange);
    ASSERT_NE(dlgkinds::ReadTaggedNode(whole), nullptr);

    // The line count stands just before the first key (the entry names it earlier); the last bytes are
    // the last line's proxy.
    const long entry = dlgkinds::FindU32(whole, kFirstKey);
    ASSERT_GE(entry, 0);
    std::vector<uint8_t> rest(whole.begin() + entry + 4, whole.end());
    const long firstKey = dlgkinds::FindU32(rest, kFirstKey);
    ASSERT_GE(firstKey, 4);
    const long count = entry + 4 + firstKey - 4;
    ASSERT_EQ(dlgkinds::FindU32(std::vector<uint8_t>(whole.begin() + count, whole.begin() + count + 4), 2),
              0);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> truncated(whole.begin(), whole.end() - 6);
    std::vector<uint8_t> countPast = whole;
    countPast[count] = 0xF0;
    countPast[count + 1] = 0x0F;
    const Case cases[] = {{"truncated line block", truncated}, {"count past the end", countPast}};
    for (const Case& c : cases) {
        const cvtest::ConsoleErrorCount errors;
        EXPECT_EQ(dlgkinds::ReadTaggedNode(c.bytes), nullptr) << c.what;
        EXPECT_EQ(errors.Errors(), 1) << c.what;
    }
}

} // namespace
