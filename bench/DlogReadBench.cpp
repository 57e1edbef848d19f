// A ".dlog" of 2,000 nodes read from memory into a fresh resource (every node built by its class tag, the
// indexes rebuilt), beside the stream's own reads of the same bytes word by word without building anything.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "dialog/Dlg.h"
#include "dialog/DlgLine.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgNodeChoices.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgNodeKinds.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/MetaSerialize.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace {

// Keep this a multiple of four: the node kind is chosen by the index modulo 4, and only then do
// the kinds come out in equal numbers.
constexpr int kNodes = 2000;

using Clock = std::chrono::steady_clock;

// Chains of start, exchange (two lines), choices (two choices) and exit, 500 of each kind.
std::vector<uint8_t> MakeDlog() {
    Dlg dlg;
    dlg.mName = "bench.dlog";
    for (int i = 0; i < kNodes; ++i) {
        DlgNode* node = nullptr;
        switch (i % 4) {
        case 0:
            node = new DlgNodeStart;
            break;
        case 1: {
            auto* const exchange = new DlgNodeExchange;
            for (int32_t line = 1; line <= 2; ++line) {
                // The key, the line's unique id and the exchange's entry all carry the same
                // number, 1 or 2. The language id differs for each line of the file: node 1 gets 3
                // and 4, node 5 gets 11 and 12.
                DlgLine& stored = exchange->GetOrCreateLines()->mLines[line];
                stored.miUniqueID = line;
                stored.mLangResProxy.mID = uint32_t(i * 2 + line);
                exchange->mEntries.PushBack({line, DlgNodeExchange::Entry::eLine});
            }
            node = exchange;
            break;
        }
        case 2: {
            auto* const choices = new DlgNodeChoices;
            for (int c = 0; c < 2; ++c) {
                auto* const choice = new DlgChoice;
                // Node index and choice index together keep the ids apart: node 2 holds c2_0 and
                // c2_1, while the node itself is n2.
                choice->mDlgObjID = DlgObjID(("c" + std::to_string(i) + "_" + std::to_string(c)).c_str());
                choices->mChoices.AddChild(choice);
            }
            node = choices;
            break;
        }
        default:
            node = new DlgNodeExit;
        }
        // The id and the name are set before the node is appended, so the dialog receives it
        // already identified.
        node->mDlgObjID = DlgObjID(("n" + std::to_string(i)).c_str());
        node->mName = node->mDlgObjID.mID;
        node->OnCreated();
        dlg.AppendNode(node);
    }
    std::vector<uint8_t> bytes;
    MetaStream s;
    // The memory file writes through the pointer into the vector, which is declared first to
    // outlive the stream. The stream is closed before the bytes are returned.
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.dlog", &bytes),
                    MetaStream::eMetaStream_Write);
    PerformMetaSerialize(s, &dlg, GetMetaClassDescription<Dlg>());
    s.Close();
    return bytes;
}

// The span takes in opening the stream and building the dialog. The seconds are computed before
// the return, so destroying the dialog and the stream is not counted.
double ReadDlog(const std::vector<uint8_t>& bytes, int& nodes) {
    const auto start = Clock::now();
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.dlog", bytes),
                    MetaStream::eMetaStream_Read);
    Dlg dlg;
    PerformMetaSerialize(s, &dlg, GetMetaClassDescription<Dlg>());
    nodes = dlg.mNodes.GetSize();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return seconds;
}

// Opening the stream is timed here too, as in the full read. The sum may wrap, which is well
// defined for unsigned values, and exists only to keep the reads from being optimised away.
double WalkWords(const std::vector<uint8_t>& bytes) {
    const auto start = Clock::now();
    MetaStream s;
    s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("bench.dlog", bytes),
                    MetaStream::eMetaStream_Read);
    uint32_t sum = 0;
    // Stops when less than a whole word is left: of 10 bytes, two words are read and the last 2
    // bytes stay unread.
    while (s.GetRemaining() >= sizeof(uint32_t)) {
        uint32_t word = 0;
        s.Serialize(word);
        sum += word;
    }
    benchmark::DoNotOptimize(sum);
    return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_DlogRead2000Nodes(benchmark::State& state) {
    RegisterMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterLogicMetaClassDescriptions();
    RegisterDlgDescriptions();
    InstallDlgNodeKinds();
    ObjCacheManager cache;
    {
        // Made once ahead of the loop, so building and writing the dialog enters neither figure
        // and both sides read identical bytes.
        const std::vector<uint8_t> bytes = MakeDlog();
        double engine = 0.0;
        double plain = 0.0;
        int nodes = 0;
        for (auto _ : state) {
            // The node count is overwritten by each read, so its counter reports the last one;
            // 2,000 means that every node came back.
            engine += ReadDlog(bytes, nodes);
            plain += WalkWords(bytes);
        }
        // Total seconds become milliseconds per read: 0.2 s over 100 iterations gives 2. The ratio
        // divides the two totals directly, as both cover the same number of iterations.
        state.counters["ms_per_read"] = engine * 1e3 / double(state.iterations());
        state.counters["ratio_to_word_walk"] = engine / plain;
        state.counters["nodes"] = nodes;
        state.counters["bytes"] = double(bytes.size());
    }
    cache.Shutdown();
}
BENCHMARK(BM_DlogRead2000Nodes)->Unit(benchmark::kMillisecond);

} // namespace
