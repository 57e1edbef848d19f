// The playback script tests' game: controllers as script globals, and frames.
#include "tests/scriptapi/PlaybackScriptFixture.h"

#include "anim/InstallAnimSeams.h"
#include "foundation/Quaternion.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "foundation/Thread.h"
#include "foundation/Vector.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptControllerArg.h"

namespace cvtest {

namespace {
constexpr float kFrameSeconds = 0.1f;
} // namespace

PlaybackScriptTest::PlaybackScriptTest() {
    // Script threads wait on controllers through the animation library's seams.
    InstallAnimSeams();
    // The waiting functions yield only once the main thread's scratch buffer exists, as after start-up.
    RecordMainThread();
    FastTempBuffer::GetPos();
    mpHero = mpStreet->CreateAgent(String("hero"), MakeSet("hero.prop"), Vector3(), Quaternion(), true);
}

PlaybackScriptTest::~PlaybackScriptTest() {
    PlaybackController::KillAll();
}

Ptr<PlaybackController> PlaybackScriptTest::MakeController(const char* global, const char* name,
                                                           float length) {
    const Ptr<PlaybackController> controller(new PlaybackController());
    controller->SetName(Symbol(name));
    controller->SetLength(length);
    lua_State* const L = ScriptManager::GetState();
    ScriptPushController(L, controller.get());
    lua_setglobal(L, global);
    return controller;
}

PlaybackController* PlaybackScriptTest::ControllerOf(const char* global) {
    lua_State* const L = ScriptManager::GetState();
    lua_getglobal(L, global);
    const Ptr<PlaybackController> controller = ScriptArgToController(L, -1);
    lua_pop(L, 1);
    return controller.get();
}

void PlaybackScriptTest::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i) {
        PlaybackController::UpdateAll(kFrameSeconds, kFrameSeconds);
        ScriptManager::Update();
    }
}

bool PlaybackScriptTest::RunInThread(const std::string& code) {
    return ScriptManager::RunStringAsThread(String(code.c_str())) != nullptr;
}

} // namespace cvtest
