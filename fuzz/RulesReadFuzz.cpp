// Fuzz target: a ".rules" file read into a rules collection, in any of the stream forms, and the rules
// it gave run over a game-logic state.
#include "foundation/String.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/logic/GameLogic.h"
#include "game/logic/LogicMetaTypes.h"
#include "game/logic/Rule.h"
#include "game/logic/Rules.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "object/RuntimePropertySets.h"

namespace {

void RegisterRulesReadTypes() {
    RegisterMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
}

LogicGroup::LogicItem Item(const char* setName, const char* key, int32_t value, int32_t comparison,
                           int32_t action) {
    LogicGroup::LogicItem item;
    item.mName = String(setName);
    item.SetKeyValue(Symbol(key), value);
    item.mKeyComparisonList[Symbol(key)] = comparison;
    item.mKeyActionList[Symbol(key)] = action;
    item.mKeyNegateList[Symbol(key)] = comparison > 2;
    return item;
}

} // namespace

// Whatever the bytes, the read ends cleanly and holds no more rules than the file had bytes; a failed
// read adds none; the rules read run without harm over a state that holds some of their keys.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterRulesReadTypes();
    ObjCacheManager cache;
    GameLogic::GetPropsHandle() = GetOrCreatePropertySet(String(GameLogic::kGameLogicSetName));
    if (PropertySet* const state = GameLogic::GetPropsHandle().GetObject()) {
        state->SetKeyValue(Symbol("Lamps"), int32_t(4));
        state->SetKeyValue(Symbol("Speed"), 1.5f);
        state->SetKeyValue(Symbol("Lit"), true);
        state->SetKeyValue(Symbol("Title"), String("keeper"));
    }
    {
        Rules rules;
        const bool read = FuzzReadObject(data, size, "fuzz.rules", rules);
        if (rules.mRuleMap.size() > size)
            FuzzFail("the collection holds more rules than the file held bytes");
        if (!read && !rules.mRuleMap.empty())
            FuzzFail("a failed read left rules behind");
        rules.Execute();
        rules.Execute();
    }
    GameLogic::Release();
    cache.Shutdown();
    return 0;
}

// Collections our own writer makes, in each stream form: items of every comparison and action on the
// state and on an agent, nested groups, an else group and a once-only rule.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterRulesReadTypes();
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        Rules rules;
        auto* const once = new Rule;
        once->mName = String("Lamplighter");
        once->mFlags.mFlags |= Rule::kFlagRunOnce;
        once->mConditions.mItems[String("A")] = Item("Game Logic", "Lamps", 4, 4, 0);
        once->mActions.mItems[String("B")] = Item("Game Logic", "Lamps", 1, 0, 1);
        once->mElse.mItems[String("C")] = Item("Guard", "Alert", 1, 0, 2);
        rules.Add(once->mName, once);
        auto* const nested = new Rule;
        nested->mName = String("Door.Open");
        nested->mConditions.mGroupOperator = LogicGroup::kOperatorAny;
        for (int32_t code = 0; code <= 4; ++code) {
            LogicGroup& group = nested->mConditions.mLogicGroups.PushBackDefault();
            group.mItems[String("D")] = Item("Game Logic", "Lamps", code, code, code % 3);
        }
        nested->mActions.mItems[String("E")] = Item("Game Logic", "Speed", 2, 1, 1);
        rules.Add(nested->mName, nested);

        FuzzAppendSeed(rules, form, "seed.rules", out);
    }
}
