// The engine functions behind the scripts' engine queries, and the full-contribution table.
#include "foundation/EngineFunctions.h"
#include "foundation/FrameTiming.h"
#include "foundation/FullContributionTable.h"
#include "foundation/GlobalHeap.h"
#include "foundation/String.h"
#include "tests/foundation/FakeMilliseconds.h"
#include "tests/foundation/StringPrinting.h"

#include <gtest/gtest.h>

#include <limits>

using cvtest::FakeMilliseconds;
using cvtest::gNowMs;

// The heap size is the budget in megabytes, fractions included, for every machine size.
TEST(EngineFunctions, HeapSizeIsTheBudgetInMegabytes) {
    struct Case {
        uint64_t physical;
        float megabytes;
    };
    const Case cases[] = {
        {768ull << 20, 512.0f},
        {1792ull << 20, 768.0f},
        {8ull << 30, 1024.0f},
        {(1600ull << 20) + (512ull << 10), 576.5f},
    };
    for (const Case& c : cases) {
        GlobalHeap::SetPhysicalMemoryForTest(c.physical);
        EXPECT_EQ(GetHeapSizeMB(), c.megabytes) << c.physical;
        EXPECT_EQ(GetHeapSizeMB(), static_cast<float>(GlobalHeap::GetBudget()) / 1048576.0f);
    }
    GlobalHeap::SetPhysicalMemoryForTest(0);
}

// The time scale the scripts set lands in the engine's frame clock, clamped, and the getters read that
// clock: a scale of 0.5 turns a 100 ms frame into 0.05 s of game time.
TEST(EngineFunctions, TimeScaleAndFrameClock) {
    FrameClock& clock = FrameClock::Get();
    struct Case {
        float scale;
        float stored;
    };
    const Case cases[] = {{-1.0f, 0.0f},
                          {25.0f, 10.0f},
                          {10.0f, 10.0f},
                          {0.5f, 0.5f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f}};
    for (const Case& c : cases) {
        SetTimeScale(c.scale);
        EXPECT_EQ(clock.GetTimeScale(), c.stored) << c.scale;
    }

    clock.SetClock(&FakeMilliseconds);
    gNowMs = 1000;
    clock.RecordStartTime();
    SetTimeScale(0.5f);
    const int32_t frame = GetFrameNumber();
    const float total = GetTotalTime();
    gNowMs += 100;
    UpdateFrameTime(); // the first frame after a new scale restarts the average
    gNowMs += 100;
    UpdateFrameTime();
    EXPECT_EQ(GetFrameNumber(), frame + 2);
    EXPECT_FLOAT_EQ(GetFrameTime(), 0.05f);
    EXPECT_FLOAT_EQ(GetAverageFrameTime(), 0.05f);
    EXPECT_FLOAT_EQ(GetTotalTime(), total + 0.1f);

    SetTimeScale(1.0f);
    clock.SetClock(nullptr);
}

// The symbol dump forms "<project>.symmap.txt" for the text writer, which keeps nothing to write.
TEST(EngineFunctions, SymbolTableFileName) {
    EXPECT_EQ(WriteSymbolTable(String("WolfGame")), "WolfGame.symmap.txt");
    EXPECT_EQ(WriteSymbolTable(String()), ".symmap.txt");
}

// Every one of the 512 entries is a full contribution of 1.0.
TEST(FullContributionTable, AllEntriesAreOne) {
    const float* table = GetFullContributionTable();
    ASSERT_NE(table, nullptr);
    for (int i = 0; i < kFullContributionCount; ++i)
        ASSERT_EQ(table[i], 1.0f) << i;
}
