// Scene lookups and transforms: finding an agent by name among 2,000 beside a binary search of a sorted
// array of the same symbols, and reading the world transforms of a 64-node chain after its root moved
// beside recomputing every node from plain arrays.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <memory>
#include <vector>

#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "scene/Agent.h"
#include "scene/Node.h"

namespace {

constexpr int kAgents = 2000;
constexpr int kLookupRounds = 100; // every name looked up this often per iteration
constexpr int kChainNodes = 64;
constexpr int kChainMoves = 10000; // root moves per iteration, each followed by a read of every node

// Processor time, not wall time: the figures should not depend on what else the machine runs.
double Seconds(std::clock_t start) {
    return double(std::clock() - start) / CLOCKS_PER_SEC;
}

// Every name looked up once per round, in an order unrelated to the set's.
void BM_FindAgentAmong2000(benchmark::State& state) {
    std::vector<std::unique_ptr<Agent>> agents;
    std::vector<Symbol> names;
    for (int i = 0; i < kAgents; ++i) {
        const String name = String("agent ") + String(i);
        agents.emplace_back(Agent::Create(name, nullptr));
        names.push_back(Symbol(name));
    }
    std::vector<uint64_t> sorted;
    for (const Symbol& name : names)
        sorted.push_back(name.GetCRC());
    std::sort(sorted.begin(), sorted.end());
    std::vector<Symbol> order = names;
    std::reverse(order.begin(), order.end());
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        int64_t found = 0;
        std::clock_t start = std::clock();
        for (int round = 0; round < kLookupRounds; ++round)
            for (const Symbol& name : order)
                found += Agent::FindAgent(name) != nullptr;
        seconds += Seconds(start);
        start = std::clock();
        for (int round = 0; round < kLookupRounds; ++round)
            for (const Symbol& name : order) {
                const auto it = std::lower_bound(sorted.begin(), sorted.end(), name.GetCRC());
                found += it != sorted.end() && *it == name.GetCRC();
            }
        floor += Seconds(start);
        benchmark::DoNotOptimize(found);
    }
    const double lookups = double(state.iterations()) * kLookupRounds * kAgents;
    state.counters["ns_per_lookup"] = seconds * 1e9 / lookups;
    state.counters["ratio_to_sorted_array"] = seconds / floor;
}
BENCHMARK(BM_FindAgentAmong2000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The anchor: every world transform recomputed from the root down, from arrays of local transforms.
void RecomputeChain(const std::vector<Transform>& local, std::vector<Transform>& world) {
    world[0] = local[0];
    for (size_t i = 1; i < local.size(); ++i) {
        world[i].mTrans = world[i - 1].mTrans + world[i - 1].mRot.Rotate(local[i].mTrans);
        world[i].mRot = world[i - 1].mRot * local[i].mRot;
    }
}

// A 64-node chain (as deep as a skeleton with its agent): the root moves, then every node's world
// transform is read; the lazy nodes recompute each once, after one walk that marks the chain stale.
void BM_ChainWorldTransformsAfterRootMove(benchmark::State& state) {
    const Quaternion twist(0.0f, 0.0998334f, 0.0f, 0.9950042f);
    std::vector<Ptr<Node>> chain;
    std::vector<Transform> local(kChainNodes), world(kChainNodes);
    for (int i = 0; i < kChainNodes; ++i) {
        chain.push_back(Node::Create());
        chain.back()->SetLocalPosition(Vector3(0.0f, 0.1f, 0.0f));
        chain.back()->SetLocalRotation(twist);
        local[size_t(i)] = Transform(twist, Vector3(0.0f, 0.1f, 0.0f));
        if (i > 0)
            chain.back()->AttachTo(chain[size_t(i) - 1].get(), false);
    }
    double seconds = 0, floor = 0;
    for (auto _ : state) {
        float sum = 0.0f;
        std::clock_t start = std::clock();
        for (int move = 0; move < kChainMoves; ++move) {
            chain[0]->SetLocalPosition(Vector3(float(move), 0.0f, 0.0f));
            for (const Ptr<Node>& node : chain)
                sum += node->GetGlobalTransform().mTrans.y;
        }
        seconds += Seconds(start);
        start = std::clock();
        for (int move = 0; move < kChainMoves; ++move) {
            local[0].mTrans = Vector3(float(move), 0.0f, 0.0f);
            RecomputeChain(local, world);
            for (const Transform& t : world)
                sum += t.mTrans.y;
        }
        floor += Seconds(start);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["ns_per_node"] = seconds * 1e9 / (double(state.iterations()) * kChainMoves * kChainNodes);
    state.counters["ratio_to_recompute_all"] = seconds / floor;
}
BENCHMARK(BM_ChainWorldTransformsAfterRootMove)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
