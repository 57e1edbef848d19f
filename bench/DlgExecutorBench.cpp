// The Dlg frame step: one executor update over 200 running dialog instances whose nodes wait, beside the
// same per-node checks (paused, begun, the node's answer, a command waiting) done in a plain loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "dialog/Dlg.h"
#include "dialog/DlgExecutor.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "tests/dialog/DlgRuntimeStubs.h"

namespace {

// Shared by the executor's instances and the plain records, so both loops visit the same number.
constexpr int kInstances = 200;

using Clock = std::chrono::steady_clock;

// The plain loop's record of one instance: what the executor and the dialog instance look at each frame.
struct PlainInstance {
    bool mPaused = false;
    int32_t mNodeState = 1;
    int mUpdates = 0;
    int mCommands = 0;
};

// On the first frame the state is 1, so the update count is read as well; the state then becomes 2
// and later frames skip that branch. Nothing sets the pause flag, so each call walks all the
// records.
double PlainFrame(std::vector<PlainInstance>& instances) {
    const auto start = Clock::now();
    for (PlainInstance& instance : instances) {
        if (instance.mPaused)
            continue;
        if (instance.mNodeState == 1)
            benchmark::DoNotOptimize(instance.mUpdates);
        ++instance.mUpdates;
        instance.mNodeState = 2;
        benchmark::DoNotOptimize(instance.mCommands);
    }
    // Makes the stores to the records count as visible, so they are not dropped or moved past the
    // closing clock reading.
    benchmark::ClobberMemory();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_DlgExecutorUpdate200Waiting(benchmark::State& state) {
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterDlgDescriptions();
    ObjCacheManager cache;
    PropertySet dlgState;
    UID::Generator ids;
    {
        // The dialog is a local that the handle refers to, so it is declared ahead of the
        // executor: locals are destroyed in reverse order, and the executor goes first.
        Dlg dlg;
        const Handle<Dlg> handle =
            Handle<Dlg>::CreateForObject(String("bench.dlog"), GetMetaClassDescription<Dlg>(), &dlg);
        dlgstub::StubNode* const node = dlgstub::Add(dlg, "wait", dlgstub::Act::eWait);
        DlgExecutor executor;
        executor.SetFlags(kDlgExecutorFlags_Manager);
        // The contexts share one dialog, one id generator and one state set; all three outlive the
        // executor.
        for (int i = 0; i < kInstances; ++i)
            executor.RunDlg(Ptr<DlgContext>(new DlgContext(handle, eDlgMode_Run, &ids, &dlgState)),
                            node->mDlgObjID, false);
        std::vector<PlainInstance> plainInstances(kInstances);
        double engine = 0.0;
        double plain = 0.0;
        for (auto _ : state) {
            const auto t0 = Clock::now();
            // No update runs before the loop, so the first measured one includes whatever the
            // instances do on their first frame.
            executor.Update();
            engine += std::chrono::duration<double>(Clock::now() - t0).count();
            plain += PlainFrame(plainInstances);
        }
        state.counters["us_per_frame"] = engine * 1e6 / double(state.iterations());
        state.counters["ratio_to_plain_loop"] = engine / plain;
        // Has to be read before everything is removed. A figure of 200 shows that the instances
        // were still waiting after the last measured frame.
        state.counters["running"] = executor.GetNumRunning();
        executor.RemoveAll();
    }
    cache.Shutdown();
}
BENCHMARK(BM_DlgExecutorUpdate200Waiting)->Unit(benchmark::kMicrosecond);

} // namespace
