// The script functions' test game: frames of an injected clock and the "Log" recorder.
#include "tests/scriptapi/ScriptApiFixture.h"

#include "foundation/FrameTiming.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "foundation/Thread.h"
#include "script/lua/Lua.h"

namespace cvtest {
namespace {

uint32_t gClockMs = 0;

int luaLog(lua_State* L) {
    const char* const text = lua_tostring(L, 1);
    ScriptApiTest::Log().push_back(std::string(text ? text : "nil") + "@" +
                                   std::to_string(ScriptApiTest::sFrame));
    return 0;
}

} // namespace

int ScriptApiTest::sFrame = 0;

ScriptApiTest::ScriptApiTest() {
    // The waiting functions yield only once the main thread's scratch buffer exists, as after start-up.
    RecordMainThread();
    FastTempBuffer::GetPos();
    gClockMs = 0;
    FrameClock::Get().SetClock([] { return gClockMs; });
    FrameClock::Get().RecordStartTime();
    lua_register(L, "Log", &luaLog);
    Log().clear();
    sFrame = 0;
}

ScriptApiTest::~ScriptApiTest() {
    FrameClock::Get().SetClock(nullptr);
    FrameClock::Get().RecordStartTime();
}

void ScriptApiTest::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        ++sFrame;
        gClockMs += kFrameMilliseconds;
        UpdateFrameTime();
        ScriptManager::Update();
    }
}

bool ScriptApiTest::RunInThread(const std::string& code) {
    return ScriptManager::RunStringAsThread(String(code.c_str())) != nullptr;
}

std::vector<std::string>& ScriptApiTest::Log() {
    static std::vector<std::string> lines;
    return lines;
}

} // namespace cvtest
