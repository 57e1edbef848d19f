// The consistency pass of a legacy dialog resource whose lists are long, as a damaged file can make them:
// a branch no dialog lists, naming 200,000 item ids, and a solo-item list naming one item 200,000 times
// that a removed dialog's branch also lists. Beside it, the same ids gathered into a hash set and the list
// copied once: the work a pass linear in the listed ids does.
#include <benchmark/benchmark.h>

#include <chrono>
#include <unordered_set>

#include "dialog/DialogBranch.h"
#include "dialog/DialogDialog.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogLine.h"
#include "dialog/DialogResource.h"
#include "foundation/DArray.h"

namespace {

constexpr int kListed = 200000;
// Far above any key the resource hands out.
constexpr int kFirstMissingID = 1000;

using Clock = std::chrono::steady_clock;

// A resource to check: the unreferenced branch with its long list, and the dialog (listed nowhere) whose
// branch lists the item the solo list names over and over.
void Fill(DialogResource& resource) {
    Ptr<DialogBranch> loose;
    resource.CreateBranch(&loose);
    for (int i = 0; i < kListed; ++i)
        loose->mItems.PushBack(kFirstMissingID + i);
    Ptr<DialogDialog> dialog;
    resource.CreateDialog(&dialog);
    Ptr<DialogItem> item;
    const int itemID = resource.CreateItem(&item);
    dialog->GetBranch(0)->mItems.PushBack(itemID);
    for (int i = 0; i < kListed; ++i)
        resource.mSoloItems.PushBack(itemID);
}

double Check(int& left) {
    DialogResource resource;
    Fill(resource);
    const auto start = Clock::now();
    resource.RemoveUnreferenced();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    left = int(resource.mResBranches.size()) + resource.mSoloItems.GetSize();
    return seconds;
}

double Anchor() {
    DArray<int> ids;
    for (int i = 0; i < kListed; ++i)
        ids.PushBack(kFirstMissingID + i);
    const auto start = Clock::now();
    std::unordered_set<int> set(ids.begin(), ids.end());
    DArray<int> copy;
    copy = ids;
    benchmark::DoNotOptimize(set.size() + size_t(copy.GetSize()));
    return 2 * std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_DialogResourceCheckLongLists(benchmark::State& state) {
    double engine = 0.0;
    double plain = 0.0;
    int left = 0;
    for (auto _ : state) {
        engine += Check(left);
        plain += Anchor();
    }
    state.counters["ms_per_pass"] = engine * 1e3 / double(state.iterations());
    state.counters["ratio_to_id_set"] = engine / plain;
    // Nothing stays: the branch and every listing of the removed item go.
    state.counters["left"] = left;
}
BENCHMARK(BM_DialogResourceCheckLongLists)->Unit(benchmark::kMillisecond);

} // namespace
