// The Dlg manager's frame step with offered choices: 100 running dialog instances, each offering three
// choices whose rule conditions do not hold yet, beside the same 300 rule tests called in a plain loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "dialog/DialogSystemChoice.h"
#include "dialog/Dlg.h"
#include "dialog/DlgChoicesInstance.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeKinds.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/dialog/DlgRuntimeStubs.h"

namespace {

// Both sides of the measurement are sized by these two constants: 100 instances with three choices
// each stand against 100 rounds over three plain rules, 300 rule tests a frame. Changing one
// scales both sides, so the ratio keeps its meaning.
constexpr int kInstances = 100;
constexpr int kChoicesPerNode = 3;

using Clock = std::chrono::steady_clock;

using dlgstub::AddNode;

// A rule that tests "Doors" == 2 on the target (which holds 3: it never holds).
void MakeDoorRule(Rule& rule, const Handle<PropertySet>& target) {
    LogicGroup::LogicItem item;
    item.mName = String("Game Logic");
    item.SetKeyValue(Symbol("Doors"), int32_t(2));
    rule.mConditions.mItems[String("If")] = item;
    rule.SetTargetProps(target);
}

// Registration, the choice of dialog system and the manager come first, then one graph is built
// and started 100 times. The property sets live at function scope because handles and contexts
// point at them until the dialogs are gone.
void BM_DlgManagerUpdate100OfferingChoices(benchmark::State& state) {
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterDlgDescriptions();
    RegisterDlgNodeKindDescriptions();
    InstallDlgNodeKinds();
    ResetDialogSystemVersion();
    SetDlg20SystemEnabled(true);
    CreateDlgManager();
    DlgManager* const manager = DlgManager::GetInstance();
    ObjCacheManager cache;
    PropertySet dlgState;
    PropertySet target;
    target.SetKeyValue(Symbol("Doors"), int32_t(3));
    const Handle<PropertySet> hTarget =
        Handle<PropertySet>::CreateForObject(String(), GetMetaClassDescription<PropertySet>(), &target);
    {
        // Created with new and handed to the object cache; nothing here deletes it, and the nodes
        // and choices below go into it the same way.
        Dlg* const dlg = new Dlg;
        dlg->mName = "bench.dlog";
        const Handle<Dlg> handle(cache.AddObject(String("bench.dlog"), dlg, GetMetaClassDescription<Dlg>()));
        DlgNodeChoices* const ask = AddNode<DlgNodeChoices>(*dlg, DlgObjID("ask"));
        AddNode<DlgNodeWait>(*dlg, DlgObjID("hold"), ask)->AddCondition(new DlgConditionInput);
        AddNode<DlgNodeMarker>(*dlg, DlgObjID("answer"));
        std::vector<Rule> plainRules(kChoicesPerNode);
        // Each choice gets an id of its own, choice0 to choice2, and the same link target. Its
        // rule and the plain one come from the same helper and target, so both sides test equal
        // conditions.
        for (int i = 0; i < kChoicesPerNode; ++i) {
            auto* const choice = new DlgChoice;
            choice->mDlgObjID = DlgObjID(("choice" + std::to_string(i)).c_str());
            choice->mLink.SetTarget(DlgObjID("answer"));
            auto* const condition = new DlgConditionRule;
            MakeDoorRule(condition->mRule, hTarget);
            choice->AddCondition(condition);
            ask->mChoices.AddChild(choice);
            MakeDoorRule(plainRules[i], hTarget);
        }
        for (int i = 0; i < kInstances; ++i)
            manager->RunDlg(Ptr<DlgContext>(new DlgContext(handle, eDlgMode_Run, manager, &dlgState)),
                            ask->mDlgObjID, false);
        // The first frame offers the choices; the measured frames refresh them.
        manager->Update();
        // Counted once, outside the timing. If every instance offers all its choices the sum is
        // 300; a lower figure in the counter means the frames carried less work than intended.
        int offered = 0;
        for (const Ptr<DlgInstance>& instance : manager->GetRunning()) {
            DCArray<Ptr<DlgChoiceInstance>> choices;
            instance->GetActiveChoices(choices);
            offered += choices.GetSize();
        }
        double engine = 0.0;
        double plain = 0.0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            manager->Update();
            // One clock reading ends the manager's share and starts the plain loop's, so the two
            // spans do not overlap. The benchmark's own time column covers both; only the counters
            // tell them apart.
            const auto t1 = Clock::now();
            for (int i = 0; i < kInstances; ++i)
                for (Rule& rule : plainRules)
                    benchmark::DoNotOptimize(rule.TestConditions());
            benchmark::ClobberMemory();
            const auto t2 = Clock::now();
            engine += std::chrono::duration<double>(t1 - t0).count();
            plain += std::chrono::duration<double>(t2 - t1).count();
        }
        // Seconds become microseconds per iteration: 0.5 s over 1,000 iterations gives 500.
        state.counters["us_per_frame"] = engine * 1e6 / double(state.iterations());
        state.counters["ratio_to_plain_rule_tests"] = engine / plain;
        state.counters["offered_choices"] = offered;
        // The running instances go while the manager and the dialog's handle still exist; the
        // manager is destroyed next, and the cache that was given the dialog is shut down last.
        manager->RemoveAll();
    }
    DestroyDlgManager();
    ResetDialogSystemVersion();
    cache.Shutdown();
}
BENCHMARK(BM_DlgManagerUpdate100OfferingChoices)->Unit(benchmark::kMicrosecond);

} // namespace
