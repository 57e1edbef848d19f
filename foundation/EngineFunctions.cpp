// The engine's plain functions behind the scripts' engine queries, over the heap, the frame clock and
// the symbol table.
#include "foundation/EngineFunctions.h"

#include "foundation/FrameTiming.h"
#include "foundation/GlobalHeap.h"
#include "foundation/String.h"
#include "foundation/SymbolTable.h"

namespace {
constexpr float kBytesPerMB = 1048576.0f;
} // namespace

float GetHeapSizeMB() {
    return static_cast<float>(GlobalHeap::GetBudget()) / kBytesPerMB;
}

void SetTimeScale(float scale) {
    FrameClock::Get().SetTimeScale(scale);
}

int32_t GetFrameNumber() {
    return FrameClock::Get().GetFrameNumber();
}
float GetFrameTime() {
    return FrameClock::Get().GetFrameTime();
}
float GetAverageFrameTime() {
    return FrameClock::Get().GetAverageFrameTime();
}
float GetTotalTime() {
    return FrameClock::Get().GetTotalTime();
}

String WriteSymbolTable(const String& projectName) {
    String fileName = projectName + ".symmap.txt";
    SymbolTable::WriteText(fileName);
    return fileName;
}
