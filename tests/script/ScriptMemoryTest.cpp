// Script memory: blocks move between the script heap and the global heap by size with their byte
// count, a failed shrink keeps its block, and collection is paced by pressure and interval.
#include "tests/script/ScriptHostFixture.h"

#include "foundation/GlobalHeap.h"
#include "foundation/ScriptHeap.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/MetaFoundationTypes.h"
#include "object/MetaIntrinsics.h"
#include "script/LUAFunction.h"
#include "script/LuaCallback.h"
#include "script/ScriptInputEvent.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

#include <cstring>
#include <functional>

#include <gmock/gmock.h>

using cvtest::ScriptHostTest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

namespace {

bool Filled(const void* block, size_t bytes, unsigned char value) {
    const unsigned char* p = static_cast<const unsigned char*>(block);
    for (size_t i = 0; i < bytes; ++i)
        if (p[i] != value)
            return false;
    return true;
}

void* Realloc(void* block, size_t oldSize, size_t newSize) {
    return ScriptManager::Alloc(nullptr, block, oldSize, newSize);
}

double gNow = 0.0;
double FrozenClock() {
    return gNow;
}
// Five userdata whose finalisers fail, made garbage outside any script, with the collector set to run a
// whole cycle (finalisers included) at the next allocation that asks for a step.
void MakeFailingFinalisers() {
    lua_State* const L = ScriptManager::GetState();
    ASSERT_EQ(luaL_dostring(L, "collectgarbage('setpause', 1) collectgarbage('setstepmul', 100000) "
                               "garbage = {} for i = 1, 5 do local p = newproxy(true) "
                               "getmetatable(p).__gc = function() assert(false, 'finaliser failed') end "
                               "garbage[i] = p end"),
              0);
    lua_settop(L, 0);
    // No step runs here: only the next allocation that checks the collector runs one.
    lua_pushnil(L);
    lua_setfield(L, LUA_GLOBALSINDEX, "garbage");
}

// Every reading is 10 ms later than the one before.
double RunningClock() {
    gNow += 0.01;
    return gNow;
}

} // namespace

// Small blocks live in the script heap, blocks of 4096 bytes and more in the global heap, counted by
// the size the global heap reserved; a reallocation across the limit moves the block and its bytes.
TEST(ScriptMemory, BlocksMoveAcrossTheLimit) {
    ASSERT_TRUE(ScriptHeap::Create());
    const int32_t baseBytes = ScriptManager::GetScriptHeapBytes();

    void* small = Realloc(nullptr, 0, 100);
    ASSERT_NE(small, nullptr);
    EXPECT_TRUE(ScriptHeap::Contains(small));
    std::memset(small, 0x5A, 100);

    // The same size touches nothing.
    const int poolUsed = ScriptHeap::GetUsedBytes();
    const int32_t heapUsed = GlobalHeap::GetUsedBytes();
    EXPECT_EQ(Realloc(small, 100, 100), small);
    EXPECT_EQ(ScriptHeap::GetUsedBytes(), poolUsed);
    EXPECT_EQ(GlobalHeap::GetUsedBytes(), heapUsed);

    struct Case {
        size_t newSize;
        bool inScriptHeap;
    };
    const Case cases[] = {
        {4095, true}, {4096, false}, {9000, false}, {5000, false}, {4095, true}, {12, true}, {70000, false},
    };
    void* block = small;
    size_t size = 100;
    for (const Case& c : cases) {
        void* const moved = Realloc(block, size, c.newSize);
        ASSERT_NE(moved, nullptr) << c.newSize;
        EXPECT_EQ(ScriptHeap::Contains(moved), c.inScriptHeap) << c.newSize;
        EXPECT_TRUE(Filled(moved, std::min<size_t>(size, 12), 0x5A)) << c.newSize;
        const int32_t expected = c.inScriptHeap ? 0 : static_cast<int32_t>(GlobalHeap::GetBlockSize(moved));
        EXPECT_EQ(ScriptManager::GetScriptHeapBytes() - baseBytes, expected) << c.newSize;
        if (c.newSize > size)
            std::memset(static_cast<unsigned char*>(moved) + size, 0x5A, c.newSize - size);
        block = moved;
        size = c.newSize;
    }
    EXPECT_EQ(Realloc(block, size, 0), nullptr);
    EXPECT_EQ(ScriptManager::GetScriptHeapBytes(), baseBytes);
}

// The script library takes a failed shrink as a broken state: it keeps the old block instead. A failed
// growth gives null and leaves the old block as it was.
TEST(ScriptMemory, FailedShrinkKeepsTheBlock) {
    ASSERT_TRUE(ScriptHeap::Create());
    void* block = Realloc(nullptr, 0, 10000);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0x33, 10000);
    GlobalHeap::SetRefusalThresholdForTest(1);
    EXPECT_EQ(Realloc(block, 10000, 6000), block);
    EXPECT_EQ(Realloc(block, 6000, 20000), nullptr);
    EXPECT_TRUE(Filled(block, 6000, 0x33));
    GlobalHeap::SetRefusalThresholdForTest(0);
    ScriptManager::Free(block);
}

// Pressure: 5 MB in global-heap blocks, or the script heap 80 % full.
TEST(ScriptMemory, PressureThresholds) {
    struct Case {
        int32_t heapBytes;
        float fillRatio;
        bool pressure;
    };
    const Case cases[] = {
        {5242879, 0.79f, false}, {5242880, 0.0f, true}, {0, 0.8f, true},
        {0, 0.7999f, false},     {-4, 0.0f, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScriptManager::IsMemoryPressure(c.heapBytes, c.fillRatio), c.pressure)
            << c.heapBytes << " " << c.fillRatio;
}

// Under pressure, a paced run comes at most once per 1/3 s; a full collection also restarts the wait;
// without pressure or without a state nothing runs.
TEST_F(ScriptHostTest, PacingOncePerInterval) {
    ScriptManager::Initialize();
    gNow = 10.0;
    ScriptManager::SetCollectionClock(&FrozenClock);
    const uint32_t runs = ScriptManager::GetCollectionStats().mPacedRuns;
    ScriptManager::PaceCollection();
    EXPECT_FALSE(ScriptManager::IsMemoryPressure());
    gNow = 11.0;
    ScriptManager::PaceCollection();
    EXPECT_EQ(ScriptManager::GetCollectionStats().mPacedRuns, runs) << "no pressure, no run";

    // About 6 MB of live strings above the small-block limit.
    Eval("big = {} for i = 1, 1400 do big[i] = string.rep('x', 4100) .. i end");
    ASSERT_TRUE(ScriptManager::IsMemoryPressure());
    gNow = 20.0;
    ScriptManager::SetCollectionClock(&FrozenClock);
    struct Case {
        double time;
        bool fullCollection; // before the check
        bool runs;
    };
    const Case cases[] = {
        {20.2, false, false}, {20.4, false, true},  {20.6, false, false}, {20.8, false, true},
        {21.0, true, false},  {21.2, false, false}, {21.4, false, true},
    };
    uint32_t expected = ScriptManager::GetCollectionStats().mPacedRuns;
    const uint32_t fullCollections = ScriptManager::GetCollectionStats().mFullCollections;
    for (const Case& c : cases) {
        gNow = c.time;
        if (c.fullCollection) {
            ScriptManager::CollectGarbage();
            EXPECT_EQ(ScriptManager::GetCollectionStats().mFullCollections, fullCollections + 1);
        }
        ScriptManager::PaceCollection();
        expected += c.runs ? 1 : 0;
        EXPECT_EQ(ScriptManager::GetCollectionStats().mPacedRuns, expected) << c.time;
    }

    ScriptManager::Shutdown();
    gNow = 30.0;
    ScriptManager::PaceCollection();
    ScriptManager::CollectGarbage();
    EXPECT_EQ(ScriptManager::GetCollectionStats().mPacedRuns, expected) << "no state, no run";
    EXPECT_EQ(ScriptManager::GetCollectionStats().mFullCollections, fullCollections + 1);
}

// A paced run stops once 1/30 s has passed: with readings 10 ms apart, after three steps.
TEST_F(ScriptHostTest, PacedRunStopsAtItsTimeLimit) {
    ScriptManager::Initialize();
    Eval("big = {} for i = 1, 1400 do big[i] = string.rep('y', 4100) .. i end");
    ASSERT_TRUE(ScriptManager::IsMemoryPressure());
    gNow = 0.0;
    ScriptManager::SetCollectionClock(&RunningClock);
    gNow = 1.0;
    const uint32_t steps = ScriptManager::GetCollectionStats().mPacedSteps;
    ScriptManager::PaceCollection();
    EXPECT_EQ(ScriptManager::GetCollectionStats().mPacedSteps - steps, 3u);

    // Garbage instead of live data: the run ends when the pressure does.
    Eval("big = nil");
    gNow += 1.0;
    ScriptManager::SetCollectionClock(&FrozenClock);
    gNow += 1.0;
    ScriptManager::PaceCollection();
    EXPECT_FALSE(ScriptManager::IsMemoryPressure());
}

// A script's __gc finaliser that fails is reported once and the engine goes on, in a paced run as in a
// full collection: the collector runs the finalisers, and unprotected their error would end the process.
TEST_F(ScriptHostTest, FailingFinaliserNeverStopsTheEngine) {
    ScriptManager::Initialize();
    const char* const garbage =
        "local p = newproxy(true) getmetatable(p).__gc = function() assert(false, 'finaliser failed') end";
    Eval("big = {} for i = 1, 1400 do big[i] = string.rep('z', 4100) .. i end");
    ASSERT_TRUE(ScriptManager::IsMemoryPressure());
    // A finished cycle: the next one starts after the finaliser's object became garbage.
    lua_gc(ScriptManager::GetState(), LUA_GCCOLLECT, 0);
    Eval(garbage);
    gNow = 50.0;
    ScriptManager::SetCollectionClock(&FrozenClock);
    gNow = 51.0;
    const uint32_t runs = ScriptManager::GetCollectionStats().mPacedRuns;
    TakeLines();
    ScriptManager::PaceCollection();
    EXPECT_EQ(ScriptManager::GetCollectionStats().mPacedRuns, runs + 1);
    EXPECT_THAT(TakeReports("ScriptError"), ElementsAre(HasSubstr("finaliser failed")));

    Eval(garbage);
    ScriptManager::CollectGarbage();
    EXPECT_THAT(TakeReports("ScriptError"), ElementsAre(HasSubstr("finaliser failed")));
    EXPECT_EQ(Eval("return #big"), "1400");
}

// The collector steps at whatever allocation needs it, so a script's finaliser may run inside the engine's
// own calls into the state, where no protected call is around it (the frame step pushing a text or an event
// table), or inside any script: a failing one is reported and ends only itself. Before, its error ended the
// process through the panic handler, or was raised as the error of the script that happened to allocate.
TEST_F(ScriptHostTest, FailingFinaliserEndsOnlyItself) {
    struct Case {
        const char* what;
        std::function<void()> call;
        const char* called; // how often the script function ran
    };
    const Case cases[] = {
        {"call by reference with a text",
         [] { ScriptManager::CallRefWithString(ScriptManager::RefGlobalFunction(String("f")), String("t")); },
         "1"},
        {"call of a global", [] { ScriptManager::CallGlobal(String("f")); }, "1"},
        {"input handler with its event table",
         [] {
             ScriptManager::CallInputHandler(ScriptManager::GetState(),
                                             ScriptManager::RefGlobalFunction(String("f")),
                                             ScriptInputEvent{});
         },
         "1"},
        {"posted callback with a text",
         [] {
             LuaCallback* const callback = new LuaCallback(String("f"));
             const String text("response");
             callback->AddArgument(&text, GetMetaClassDescription<String>());
             LuaCallback::Post(callback);
             LuaCallback::DrainAll(ScriptManager::GetState());
         },
         "1"},
        {"code run as a thread", [] { ScriptManager::RunString(String("called = called + 1")); }, "1"},
        {"script callback with a vector",
         [] {
             LUAFunction callback{String("f")};
             const Vector3 value(1.0f, 2.0f, 3.0f);
             callback.Call(&value, GetMetaClassDescription<Vector3>());
             callback.Unref();
         },
         "1"},
        {"file that is missing", [] { ScriptManager::DoFile(String("missing.lua")); }, "0"},
    };
    for (const Case& c : cases) {
        ScriptManager::Initialize();
        Eval("called = 0 function f() called = called + 1 end");
        MakeFailingFinalisers();
        TakeLines();
        c.call();
        EXPECT_EQ(TakeReports("ScriptError").size(), 5u) << c.what;
        EXPECT_EQ(Eval("return called"), c.called) << c.what;
    }

    // Inside a script, the code that happened to allocate goes on as if nothing had happened.
    ScriptManager::Initialize();
    MakeFailingFinalisers();
    TakeLines();
    EXPECT_EQ(Eval("local ok = pcall(function() for i = 1, 100 do local t = {i} end end) return ok"), "true");
    EXPECT_THAT(TakeReports("ScriptError"),
                ElementsAre(HasSubstr("finaliser failed"), HasSubstr("finaliser failed"),
                            HasSubstr("finaliser failed"), HasSubstr("finaliser failed"),
                            HasSubstr("finaliser failed")));
    ScriptManager::Shutdown();
}
