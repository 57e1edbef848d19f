// Engine statics: the order of exit-time destruction in a process that ends, and the pools' exit step.
#include "foundation/EngineStatics.h"
#include "foundation/GlobalHeap.h"
#include "foundation/SizeClassPool.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        const size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end == std::string::npos ? std::string::npos : end - at));
        at = end == std::string::npos ? text.size() : end + 1;
    }
    return lines;
}

// The names after "exit " (or "late "), in trace order.
std::vector<std::string> Entries(const std::vector<std::string>& lines, const std::string& kind) {
    std::vector<std::string> names;
    for (const std::string& line : lines)
        if (line.compare(0, kind.size() + 1, kind + " ") == 0)
            names.push_back(line.substr(kind.size() + 1));
    return names;
}

} // namespace

// The probe process builds statics of several kinds and exits normally. Its trace must show every other
// static torn down in the reverse order of construction (a lock made on first use after what was built
// after that use), then the 30 pools in reverse table order, then the heap; memory given back after
// the heap's exit function must still be safe, and by then every String buffer is back in the arena.
// Under the sanitizers (leak checking on) any use after free, touch of a destroyed static or leak at
// exit fails the process.
TEST(EngineStatics, ExitOrderInAProcess) {
    cvtest::TempDir dir;
    const std::string trace = dir.Path() + "/trace.txt";
    const std::string errors = dir.Path() + "/stderr.txt";
    const std::string command = "ASAN_OPTIONS=detect_leaks=1 '" + cvtest::TestPath(CV_STATICS_PROBE) + "' '" +
                                trace + "' 2> '" + errors + "'";
    const int status = std::system(command.c_str());
    EXPECT_EQ(status, 0) << dir.ReadFile("stderr.txt");

    const std::vector<std::string> lines = Lines(dir.ReadFile("trace.txt"));
    const std::vector<std::string> exits = Entries(lines, "exit");

    // Newest first: the function-local statics of main, then the namespace-scope statics bottom to top;
    // the lock first used while "LockUser" was built goes after it.
    const std::vector<std::string> others = {
        "ScriptHeap", "FastTempBuffer", "NodeClassRecord", "NodePrototype", "NativeStatic",
        "StdMap",     "Periodic",       "LinearHeap",      "PerfCounter",   "WeakPtr",
        "CountedPtr", "Callbacks",      "NameSet",         "NameMap",       "NameArray",
        "LockUser",   "ProbeLock",      "LongString",      "ShortString"};
    const char* const pools[] = {"Block8",
                                 "Block12",
                                 "Block16",
                                 "Block20",
                                 "Block32",
                                 "Block56",
                                 "Block96",
                                 "Block192",
                                 "Block384",
                                 "Block768",
                                 "FunctionBase",
                                 "Agent",
                                 "AnimationMixerBase",
                                 "AnimationMixerValueInfo",
                                 "HandleObjectInfo",
                                 "LightInstance",
                                 "LUAFunction",
                                 "LUAPropertyKeyCallback",
                                 "PlaybackController",
                                 "PropertySet",
                                 "PropertySet::KeyInfo",
                                 "PropertySet::KeyCallbacks",
                                 "RenderObject_Mesh",
                                 "ScriptObject",
                                 "Selectable",
                                 "NavCam",
                                 "Node",
                                 "LightGroup",
                                 "C3VertexSampleDataBase",
                                 "WeakPointerSlot"};
    std::vector<std::string> tail(std::rbegin(pools), std::rend(pools));
    tail.push_back("GlobalHeap");

    ASSERT_GE(exits.size(), others.size() + tail.size());
    const std::vector<std::string> last(exits.end() - static_cast<std::ptrdiff_t>(tail.size()), exits.end());
    EXPECT_EQ(last, tail);
    std::vector<std::string> before(exits.begin(), exits.end() - static_cast<std::ptrdiff_t>(tail.size()));
    // Statics of the engine's own that the probe does not know may come in between.
    std::vector<std::string> ours;
    std::copy_if(before.begin(), before.end(), std::back_inserter(ours), [&](const std::string& name) {
        return std::find(others.begin(), others.end(), name) != others.end();
    });
    EXPECT_EQ(ours, others);
    EXPECT_EQ(std::count(exits.begin(), exits.end(), "Thrower"), 0) << "a throwing constructor registered";

    const std::vector<std::string> late = Entries(lines, "late");
    EXPECT_EQ(late, (std::vector<std::string>{"string", "pool-element", "callback", "record-cleared"}));
    EXPECT_EQ(lines.empty() ? "" : lines.back().substr(0, 5), "late ") << "late lines come after the heap";
}

// At exit a pool gives back its free chunks but keeps one that still holds an element until that
// element comes back: a late release must find its memory, not storage already returned. The pool
// keeps serving, and a chunk it adds goes again once its elements are back.
TEST(EngineStatics, PoolReleasedAtExitKeepsChunksInUse) {
    const int32_t start = GlobalHeap::GetUsedBytes();
    {
        SizeClassPool pool(false, "exit", 32, 4, 4, -2);
        void* blocks[6];
        for (void*& b : blocks)
            b = pool.Alloc(32, "test");
        ASSERT_EQ(pool.GetChunkCount(), 2);
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(pool.Free(blocks[i])); // the first chunk is now entirely free
        pool.ReleaseAtExit();
        EXPECT_EQ(pool.GetChunkCount(), 1);
        EXPECT_EQ(pool.UsedBytes(), 64);
        std::memset(blocks[4], 0x5A, 32); // still the pool's memory
        EXPECT_TRUE(pool.Free(blocks[4]));
        EXPECT_EQ(pool.GetChunkCount(), 1);
        EXPECT_TRUE(pool.Free(blocks[5]));
        EXPECT_EQ(pool.GetChunkCount(), 0);
        EXPECT_FALSE(pool.Free(blocks[5])) << "a block of a released chunk is no longer the pool's";

        void* late = pool.Alloc(32, "late");
        ASSERT_NE(late, nullptr);
        EXPECT_EQ(pool.GetChunkCount(), 1);
        EXPECT_TRUE(pool.Free(late));
        EXPECT_EQ(pool.GetChunkCount(), 0);
    }
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), start);
}
