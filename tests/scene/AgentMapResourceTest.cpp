// The ".amap" resource: its three descriptions, the stored form byte by byte, reading that adds to a map,
// the map's container slots and equivalence, and damaged files failing the load with one report.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/MetaMemberDescription.h"
#include "object/MetaOperation.h"
#include "object/MetaOperationData.h"
#include "scene/AgentMap.h"
#include "tests/object/StreamTestSupport.h"
#include "tests/scene/SceneTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace cvtest {
namespace {

using AgentMapResourceTest = SceneTest;
using AmapEntry = AgentMap::AgentMapEntry;

void AddAmapAgent(AgentMap& map, const char* agent, const char* actor, std::vector<const char*> models) {
    AmapEntry& entry = map.maAgents[String(agent)];
    entry.mzName = String(agent);
    entry.mzActor = String(actor);
    for (const char* m : models)
        entry.mazModels.insert(String(m));
}

void PutAmapText(std::vector<uint8_t>& bytes, const std::string& text) {
    PutU32(bytes, uint32_t(text.size()));
    bytes.insert(bytes.end(), text.begin(), text.end());
}

std::vector<std::string> AmapKeys(const AgentMap& map) {
    std::vector<std::string> keys;
    for (const auto& pair : map.maAgents)
        keys.push_back(pair.first.StdString());
    return keys;
}

std::vector<std::string> AmapModels(const AgentMap& map, const char* agent) {
    std::vector<std::string> models;
    const auto found = map.maAgents.find(String(agent));
    if (found != map.maAgents.end())
        for (const String& m : found->second.mazModels)
            models.push_back(m.StdString());
    return models;
}

// Where the first 4-byte length plus text `text` lies in the bytes (npos when absent).
size_t FindAmapText(const std::vector<uint8_t>& bytes, const std::string& text) {
    std::vector<uint8_t> needle;
    PutAmapText(needle, text);
    const auto at = std::search(bytes.begin(), bytes.end(), needle.begin(), needle.end());
    return at == bytes.end() ? std::string::npos : size_t(at - bytes.begin());
}

void SetAmapU32(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

bool AmapEquivalent(MetaClassDescription* type, void* a, const void* b) {
    MetaEquivalence e;
    e.mbEqual = true; // the operation must write its answer
    e.mpOther = b;
    EXPECT_EQ(RunMetaOperation(a, type, nullptr, eMetaOp_Equivalence, &e), eMetaOp_Succeed);
    return e.mbEqual;
}

// The three descriptions: names, the resource's extension, members in order with their flags, and the
// map's container flag and three operations.
TEST_F(AgentMapResourceTest, Descriptions) {
    MetaClassDescription* const amap = GetMetaClassDescription<AgentMap>();
    EXPECT_EQ(std::string(amap->GetTypeName().c_str()), "AgentMap");
    ASSERT_NE(amap->mpExt, nullptr);
    EXPECT_STREQ(amap->mpExt, "amap");
    ASSERT_NE(amap->mpFirstMember, nullptr);
    EXPECT_STREQ(amap->mpFirstMember->mpName, "maAgents");
    EXPECT_EQ(amap->mpFirstMember->mpNextMember, nullptr);

    MetaClassDescription* const map = GetMetaClassDescription<AgentMap::EntryMap>();
    EXPECT_EQ(amap->mpFirstMember->GetMemberType(), map);
    EXPECT_EQ(std::string(map->GetTypeName().c_str()), "Map<String,AgentMap::AgentMapEntry,less<String>>");
    EXPECT_EQ(map->mFlags & 0x100u, 0x100u);
    ASSERT_NE(map->mpFirstMember, nullptr);
    EXPECT_STREQ(map->mpFirstMember->mpName, "Baseclass_ContainerInterface");
    EXPECT_EQ(map->mpFirstMember->mFlags & 0x10u, 0x10u);
    for (const int op : {eMetaOp_Serialize, eMetaOp_CheckState, eMetaOp_Equivalence})
        EXPECT_NE(map->GetOperation(op), nullptr) << op;

    MetaClassDescription* const entry = GetMetaClassDescription<AmapEntry>();
    EXPECT_EQ(std::string(entry->GetTypeName().c_str()), "AgentMap::AgentMapEntry");
    std::vector<std::string> members;
    for (MetaMemberDescription* m = entry->mpFirstMember; m; m = m->mpNextMember)
        members.push_back(m->mpName);
    EXPECT_EQ(members, (std::vector<std::string>{"mzName", "mzActor", "mazModels"}));
    AgentMap::EntryMap entries;
    EXPECT_EQ(entries.GetElementType(), entry);
}

// An empty map: the block word 8 (itself and the count), then the count 0; the class table names the
// agent map alone.
TEST_F(AgentMapResourceTest, EmptyMapBytes) {
    AgentMap map;
    const std::vector<uint8_t> stream = WriteDescribedChecked(map);
    EXPECT_EQ(PlainBody(stream), (std::vector<uint8_t>{8, 0, 0, 0, 0, 0, 0, 0}));
    ASSERT_GE(stream.size(), 8u);
    EXPECT_EQ(stream[4], 1) << "classes in the table";
}

// One agent a1 played by b2 with the models m1 then m0 added: the key without a block, each member in a
// block, the models in ascending order; the entry type joins the class table.
TEST_F(AgentMapResourceTest, OneAgentBytes) {
    AgentMap map;
    AmapEntry& entry = map.maAgents[String("a1")];
    entry.mzName = String("a1");
    entry.mzActor = String("b2");
    entry.mazModels.insert(String("m1"));
    entry.mazModels.insert(String("m0"));
    const std::vector<uint8_t> stream = WriteDescribedChecked(map);

    std::vector<uint8_t> expected;
    PutU32(expected, 54);
    PutU32(expected, 1);
    PutAmapText(expected, "a1");
    PutU32(expected, 10);
    PutAmapText(expected, "a1");
    PutU32(expected, 10);
    PutAmapText(expected, "b2");
    PutU32(expected, 20);
    PutU32(expected, 2);
    PutAmapText(expected, "m0");
    PutAmapText(expected, "m1");
    EXPECT_EQ(PlainBody(stream), expected);
    EXPECT_EQ(stream[4], 2) << "classes in the table";

    AgentMap read;
    ASSERT_TRUE(ReadDescribed(stream, read));
    EXPECT_EQ(read.AgentToActor(String("a1")), String("b2"));
    EXPECT_EQ(AmapModels(read, "a1"), (std::vector<std::string>{"m0", "m1"}));
}

// Keys order by byte value: a capital before a small letter, a text before the longer ones it begins.
TEST_F(AgentMapResourceTest, KeysInByteOrder) {
    AgentMap map;
    for (const char* name : {"ab", "a", "B"})
        AddAmapAgent(map, name, "", {});
    EXPECT_EQ(AmapKeys(map), (std::vector<std::string>{"B", "a", "ab"}));
    std::vector<std::string> slotNames;
    for (int i = 0; i < map.maAgents.GetNumElements(); ++i)
        slotNames.push_back(map.maAgents.GetElementName(i).StdString());
    EXPECT_EQ(slotNames, (std::vector<std::string>{"B", "a", "ab"}));
    AgentMap read;
    ASSERT_TRUE(ReadDescribed(WriteDescribedChecked(map), read));
    EXPECT_EQ(AmapKeys(read), (std::vector<std::string>{"B", "a", "ab"}));
}

// A read adds to the map: an agent already there takes the stored name and actor and gains the stored
// models; the others stay.
TEST_F(AgentMapResourceTest, ReadingMergesIntoEntries) {
    AgentMap stored;
    AddAmapAgent(stored, "bob", "Robert", {"m1"});
    const std::vector<uint8_t> bytes = WriteDescribedChecked(stored);

    AgentMap map;
    AddAmapAgent(map, "bob", "Bobby", {"m9"});
    map.maAgents[String("bob")].mzName = String("old name");
    AddAmapAgent(map, "zed", "Zed", {"z"});
    ASSERT_TRUE(ReadDescribed(bytes, map));
    EXPECT_EQ(AmapKeys(map), (std::vector<std::string>{"bob", "zed"}));
    EXPECT_EQ(map.maAgents[String("bob")].mzName, String("bob"));
    EXPECT_EQ(map.AgentToActor(String("bob")), String("Robert"));
    EXPECT_EQ(AmapModels(map, "bob"), (std::vector<std::string>{"m1", "m9"}));
    EXPECT_EQ(map.AgentToActor(String("zed")), String("Zed"));
}

// A stream holding a key twice yields one entry: the later name and actor, the models of both.
TEST_F(AgentMapResourceTest, DuplicateKeyKeepsLaterNameAndBothModelLists) {
    AgentMap stored;
    AddAmapAgent(stored, "k1", "first actor", {"m1", "m2"});
    AddAmapAgent(stored, "k2", "second actor", {"m3"});
    stored.maAgents[String("k1")].mzName = String("first");
    stored.maAgents[String("k2")].mzName = String("second");
    std::vector<uint8_t> bytes = WriteDescribedChecked(stored);
    const size_t key = FindAmapText(bytes, "k2");
    ASSERT_NE(key, std::string::npos);
    bytes[key + 5] = '1'; // the second key becomes k1

    AgentMap read;
    ASSERT_TRUE(ReadDescribed(bytes, read));
    EXPECT_EQ(AmapKeys(read), (std::vector<std::string>{"k1"}));
    EXPECT_EQ(read.maAgents[String("k1")].mzName, String("second"));
    EXPECT_EQ(read.AgentToActor(String("k1")), String("second actor"));
    EXPECT_EQ(AmapModels(read, "k1"), (std::vector<std::string>{"m1", "m2", "m3"}));
}

// A count of 0 or below reads nothing more and leaves the map as it was.
TEST_F(AgentMapResourceTest, CountOfZeroOrBelowReadsNothing) {
    AgentMap stored;
    AddAmapAgent(stored, "ghost", "Ghost", {});
    const std::vector<uint8_t> written = WriteDescribedChecked(stored);
    const size_t body = written.size() - PlainBody(written).size();
    for (const uint32_t count : {0u, 0xFFFFFFFFu, 0x80000000u}) {
        std::vector<uint8_t> bytes = written;
        SetAmapU32(bytes, body + 4, count);
        AgentMap map;
        AddAmapAgent(map, "kept", "Keeper", {"lamp"});
        EXPECT_TRUE(ReadDescribed(bytes, map)) << count;
        EXPECT_EQ(AmapKeys(map), (std::vector<std::string>{"kept"})) << count;
        EXPECT_EQ(AmapModels(map, "kept"), (std::vector<std::string>{"lamp"})) << count;
    }
}

// Slot 20 sets the entry under a key (a null value empties it, a missing key is inserted); slot 18
// removes the entry at an index and nothing for an index out of range, on an empty map too.
TEST_F(AgentMapResourceTest, SetAndRemoveSlots) {
    AgentMap map;
    AgentMap::EntryMap& entries = map.maAgents;
    ContainerInterface& slots = entries;
    for (const int index : {-1, 0, 1})
        slots.RemoveElement(index);
    EXPECT_EQ(slots.GetNumElements(), 0);

    const String ann("ann");
    slots.SetElement(7, &ann, nullptr, nullptr);
    ASSERT_EQ(AmapKeys(map), (std::vector<std::string>{"ann"}));
    EXPECT_EQ(entries[ann], AmapEntry());

    AmapEntry value;
    value.mzName = String("Ann");
    value.mzActor = String("Actress");
    value.mazModels.insert(String("ann.d3dmesh"));
    slots.SetElement(0, &ann, &value, nullptr);
    EXPECT_EQ(entries[ann], value);
    const String bob("bob");
    slots.AddElement(-3, &bob, &value, nullptr);
    EXPECT_EQ(entries[bob], value);
    slots.SetElement(0, &ann, nullptr, nullptr);
    EXPECT_EQ(entries[ann], AmapEntry()) << "a null value empties the entry";

    for (const int index : {-1, 2, 3})
        slots.RemoveElement(index);
    EXPECT_EQ(AmapKeys(map), (std::vector<std::string>{"ann", "bob"}));
    slots.RemoveElement(1);
    EXPECT_EQ(AmapKeys(map), (std::vector<std::string>{"ann"}));
}

// Slots 3, 4 and 13 by index: the first element for an index of 0 or below, null or empty past the end,
// and null or empty for any index of an empty map.
TEST_F(AgentMapResourceTest, IndexSlots) {
    AgentMap map;
    ContainerInterface& slots = map.maAgents;
    for (const int index : {-1, 0, 1}) {
        EXPECT_EQ(slots.GetElementName(index), String()) << index;
        EXPECT_EQ(slots.GetElement(index), nullptr) << index;
        EXPECT_EQ(slots.GetKey(index), nullptr) << index;
    }
    AddAmapAgent(map, "a", "A", {});
    AddAmapAgent(map, "b", "B", {});
    EXPECT_EQ(slots.GetElementName(-5), String("a"));
    EXPECT_EQ(static_cast<AmapEntry*>(slots.GetElement(1))->mzActor, String("B"));
    EXPECT_EQ(*static_cast<String*>(slots.GetKey(0)), String("a"));
    EXPECT_EQ(slots.GetElement(2), nullptr);
    EXPECT_EQ(slots.GetKey(2), nullptr);
    EXPECT_EQ(slots.GetElementName(2), String());
    EXPECT_TRUE(slots.IsKeyed());
    EXPECT_EQ(slots.GetKeyType(), GetMetaClassDescription<String>());
}

// Equivalence compares contents: equal maps built apart are equivalent, through the map's description
// and the agent map's; a different actor, model or size is not; two empty maps and a map with itself are.
TEST_F(AgentMapResourceTest, Equivalence) {
    MetaClassDescription* const mapType = GetMetaClassDescription<AgentMap::EntryMap>();
    MetaClassDescription* const amapType = GetMetaClassDescription<AgentMap>();
    AgentMap a;
    AgentMap b;
    for (AgentMap* m : {&a, &b}) {
        AddAmapAgent(*m, "hero", "Hero", {"hero.d3dmesh", "cape.d3dmesh"});
        AddAmapAgent(*m, "lamp", "", {});
    }
    EXPECT_TRUE(AmapEquivalent(mapType, &a.maAgents, &b.maAgents));
    EXPECT_TRUE(AmapEquivalent(amapType, &a, &b));
    EXPECT_TRUE(AmapEquivalent(mapType, &a.maAgents, &a.maAgents));

    struct Change {
        const char* mpWhat;
        void (*mpChange)(AgentMap&);
    };
    const Change changes[] = {
        {"actor", [](AgentMap& m) { m.maAgents[String("lamp")].mzActor = String("Lamplighter"); }},
        {"model", [](AgentMap& m) { m.maAgents[String("hero")].mazModels.insert(String("hat.d3dmesh")); }},
        {"name", [](AgentMap& m) { m.maAgents[String("hero")].mzName = String("Hero"); }},
        {"size", [](AgentMap& m) { AddAmapAgent(m, "visitor", "", {}); }},
    };
    for (const Change& change : changes) {
        AgentMap c = b;
        change.mpChange(c);
        EXPECT_FALSE(AmapEquivalent(mapType, &a.maAgents, &c.maAgents)) << change.mpWhat;
        EXPECT_FALSE(AmapEquivalent(amapType, &a, &c)) << change.mpWhat;
    }
    AgentMap empty1;
    AgentMap empty2;
    EXPECT_TRUE(AmapEquivalent(mapType, &empty1.maAgents, &empty2.maAgents));
    EXPECT_FALSE(AmapEquivalent(mapType, &empty1.maAgents, &a.maAgents));
}

// The state check of an empty map and of one with entries succeeds.
TEST_F(AgentMapResourceTest, StateCheck) {
    MetaClassDescription* const mapType = GetMetaClassDescription<AgentMap::EntryMap>();
    AgentMap map;
    MetaCheckState check;
    EXPECT_EQ(RunMetaOperation(&map.maAgents, mapType, nullptr, eMetaOp_CheckState, &check), 1);
    AddAmapAgent(map, "hero", "Hero", {"hero.d3dmesh"});
    EXPECT_EQ(RunMetaOperation(&map.maAgents, mapType, nullptr, eMetaOp_CheckState, &check), 1);
}

// A resource loaded by name through the cache reads its agents; a damaged file (a count past its bytes,
// an agent cut short anywhere, a block word that does not fit) fails the load with one console error
// and leaves no object behind.
TEST_F(AgentMapResourceTest, DamagedFilesFailTheLoadWithOneError) {
    AgentMap stored;
    AddAmapAgent(stored, "hero", "Hero", {"hero.d3dmesh"});
    AddAmapAgent(stored, "lamp", "Lamplighter", {"lamp.d3dmesh", "post.d3dmesh"});
    const std::vector<uint8_t> good = WriteDescribedChecked(stored);
    WriteFile(GameFolder::ePack, "good.amap", std::string(good.begin(), good.end()));
    const Handle<AgentMap> loaded(String("good.amap"));
    ASSERT_NE(loaded.GetObject(), nullptr);
    EXPECT_EQ(loaded.GetObject()->AgentToActor(String("lamp")), String("Lamplighter"));

    const size_t body = good.size() - PlainBody(good).size();
    std::vector<std::pair<std::string, std::vector<uint8_t>>> damaged;
    std::vector<uint8_t> countPast = good;
    SetAmapU32(countPast, body + 4, 1000);
    damaged.emplace_back("count past the bytes", countPast);
    std::vector<uint8_t> smallBlock = good;
    SetAmapU32(smallBlock, body, 12);
    damaged.emplace_back("block word too small", smallBlock);
    for (size_t cut = body; cut < good.size(); cut += 3)
        damaged.emplace_back("cut at " + std::to_string(cut),
                             std::vector<uint8_t>(good.begin(), good.begin() + long(cut)));
    int n = 0;
    for (const auto& [what, bytes] : damaged) {
        const std::string name = "damaged" + std::to_string(n++) + ".amap";
        WriteFile(GameFolder::ePack, name, std::string(bytes.begin(), bytes.end()));
        const ConsoleErrorCount errors;
        const Handle<AgentMap> map{String(name)};
        EXPECT_EQ(map.GetObject(), nullptr) << what;
        EXPECT_EQ(errors.Errors(), 1) << what;
    }
}

// Read into a map that holds entries, a damaged stream leaves them as they were.
TEST_F(AgentMapResourceTest, DamagedReadLeavesTheMapAsItWas) {
    AgentMap stored;
    AddAmapAgent(stored, "hero", "Hero", {"hero.d3dmesh"});
    AddAmapAgent(stored, "lamp", "Lamplighter", {"lamp.d3dmesh"});
    const std::vector<uint8_t> good = WriteDescribedChecked(stored);
    const size_t body = good.size() - PlainBody(good).size();
    for (size_t cut = body; cut < good.size(); cut += 5) {
        AgentMap map;
        AddAmapAgent(map, "hero", "Old", {"old.d3dmesh"});
        const AgentMap before = map;
        EXPECT_FALSE(ReadDescribed(std::vector<uint8_t>(good.begin(), good.begin() + long(cut)), map)) << cut;
        EXPECT_TRUE(map.maAgents == before.maAgents) << cut;
    }
}

} // namespace
} // namespace cvtest
