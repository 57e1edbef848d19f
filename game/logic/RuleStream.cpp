// The ".rules" form: operation 20 of a rule (also embedded in dialog resources) and of the Rules
// resource, with the target detached while writing, mixed groups repaired, and a read that binds each
// rule to its state set and adds the rules only when the whole stream read well.
#include "foundation/Console.h"
#include "foundation/Set.h"
#include "game/logic/DamagedStream.h"
#include "game/logic/GameLogic.h"
#include "game/logic/Rule.h"
#include "game/logic/Rules.h"
#include "object/MetaContainers.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"

bool Rule::Serialize(MetaStream& stream) {
    const bool ok = SerializeUnbound(stream);
    // A failed read binds no state: its rule is thrown away. Nor does a read into scratch objects: the
    // state set would join the running game before anything decided to keep the rule.
    if (ok && stream.IsRead() && !stream.IsScratchRead() && !RuleStatesAfterRead::Defer(stream, *this))
        BindState(String(stream.GetPath()));
    return ok;
}

namespace {

RuleStatesAfterRead* gRuleStatesAfterRead = nullptr;

} // namespace

RuleStatesAfterRead::RuleStatesAfterRead(const MetaStream& stream)
    : mpStream(&stream), mpOuter(gRuleStatesAfterRead) {
    gRuleStatesAfterRead = this;
}

RuleStatesAfterRead::~RuleStatesAfterRead() {
    gRuleStatesAfterRead = mpOuter;
}

bool RuleStatesAfterRead::Defer(const MetaStream& stream, Rule& rule) {
    RuleStatesAfterRead* const waiting = gRuleStatesAfterRead;
    if (!waiting || waiting->mpStream != &stream)
        return false;
    waiting->mRules.PushBack(&rule);
    return true;
}

void RuleStatesAfterRead::Bind(const String& sourceName) {
    for (Rule* rule : mRules)
        rule->BindState(sourceName);
    mRules.Clear();
}

bool Rule::SerializeUnbound(MetaStream& stream) {
    // The target belongs to the running game, not to the file.
    mConditions.DetachGameLogicItem();
    mActions.DetachGameLogicItem();
    const bool ok = DefaultMetaOperation_Serialize(this, GetMetaClassDescription<Rule>(), nullptr, &stream) !=
                        eMetaOp_Fail &&
                    !stream.HasError();
    // Nested groups beside items are never used: the object drops them after its bytes are out, so a
    // written file keeps what the rule held. The rule is named, so its maker can mend its source.
    const bool conditionsDropped = mConditions.DropSubGroupsBesideItems();
    const bool actionsDropped = mActions.DropSubGroupsBesideItems();
    if (conditionsDropped || actionsDropped)
        ConsoleLine(eConsoleError, "")
            << "The rule " << mName << " held nested groups beside items, never used: they are dropped";
    SetTargetProps(GameLogic::GetPropsHandle());
    return ok;
}

bool Rules::Serialize(MetaStream& stream) {
    const uint64_t mark = ConsoleBase::Get().GetTotalLines();
    const Flags flagsBefore = mFlags;
    const Handle<PropertySet> logicPropsBefore = mhLogicProps;
    const bool reading = stream.IsRead();
    bool ok = DefaultMetaOperation_Serialize(this, GetMetaClassDescription<Rules>(), nullptr, &stream) !=
              eMetaOp_Fail;
    // Read rules wait here until the stream has read well: a damaged file adds none of them.
    Map<String, Rule*> read;
    if (ok) {
        stream.BeginBlock();
        Set<String> names;
        if (!reading)
            for (const auto& [name, rule] : mRuleMap)
                names.insert(name);
        ok = RunMetaOperation(&names, GetMetaClassDescription<Set<String>>(), nullptr, eMetaOp_Serialize,
                              &stream) != eMetaOp_Fail;
        for (auto it = names.begin(); ok && it != names.end(); ++it) {
            Rule* rule = nullptr;
            if (reading) {
                rule = new Rule;
                read[*it] = rule;
            } else {
                rule = mRuleMap[*it];
            }
            ok = rule->SerializeUnbound(stream);
        }
        stream.EndBlock();
    }
    ok = ok && !stream.HasError();
    if (reading && !ok) {
        for (auto& [name, rule] : read)
            delete rule;
        mFlags = flagsBefore;
        mhLogicProps = logicPropsBefore;
        stream.SetError();
        ReportDamagedStream(mark, "The rules file", stream);
        return false;
    }
    const String path(stream.GetPath());
    for (auto& [name, rule] : read) {
        if (!stream.IsScratchRead())
            rule->BindState(path);
        Add(name, rule);
    }
    mFlags.mFlags |= kFlagInactive;
    return ok;
}
