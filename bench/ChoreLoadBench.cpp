// A ".chore" whose one row lists 20,000 or 160,000 resource indices, the first half of them out of range,
// as a damaged file can give, read from memory (the bad indices dropped, the rest kept in order), beside
// copying its bytes into a flat array.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/LoadBesideFlatCopy.h"
#include "chore/Chore.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

constexpr int kSmallRow = 20000;
constexpr int kLargeRow = 160000;
// The one resource every kept index names.
constexpr int32_t kOnlyResource = 0;
constexpr int32_t kOutOfRange = 7;

std::vector<uint8_t> ChoreFile(int indices) {
    Chore chore;
    chore.mName = "bench.chore";
    chore.AddResource("a.anm");
    ChoreAgent* const row = chore.GetAgent(chore.AddAgent("A"));
    row->mResources.Reserve(indices);
    for (int i = 0; i < indices; ++i)
        row->mResources.PushBack(i < indices / 2 ? kOutOfRange : kOnlyResource);
    std::vector<uint8_t> bytes;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.chore", &bytes),
                    MetaStream::eMetaStream_Write);
    chore.Serialize(s);
    s.Close();
    return bytes;
}

void LoadChore(benchmark::State& state, int indices) {
    RegisterMetaClassDescriptions();
    TimeLoadBesideFlatCopy(state, ChoreFile(indices), "kept", [](const std::vector<uint8_t>& bytes) {
        MetaStream s;
        s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.chore", bytes),
                        MetaStream::eMetaStream_Read);
        Chore chore;
        chore.Serialize(s);
        s.Close();
        return int64_t(chore.GetNumAgents() > 0 ? chore.GetAgent(0)->GetNumResources() : 0);
    });
}
void BM_ChoreLoad20000RowIndicesHalfBad(benchmark::State& state) {
    LoadChore(state, kSmallRow);
}
void BM_ChoreLoad160000RowIndicesHalfBad(benchmark::State& state) {
    LoadChore(state, kLargeRow);
}
BENCHMARK(BM_ChoreLoad20000RowIndicesHalfBad)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_ChoreLoad160000RowIndicesHalfBad)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
