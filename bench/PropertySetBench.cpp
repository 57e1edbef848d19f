// Property-set speed: key lookups through a chain of four parents (a hit in the set's own keys, a hit in
// the last parent, a miss), setting 10,000 keys that have callbacks and draining them, and writing and
// reading a 1,000-key ".prop"; each beside a floor of standard containers or of a bare stream.
#include <benchmark/benchmark.h>

#include <cstring>
#include <ctime>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "foundation/Callbacks.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "foundation/Thread.h"
#include "foundation/Vector.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

constexpr int kChainDepth = 4; // parents above the set looked up in
constexpr int kKeysPerSet = 50;
constexpr int kLookups = 1000000;
constexpr int kDrainKeys = 10000;
constexpr int kPropKeys = 1000;

// Processor time, not wall time: the figures should not depend on what else the machine runs.
double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

Symbol KeyOf(int level, int i) {
    return Symbol(String("level ") + String(level) + String(" key ") + String(i));
}

// The set at level 0 and its chain of parents, each with keys of its own.
struct Chain {
    std::vector<std::unique_ptr<PropertySet>> mSets;
    std::vector<std::unordered_map<uint64_t, int32_t>> mMaps; // the floor: one hash map per level
    Chain() {
        RegisterMetaClassDescriptions();
        for (int level = 0; level <= kChainDepth; ++level) {
            mSets.emplace_back(new PropertySet);
            mMaps.emplace_back();
            for (int i = 0; i < kKeysPerSet; ++i) {
                mSets.back()->SetKeyValue(KeyOf(level, i), int32_t(i));
                mMaps.back()[KeyOf(level, i).GetCRC()] = i;
            }
        }
        for (int level = 0; level < kChainDepth; ++level)
            mSets[level]->AddParent(mSets[level + 1]->GetHandle());
    }
    ~Chain() {
        while (!mSets.empty())
            mSets.erase(mSets.begin()); // children before their parents
    }
    // The floor's lookup: each level's map in turn, as a parent walk does.
    const int32_t* FloorFind(uint64_t key) const {
        for (const auto& map : mMaps) {
            const auto it = map.find(key);
            if (it != map.end())
                return &it->second;
        }
        return nullptr;
    }
};

// Arg 0: a hit in the set's own keys; 1: a hit in the last parent; 2: a miss through every level.
void BM_KeyLookupFourParents(benchmark::State& state) {
    static Chain chain;
    const int which = int(state.range(0));
    std::vector<Symbol> keys;
    for (int i = 0; i < kKeysPerSet; ++i)
        keys.push_back(which == 0 ? KeyOf(0, i) : which == 1 ? KeyOf(kChainDepth, i) : KeyOf(99, i));
    PropertySet& set = *chain.mSets[0];
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        int64_t found = 0;
        std::clock_t start = std::clock();
        for (int i = 0; i < kLookups; ++i)
            found += set.GetKeyValuePtr(keys[size_t(i) % keys.size()], true) != nullptr;
        seconds += Seconds(start);
        start = std::clock();
        for (int i = 0; i < kLookups; ++i)
            found += chain.FloorFind(keys[size_t(i) % keys.size()].GetCRC()) != nullptr;
        floor += Seconds(start);
        benchmark::DoNotOptimize(found);
    }
    state.counters["ns_per_lookup"] = seconds * 1e9 / (double(state.iterations()) * kLookups);
    state.counters["ratio_to_hash_map_chain"] = seconds / floor;
}
BENCHMARK(BM_KeyLookupFourParents)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(3);

struct Counter {
    int64_t mSum = 0;
    void OnValue(int32_t value) { mSum += value; }
};

// Every key of a set changed twice, then one drain running each key's callback once with the last value.
void BM_SetAndDrain10kKeys(benchmark::State& state) {
    RegisterMetaClassDescriptions();
    PropertySet set;
    Counter counter;
    std::vector<Symbol> keys;
    for (int i = 0; i < kDrainKeys; ++i) {
        keys.push_back(KeyOf(0, i));
        set.SetKeyValue(keys.back(), int32_t(0));
        set.AddKeyCallback(keys.back(), NewCallback(&counter, &Counter::OnValue));
    }
    PropertySet::ProcessModifiedSets();
    // The floor: a hash map of values, a list of changed keys and a function per key.
    std::unordered_map<uint64_t, int32_t> values;
    std::unordered_map<uint64_t, std::function<void(int32_t)>> callbacks;
    for (const Symbol& k : keys)
        callbacks[k.GetCRC()] = [&counter](int32_t v) { counter.OnValue(v); };
    double seconds = 0, floor = 0;
    int round = 0;
    for (auto _ : state) {
        ++round;
        std::clock_t start = std::clock();
        for (const Symbol& k : keys)
            set.SetKeyValue(k, int32_t(round));
        for (const Symbol& k : keys)
            set.SetKeyValue(k, int32_t(round + 1));
        const int calls = PropertySet::ProcessModifiedSets();
        seconds += Seconds(start);
        if (calls != kDrainKeys)
            state.SkipWithError("the drain did not call every key's callback once");
        start = std::clock();
        std::vector<uint64_t> changed;
        for (int pass = 0; pass < 2; ++pass)
            for (const Symbol& k : keys) {
                auto [it, fresh] = values.insert_or_assign(k.GetCRC(), round + pass);
                if (pass == 0)
                    changed.push_back(it->first);
                (void)fresh;
            }
        for (uint64_t k : changed)
            callbacks[k](values[k]);
        floor += Seconds(start);
    }
    benchmark::DoNotOptimize(counter.mSum);
    state.counters["ms"] = seconds * 1e3 / double(state.iterations());
    state.counters["ratio_to_hash_maps"] = seconds / floor;
}
BENCHMARK(BM_SetAndDrain10kKeys)->Unit(benchmark::kMillisecond)->Iterations(10);

// 1,000 keys of four kinds, as a preference or agent file holds them.
PropertySet& PropSample() {
    static PropertySet set = [] {
        RegisterMetaClassDescriptions();
        PropertySet s;
        for (int i = 0; i < kPropKeys; ++i) {
            const Symbol key = KeyOf(0, i);
            switch (i % 4) {
            case 0:
                s.SetKeyValue(key, int32_t(i));
                break;
            case 1:
                s.SetKeyValue(key, float(i) * 0.5f);
                break;
            case 2:
                s.SetKeyValue(key, String("value ") + String(i));
                break;
            default:
                s.SetKeyValue(key, Vector3(float(i), 1.0f, -1.0f));
                break;
            }
        }
        return s;
    }();
    return set;
}

std::vector<uint8_t> WriteProp(PropertySet& set) {
    std::vector<uint8_t> bytes;
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.prop", &bytes),
                    MetaStream::eMetaStream_Write);
    PerformMetaSerialize(s, &set, GetMetaClassDescription<PropertySet>());
    s.Close();
    return bytes;
}

// The floor: the same keys and values through a bare stream of the same kind (name, then value by its
// type's operation), without groups, the set's members or a set to find them in.
struct Pair {
    Symbol mKey;
    PropertyValue mValue;
};

std::vector<Pair> Pairs() {
    std::vector<Pair> pairs;
    PropSample().ForEachKey([&](PropertySet::KeyInfo& k) { pairs.push_back({k.mKeyName, k.mValue}); });
    return pairs;
}

double FloorWriteSeconds(std::vector<Pair>& pairs, std::vector<uint8_t>& bytes) {
    const std::clock_t start = std::clock();
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("floor.bin", &bytes),
                    MetaStream::eMetaStream_Write);
    for (Pair& p : pairs) {
        s.SerializeSymbolValue(p.mKey.mCrc64);
        RunMetaOperation(p.mValue.Get(), p.mValue.GetType(), nullptr, eMetaOp_Serialize, &s);
    }
    s.Close();
    return Seconds(start);
}

double FloorReadSeconds(const std::vector<Pair>& like, std::vector<uint8_t>& bytes) {
    const std::clock_t start = std::clock();
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("floor.bin", &bytes),
                    MetaStream::eMetaStream_Read);
    std::vector<Pair> back(like.size());
    for (size_t i = 0; i < like.size(); ++i) {
        s.SerializeSymbolValue(back[i].mKey.mCrc64);
        back[i].mValue.Set(nullptr, like[i].mValue.GetType());
        RunMetaOperation(back[i].mValue.Get(), back[i].mValue.GetType(), nullptr, eMetaOp_Serialize, &s);
    }
    return Seconds(start);
}

void BM_PropWrite1000Keys(benchmark::State& state) {
    RecordMainThread();
    PropertySet& set = PropSample();
    std::vector<Pair> pairs = Pairs();
    WriteProp(set); // the cipher's tables and the pools' first chunks are made once, before the timing
    double seconds = 0, floor = 0;
    size_t size = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        const std::vector<uint8_t> bytes = WriteProp(set);
        seconds += Seconds(start);
        size = bytes.size();
        std::vector<uint8_t> floorBytes;
        floor += FloorWriteSeconds(pairs, floorBytes);
    }
    state.counters["us"] = seconds * 1e6 / double(state.iterations());
    state.counters["bytes"] = double(size);
    state.counters["ratio_to_bare_stream"] = seconds / floor;
}
BENCHMARK(BM_PropWrite1000Keys)->Unit(benchmark::kMillisecond)->Iterations(50);

void BM_PropRead1000Keys(benchmark::State& state) {
    RecordMainThread();
    std::vector<uint8_t> bytes = WriteProp(PropSample());
    std::vector<Pair> pairs = Pairs();
    std::vector<uint8_t> floorBytes;
    FloorWriteSeconds(pairs, floorBytes);
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        const std::clock_t start = std::clock();
        {
            MetaStream s;
            s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.prop", &bytes),
                            MetaStream::eMetaStream_Read);
            PropertySet back;
            if (!PerformMetaSerialize(s, &back, GetMetaClassDescription<PropertySet>()) ||
                back.GetNumKeys(false) != kPropKeys)
                state.SkipWithError("the set did not read back");
        }
        seconds += Seconds(start);
        floor += FloorReadSeconds(pairs, floorBytes);
    }
    state.counters["us"] = seconds * 1e6 / double(state.iterations());
    state.counters["ratio_to_bare_stream"] = seconds / floor;
}
BENCHMARK(BM_PropRead1000Keys)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace
