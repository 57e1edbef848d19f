// The ".rules" form: rules written and read back are equal in every stream form, the empty collection's
// bytes, names in ascending order, the state sets bound after the file's name, mixed groups repaired,
// the target never stored, a rule read twice kept once, and damaged files that fail cleanly with one
// console error and leave the rules as they were.
#include <algorithm>
#include <cstring>

#include "foundation/ByteOrder.h"
#include "game/logic/Rule.h"
#include "game/logic/Rules.h"
#include "object/MetaClassDescription.h"
#include "tests/logic/LogicTestSupport.h"
#include "tests/object/CacheTestSupport.h"
#include "tests/support/ConsoleErrorCount.h"

namespace {

using logictest::Bytes;
using logictest::Item;
using logictest::LogicWorld;
using logictest::MakeGroup;
using logictest::MakeItem;

bool SameGroup(const LogicGroup& a, const LogicGroup& b) {
    if (a.mOperator != b.mOperator || a.mGroupOperator != b.mGroupOperator || a.mType != b.mType ||
        a.mName != b.mName || a.mItems.size() != b.mItems.size() ||
        a.mLogicGroups.GetSize() != b.mLogicGroups.GetSize())
        return false;
    for (auto ia = a.mItems.begin(), ib = b.mItems.begin(); ia != a.mItems.end(); ++ia, ++ib) {
        Item& x = const_cast<Item&>(ia->second);
        Item& y = const_cast<Item&>(ib->second);
        if (ia->first != ib->first || x.mName != y.mName || x.mKeyNegateList != y.mKeyNegateList ||
            x.mKeyComparisonList != y.mKeyComparisonList || x.mKeyActionList != y.mKeyActionList ||
            !logictest::SameOwnKeys(x, y))
            return false;
    }
    for (int i = 0; i < a.mLogicGroups.GetSize(); ++i)
        if (!SameGroup(a.mLogicGroups[i], b.mLogicGroups[i]))
            return false;
    return true;
}

bool SameRule(const Rule& a, const Rule& b) {
    return a.mName == b.mName && a.mFlags.mFlags == b.mFlags.mFlags && a.mAgentCategory == b.mAgentCategory &&
           SameGroup(a.mConditions, b.mConditions) && SameGroup(a.mActions, b.mActions) &&
           SameGroup(a.mElse, b.mElse);
}

// Two rules added out of name order: nested condition groups, items on the state and on an agent with
// values of several types, negations, comparisons and actions, an else group and a category.
void FillSample(Rules& rules) {
    auto* const beta = new Rule;
    beta->mName = String("Beta");
    beta->mFlags.mFlags |= Rule::kFlagRunOnce;
    beta->mAgentCategory = String("guards");
    Item lamps = MakeItem("Game Logic", {{"Lamps", 3, 4, true}});
    lamps.SetKeyValue(Symbol("Speed"), 2.5f);
    lamps.SetKeyValue(Symbol("Title"), String("The keeper's lamp"));
    lamps.SetKeyValue(Symbol("Lit"), true);
    beta->mConditions.mGroupOperator = LogicGroup::kOperatorAny;
    beta->mConditions.mLogicGroups.PushBack(MakeGroup(LogicGroup::kOperatorAll, {lamps}));
    beta->mConditions.mLogicGroups.PushBack(
        MakeGroup(LogicGroup::kOperatorAny, {MakeItem("Guard", {{"Alert", 1, 2}})}));
    beta->mActions.mItems[String("Add")] = MakeItem("Game Logic", {{"Lamps", 1, -1, false, 1}});
    beta->mElse.mItems[String("Less")] = MakeItem("Guard", {{"Alert", 1, -1, false, 2}});
    rules.Add(beta->mName, beta);

    auto* const alpha = new Rule;
    alpha->mName = String("Alpha");
    alpha->mConditions.mItems[String("Doors")] = MakeItem("Game Logic", {{"Doors", 2}});
    rules.Add(alpha->mName, alpha);
}

size_t Find(const Bytes& bytes, const std::string& text, size_t from = 0) {
    const auto it = std::search(bytes.begin() + long(from), bytes.end(), text.begin(), text.end());
    return it == bytes.end() ? std::string::npos : size_t(it - bytes.begin());
}

size_t Count(const Bytes& bytes, const std::string& text) {
    size_t n = 0;
    for (size_t at = Find(bytes, text); at != std::string::npos; at = Find(bytes, text, at + 1))
        ++n;
    return n;
}

class RulesStreamTest : public ::testing::Test {
protected:
    void SetUp() override { GameLogic::Load(); }
    LogicWorld mWorld;
};

// Every stream form gives back what was written: the same names and, rule by rule, the same flags,
// category, groups, items, keys and lists; every rule read targets the game-logic state.
TEST_F(RulesStreamTest, RoundTripInEveryForm) {
    Rules written;
    FillSample(written);
    for (int form = 0; form < 4; ++form) {
        const Bytes bytes = logictest::Write(written, "chapter1.rules", (form & 1) != 0, (form & 2) != 0);
        Rules read;
        ASSERT_TRUE(logictest::Read(bytes, "chapter1.rules", read)) << form;
        ASSERT_EQ(read.mRuleMap.size(), 2u) << form;
        for (const char* name : {"Alpha", "Beta"}) {
            const Rule* const a = written.Find(String(name));
            const Rule* const b = read.Find(String(name));
            ASSERT_NE(b, nullptr) << name;
            EXPECT_TRUE(SameRule(*a, *b)) << name << " form " << form;
            EXPECT_EQ(b->GetTargetProps(), GameLogic::GetPropsHandle()) << name;
        }
        EXPECT_EQ(read.mFlags.mFlags & Rules::kFlagInactive, Rules::kFlagInactive);
        EXPECT_EQ(read.mhLogicProps.GetObjectName(), String("runtime_game_logic.prop"));
    }
}

// The empty collection's body: its flag word, the handle's block (an empty name), then a block that
// holds only the zero count of names. Rules are written in ascending name order whatever order they
// were added in, and the state set's name is stored once (the items never store it as their parent).
TEST_F(RulesStreamTest, BytesOfTheBody) {
    GameLogic::Release();
    Rules empty;
    const Bytes bytes = logictest::Write(empty, "empty.rules");
    const uint8_t body[] = {1, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0};
    ASSERT_GE(bytes.size(), sizeof body);
    EXPECT_EQ(std::memcmp(bytes.data() + bytes.size() - sizeof body, body, sizeof body), 0);

    GameLogic::Load();
    Rules rules;
    FillSample(rules);
    const Bytes sample = logictest::Write(rules, "chapter1.rules");
    EXPECT_LT(Find(sample, "Alpha"), Find(sample, "Beta"));
    EXPECT_EQ(Count(sample, "runtime_game_logic.prop"), 1u);
}

// One rule with empty groups, field by field: the rule needs no block of its own inside the collection's
// block; its flag word and the groups' operators and types are bare, every other member is a block.
TEST_F(RulesStreamTest, BytesOfOneRule) {
    GameLogic::Release();
    Rules rules;
    auto* const rule = new Rule;
    rule->mName = String("R");
    rules.Add(rule->mName, rule);
    const Bytes bytes = logictest::Write(rules, "one.rules");
    Bytes body = {1,    0, 0, 0, 8, 0, 0, 0, 0,   0, 0, 0,       // mFlags; mhLogicProps: empty name
                  0x9D, 0, 0, 0, 1, 0, 0, 0, 1,   0, 0, 0, 'R',  // the block: one name, "R"
                  9,    0, 0, 0, 1, 0, 0, 0, 'R',                // mName
                  3,    0, 0, 0};                                // mFlags
    for (const uint8_t type : {1, 2, 2}) {                       // mConditions, mActions, mElse
        const Bytes group = {0x29, 0, 0, 0, 1,    0, 0, 0,       // the block, mOperator
                             8,    0, 0, 0, 0,    0, 0, 0,       // mItems: none
                             8,    0, 0, 0, 0,    0, 0, 0,       // mLogicGroups: none
                             1,    0, 0, 0, type, 0, 0, 0,       // mGroupOperator, mType
                             9,    0, 0, 0, 1,    0, 0, 0, '0'}; // mName
        body.insert(body.end(), group.begin(), group.end());
    }
    const Bytes category = {8, 0, 0, 0, 0, 0, 0, 0}; // mAgentCategory
    body.insert(body.end(), category.begin(), category.end());
    ASSERT_GE(bytes.size(), body.size());
    EXPECT_EQ(Bytes(bytes.end() - long(body.size()), bytes.end()), body);
}

// A rule's state set is named after the file's base name, ":  " and the rule's name without '.', '\'
// and '/': two rules differing only in those share it, one name in two files has two. A state set that
// says "Inactive" keeps saying it when the file is read again.
TEST_F(RulesStreamTest, StateSetsNamedAfterTheFile) {
    Rules rules;
    for (const char* name : {"Door.Open", "Door\\Open", "Torch"}) {
        auto* const rule = new Rule;
        rule->mName = String(name);
        rules.Add(rule->mName, rule);
    }
    const Bytes bytes = logictest::Write(rules, "x.rules");
    Rules fromX;
    ASSERT_TRUE(logictest::Read(bytes, "levels\\x.rules", fromX));
    Rule* const dotted = fromX.Find(String("Door.Open"));
    Rule* const slashed = fromX.Find(String("Door\\Open"));
    ASSERT_NE(dotted, nullptr);
    ASSERT_NE(slashed, nullptr);
    EXPECT_EQ(dotted->GetStateProps().GetObjectName(), String("x:  dooropen"));
    EXPECT_EQ(dotted->GetStateProps().GetObject(), slashed->GetStateProps().GetObject());
    bool inactive = true;
    EXPECT_TRUE(dotted->GetStateProps().GetObject()->GetKeyValue(Symbol("Inactive"), inactive));
    EXPECT_FALSE(inactive);

    Rules fromY;
    ASSERT_TRUE(logictest::Read(bytes, "y.rules", fromY));
    EXPECT_NE(fromY.Find(String("Torch"))->GetStateProps().GetObject(),
              fromX.Find(String("Torch"))->GetStateProps().GetObject());

    fromX.Find(String("Torch"))->SetInactive();
    Rules again;
    ASSERT_TRUE(logictest::Read(bytes, "x.rules", again));
    EXPECT_FALSE(again.Find(String("Torch"))->IsActive());
    EXPECT_TRUE(again.Find(String("Door.Open"))->IsActive());
}

// Conditions and actions that hold items beside nested groups lose the nested groups: in memory as soon
// as they are written (the file keeps them), and when read. Else groups stay as they are.
TEST_F(RulesStreamTest, MixedGroupsRepaired) {
    Rules rules;
    auto* const rule = new Rule;
    rule->mName = String("Mixed");
    for (LogicGroup* group : {&rule->mConditions, &rule->mActions, &rule->mElse}) {
        group->mItems[String("Item")] = MakeItem("Game Logic", {{"Doors", 2}});
        LogicGroup inner = MakeGroup(LogicGroup::kOperatorAll, {MakeItem("Game Logic", {{"Lamps", 4}})});
        inner.mLogicGroups.PushBack(MakeGroup(LogicGroup::kOperatorAll, {MakeItem("Guard", {{"Alert", 1}})}));
        group->mLogicGroups.PushBack(inner);
    }
    rules.Add(rule->mName, rule);
    const Bytes first = logictest::Write(rules, "mixed.rules");
    EXPECT_TRUE(rule->mConditions.mLogicGroups.IsEmpty());
    EXPECT_TRUE(rule->mActions.mLogicGroups.IsEmpty());
    EXPECT_EQ(rule->mElse.mLogicGroups.GetSize(), 1);
    const Bytes second = logictest::Write(rules, "mixed.rules");
    EXPECT_GT(first.size(), second.size());

    Rules read;
    ASSERT_TRUE(logictest::Read(first, "mixed.rules", read));
    const Rule* const back = read.Find(String("Mixed"));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->mConditions.mLogicGroups.IsEmpty());
    EXPECT_TRUE(back->mActions.mLogicGroups.IsEmpty());
    ASSERT_EQ(back->mElse.mLogicGroups.GetSize(), 1);
    EXPECT_EQ(back->mElse.mLogicGroups[0].mLogicGroups.GetSize(), 1);
    EXPECT_EQ(back->mConditions.mItems.size(), 1u);
}

// A rule whose conditions or actions lose nested groups is named in one console error when it is written
// and when it is read; once repaired, or with mixed groups in its else group only (never repaired), it
// is not reported.
TEST_F(RulesStreamTest, MixedGroupsAreReported) {
    struct Case {
        bool conditions; // mixed conditions, else mixed actions
        bool elseToo;    // the else group mixed as well
    };
    for (const Case c : {Case{true, false}, Case{false, true}}) {
        Rules rules;
        auto* const rule = new Rule;
        rule->mName = String("Lantern");
        for (LogicGroup* group : {c.conditions ? &rule->mConditions : &rule->mActions, &rule->mElse}) {
            if (group == &rule->mElse && !c.elseToo)
                continue;
            group->mItems[String("Item")] = MakeItem("Game Logic", {{"Doors", 2}});
            group->mLogicGroups.PushBack(
                MakeGroup(LogicGroup::kOperatorAll, {MakeItem("Guard", {{"Alert", 1}})}));
        }
        rules.Add(rule->mName, rule);
        const cvtest::ConsoleErrorCount writing;
        const Bytes bytes = logictest::Write(rules, "lantern.rules");
        ASSERT_EQ(writing.Errors(), 1) << c.conditions;
        EXPECT_NE(writing.Texts().back().find("Lantern"), std::string::npos) << writing.Texts().back();
        const cvtest::ConsoleErrorCount again;
        logictest::Write(rules, "lantern.rules");
        EXPECT_EQ(again.Errors(), 0) << "repaired already";
        Rules read;
        const cvtest::ConsoleErrorCount reading;
        ASSERT_TRUE(logictest::Read(bytes, "lantern.rules", read));
        ASSERT_EQ(reading.Errors(), 1) << c.conditions;
        EXPECT_NE(reading.Texts().back().find("Lantern"), std::string::npos) << reading.Texts().back();
    }
    Rules elseOnly;
    FillSample(elseOnly);
    Rule* const alpha = elseOnly.Find(String("Alpha"));
    alpha->mElse.mItems[String("Item")] = MakeItem("Game Logic", {{"Doors", 2}});
    alpha->mElse.mLogicGroups.PushBack(
        MakeGroup(LogicGroup::kOperatorAll, {MakeItem("Guard", {{"Alert", 1}})}));
    const cvtest::ConsoleErrorCount console;
    Rules back;
    ASSERT_TRUE(logictest::Read(logictest::Write(elseOnly, "else.rules"), "else.rules", back));
    EXPECT_EQ(console.Errors(), 0);
}

// Reading a file again into the same collection replaces each rule of a name it holds (the old one is
// freed: the sanitizer build would report a leak) and keeps the others.
TEST_F(RulesStreamTest, RuleReadTwiceIsKeptOnce) {
    Rules written;
    FillSample(written);
    const Bytes bytes = logictest::Write(written, "chapter1.rules");
    Rules rules;
    auto* const own = new Rule;
    own->mName = String("Own");
    rules.Add(own->mName, own);
    ASSERT_TRUE(logictest::Read(bytes, "chapter1.rules", rules));
    const Rule* const firstAlpha = rules.Find(String("Alpha"));
    ASSERT_TRUE(logictest::Read(bytes, "chapter1.rules", rules));
    EXPECT_EQ(rules.mRuleMap.size(), 3u);
    EXPECT_NE(rules.Find(String("Alpha")), firstAlpha);
    EXPECT_EQ(rules.Find(String("Own")), own);
}

// Where a damage lands in a written sample: offsets of its names and of a value type's symbol.
struct Sample {
    Bytes mBytes;
    size_t mNameCount;  // the count of the set of rule names
    size_t mItemCount;  // the count of the first item map ("Doors" of Alpha)
    size_t mTypeSymbol; // the type symbol of the float values
};

Sample WriteDamageSample() {
    Rules rules;
    FillSample(rules);
    Sample s;
    s.mBytes = logictest::Write(rules, "chapter1.rules");
    constexpr size_t kCountAndLength = 8;
    s.mNameCount = Find(s.mBytes, "Alpha") - kCountAndLength;
    s.mItemCount = Find(s.mBytes, "Doors", s.mNameCount + 20) - kCountAndLength;
    uint8_t symbol[8];
    StoreLE64(symbol, GetMetaClassDescription<float>()->GetTypeSymbol().GetCRC());
    const auto it = std::find_end(s.mBytes.begin(), s.mBytes.end(), symbol, symbol + 8);
    s.mTypeSymbol = size_t(it - s.mBytes.begin());
    return s;
}

// Damaged files (cut short anywhere, counts beyond the bytes left, a value type no one knows) fail with
// one error line, and the collection keeps exactly the rules it had; no state set is made for the rules
// read before the damage (save games would keep it).
TEST_F(RulesStreamTest, DamagedFilesFailCleanly) {
    const Sample sample = WriteDamageSample();
    ASSERT_EQ(LoadLE32(sample.mBytes.data() + sample.mNameCount), 2u);
    ASSERT_EQ(LoadLE32(sample.mBytes.data() + sample.mItemCount), 1u);
    ASSERT_LT(sample.mTypeSymbol, sample.mBytes.size());
    struct Damage {
        const char* what;
        size_t at;
        uint64_t value;
        int bytes; // 4 or 8; 0 cuts the file at `at`
    };
    std::vector<Damage> damages = {
        {"name count past the end", sample.mNameCount, 0x7FFFFFF0u, 4},
        {"item count past the end", sample.mItemCount, 0x00FFFFFFu, 4},
        {"unknown value type", sample.mTypeSymbol, 0x1234567812345678ull, 8},
    };
    const size_t header = Find(sample.mBytes, "runtime_game_logic.prop") - 8;
    for (size_t cut = header; cut < sample.mBytes.size(); cut += 7)
        damages.push_back({"cut short", cut, 0, 0});
    for (const Damage& d : damages) {
        Bytes bytes = sample.mBytes;
        if (d.bytes == 0)
            bytes.resize(d.at);
        else if (d.bytes == 4)
            StoreLE32(bytes.data() + d.at, uint32_t(d.value));
        else
            StoreLE64(bytes.data() + d.at, d.value);
        Rules rules;
        auto* const own = new Rule;
        own->mName = String("Alpha");
        rules.Add(own->mName, own);
        const uint64_t mark = ConsoleBase::Get().GetTotalLines();
        EXPECT_FALSE(logictest::Read(bytes, "chapter1.rules", rules)) << d.what << " at " << d.at;
        EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), 1u) << d.what << " at " << d.at;
        ASSERT_EQ(rules.mRuleMap.size(), 1u) << d.what << " at " << d.at;
        EXPECT_EQ(rules.Find(String("Alpha")), own) << d.what;
        for (const char* state : {"chapter1:  Alpha", "chapter1:  Beta"})
            EXPECT_FALSE(ObjCacheManager::Get()
                             ->FindObject(String(state))
                             ->HasFlags(HandleObjectInfo::eObjInfo_InCache))
                << state << ", " << d.what << " at " << d.at;
    }
}

// A ".rules" file is a resource the cache loads by name; a damaged one gives no object, with one error
// line.
TEST(RulesResource, LoadedByNameThroughTheCache) {
    cvtest::CacheWorld world;
    RegisterLogicMetaClassDescriptions();
    Rules rules;
    FillSample(rules);
    const Bytes bytes = logictest::Write(rules, "chapter1.rules");
    world.mTemp.WriteFile("game/chapter1.rules", std::string(bytes.begin(), bytes.end()));
    world.mTemp.WriteFile("game/broken.rules", std::string(bytes.begin(), bytes.end() - 9));

    const Handle<Rules> chapter(String("chapter1.rules"));
    Rules* const loaded = chapter.GetObject();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->mRuleMap.size(), 2u);
    EXPECT_EQ(loaded->Find(String("Alpha"))->GetStateProps().GetObjectName(), String("chapter1:  alpha"));

    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    const Handle<Rules> broken(String("broken.rules"));
    EXPECT_EQ(broken.GetObject(), nullptr);
    EXPECT_EQ(ConsoleBase::Get().CountErrorsSince(mark), 1u);
}

// A rule embedded in another resource (a dialog file) is read on its own: it binds to a state set named
// after that file and targets the game-logic state; cut short, it binds none.
TEST_F(RulesStreamTest, EmbeddedRuleBindsAfterItsFile) {
    Rule written;
    written.mName = String("Door.Open");
    written.mConditions.mItems[String("c")] = MakeItem("Game Logic", {{"Doors", 2}});
    const Bytes bytes = logictest::Write(written, "chapter2.dlog");
    Rule read;
    ASSERT_TRUE(logictest::Read(bytes, "dialogs/chapter2.dlog", read));
    EXPECT_EQ(read.GetStateProps().GetObjectName(), String("chapter2:  dooropen"));
    bool inactive = true;
    ASSERT_NE(read.GetStateProps().GetObject(), nullptr);
    EXPECT_TRUE(read.GetStateProps().GetObject()->GetKeyValue(Symbol("Inactive"), inactive));
    EXPECT_FALSE(inactive);
    EXPECT_EQ(read.GetTargetProps(), GameLogic::GetPropsHandle());
    EXPECT_EQ(read.mConditions.mItems.size(), 1u);

    Rule damaged;
    EXPECT_FALSE(logictest::Read(Bytes(bytes.begin(), bytes.end() - 3), "chapter3.dlog", damaged));
    EXPECT_TRUE(damaged.GetStateProps().IsEmpty());
    EXPECT_FALSE(ObjCacheManager::Get()
                     ->FindObject(String("chapter3:  DoorOpen"))
                     ->HasFlags(HandleObjectInfo::eObjInfo_InCache));
}

} // namespace
