// The consistency pass of a legacy dialog resource whose lists are long, as a damaged file can make them:
// a branch no dialog lists, naming 200,000 item ids, and a solo-item list naming one item 200,000 times
// that a removed dialog's branch also lists. Beside it, the same ids gathered into a hash set and the list
// copied once: the work a pass linear in the listed ids does. And a second shape: an exchange nothing
// lists sharing its 200,000 lines with an exchange that stays, and a dialog nothing lists whose branch
// names 200,000 solo items, against counting those ids in a hash map once.
#include <benchmark/benchmark.h>

#include <chrono>
#include <unordered_map>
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

// One pass over a resource the shape fills; `left` is what of it remains afterwards (0: all went).
double Check(void (*fill)(DialogResource&), int (*remaining)(const DialogResource&), int& left) {
    DialogResource resource;
    fill(resource);
    const auto start = Clock::now();
    resource.RemoveUnreferenced();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    left = remaining(resource);
    return seconds;
}

int BranchesAndSoloItems(const DialogResource& resource) {
    return int(resource.mResBranches.size()) + resource.mSoloItems.GetSize();
}

// Times the pass and the anchor alike and reports their ratio under the counter's name.
void RunPass(benchmark::State& state, void (*fill)(DialogResource&), int (*remaining)(const DialogResource&),
             double (*anchor)(), const char* ratioName) {
    double engine = 0.0;
    double plain = 0.0;
    int left = 0;
    for (auto _ : state) {
        engine += Check(fill, remaining, left);
        plain += anchor();
    }
    state.counters["ms_per_pass"] = engine * 1e3 / double(state.iterations());
    state.counters[ratioName] = engine / plain;
    state.counters["left"] = left;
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
    // Nothing stays: the branch and every listing of the removed item go.
    RunPass(state, Fill, BranchesAndSoloItems, Anchor, "ratio_to_id_set");
}
BENCHMARK(BM_DialogResourceCheckLongLists)->Unit(benchmark::kMillisecond);

void FillShared(DialogResource& resource) {
    const Ptr<DialogDialog> kept = resource.NewDialog();
    Ptr<DialogItem> choice;
    kept->GetBranch(0)->mItems.PushBack(resource.CreateItem(&choice));
    Ptr<DialogExchange> keptLines;
    Ptr<DialogExchange> dropped;
    choice->mExchanges.PushBack(resource.CreateExchange(&keptLines));
    resource.CreateExchange(&dropped);
    Ptr<DialogDialog> unlisted;
    resource.CreateDialog(&unlisted);
    for (int i = 0; i < kListed; ++i) {
        const int line = resource.CreateLine();
        keptLines->AddLineElem(line);
        dropped->AddLineElem(line);
        const int item = resource.CreateItem();
        unlisted->GetBranch(0)->mItems.PushBack(item);
        resource.mSoloItems.PushBack(item);
    }
}

int LinesAndSoloItems(const DialogResource& resource) {
    return int(resource.mResLines.size()) + resource.mSoloItems.GetSize();
}

double AnchorShared() {
    DArray<int> ids;
    for (int i = 0; i < 2 * kListed; ++i)
        ids.PushBack(kFirstMissingID + i);
    const auto start = Clock::now();
    std::unordered_map<int, int> counts;
    for (const int id : ids)
        ++counts[id];
    benchmark::DoNotOptimize(counts.size());
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_DialogResourceCheckSharedChildren(benchmark::State& state) {
    // Every line and every solo item goes.
    RunPass(state, FillShared, LinesAndSoloItems, AnchorShared, "ratio_to_id_counts");
}
BENCHMARK(BM_DialogResourceCheckSharedChildren)->Unit(benchmark::kMillisecond);

} // namespace
