// The input tests' fixture: fake agents, a headless game window, a script state with test functions.
#include "tests/app/InputTestSupport.h"

#include "app/input/Cursor.h"
#include "app/input/InputMapper.h"
#include "app/input/PlatformInput.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "filesys/DirectoryWin32.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "foundation/String.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/RawInput.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"
#include <map>

namespace cvtest {

namespace {

// Keeps the test state in function-local statics (placed agents, logged lines, mappers by name),
// because the captureless seam lambdas and the Lua C functions that need it cannot carry state of
// their own. The fixture fills and empties these lists. The seams read the placed agents, and the
// script functions find a mapper by name and act on it or append to the log. StartScripts must run
// before Run, Global or PlaceVictim, which all use the script state, and TearDown takes everything
// down in dependency order.
struct PlacedAgent {
    FakeAgent* mpAgent;
    Rect mArea;
};

std::vector<PlacedAgent>& PlacedAgents() {
    static std::vector<PlacedAgent> agents;
    return agents;
}

std::vector<std::string>& Log() {
    static std::vector<std::string> log;
    return log;
}

std::map<std::string, InputMapper*>& Mappers() {
    static std::map<std::string, InputMapper*> mappers;
    return mappers;
}

// Undoes FakeAgent::AsAgent, so it is valid only for pointers that came from there; a real Agent
// would be misread.
FakeAgent* AsFake(Agent* agent) {
    return reinterpret_cast<FakeAgent*>(agent);
}

void InstallAgentSeams() {
    gSceneSeams.GetAgentWeakPointerID = [](Agent* agent) -> WeakPointerID* { return AsFake(agent); };
    gSceneSeams.GetAgentName = [](Agent* agent, String& name) { name = AsFake(agent)->mName.c_str(); };
    gSceneSeams.GetAgentRolloverCursorProperties = [](Agent* agent, Handle<PropertySet>& properties) {
        // Without a rollover the caller's handle is left untouched.
        if (!AsFake(agent)->mbHasRollover)
            return false;
        properties = AsFake(agent)->mhRolloverProperties;
        return true;
    };
    // All four edges count as inside, so an area from 10 to 20 is hit at both 10 and 20. Where
    // areas overlap, the agent placed first wins. The third number and the scene are ignored.
    gSceneSeams.GetAgentAtScreenPos = [](int32_t x, int32_t y, int32_t, Scene*) -> Agent* {
        for (const PlacedAgent& placed : PlacedAgents())
            if (x >= placed.mArea.left && x <= placed.mArea.right && y >= placed.mArea.top &&
                y <= placed.mArea.bottom)
                return placed.mpAgent->AsAgent();
        return nullptr;
    };
}

// ---- script functions of the tests ----

// Log(text)
int luaLog(lua_State* L) {
    // lua_tostring gives null for nil, booleans and tables, so these are logged as "nil", while
    // numbers are logged as their text.
    const char* const text = lua_tostring(L, 1);
    Log().push_back(text ? text : "nil");
    return 0;
}

// QueueInput(code, type [, x, y, controller])
int luaQueueInput(lua_State* L) {
    // Omitted x and y convert to 0. The controller is tested explicitly, since a plain conversion
    // would turn an omitted one into controller 0 instead of kNoController.
    InputMapper::QueueEvent(int32_t(lua_tointeger(L, 1)), int32_t(lua_tointeger(L, 2)),
                            float(lua_tonumber(L, 3)), float(lua_tonumber(L, 4)), nullptr,
                            lua_isnumber(L, 5) ? int32_t(lua_tointeger(L, 5)) : InputMapper::kNoController,
                            nullptr);
    return 0;
}

InputMapper* MapperArg(lua_State* L) {
    const char* const name = lua_tostring(L, 1);
    // find, unlike operator[], adds no null entry for an unknown name. Callers get null and leave
    // the mappers alone.
    const auto found = Mappers().find(name ? name : "");
    return found == Mappers().end() ? nullptr : found->second;
}

// ActivateMapper(name), DeactivateMapper(name)
int luaActivateMapper(lua_State* L) {
    if (InputMapper* const mapper = MapperArg(L))
        mapper->SetActive(true);
    return 0;
}
int luaDeactivateMapper(lua_State* L) {
    if (InputMapper* const mapper = MapperArg(L))
        mapper->SetActive(false);
    return 0;
}

// AddMapperOwner(name, table) -> reference; RemoveMapperOwner(name, reference)
int luaAddMapperOwner(lua_State* L) {
    InputMapper* const mapper = MapperArg(L);
    // luaL_ref pops the value it stores, so a copy of the table is pushed for it.
    lua_pushvalue(L, 2);
    lua_State* const main = ScriptManager::GetState();
    // Called from a coroutine, L has its own stack. The copy must move to the main state's stack,
    // where luaL_ref looks for it.
    if (L != main)
        lua_xmove(L, main, 1);
    // The slot is taken in the globals table, not the registry. It is taken even when the name is
    // unknown, so the script still gets a reference to release.
    const int ref = luaL_ref(main, LUA_GLOBALSINDEX);
    if (mapper)
        mapper->AddOwner(ref);
    lua_pushinteger(L, ref);
    return 1;
}
int luaRemoveMapperOwner(lua_State* L) {
    const int ref = int(lua_tointeger(L, 2));
    // The owner is removed before its reference is released, so the mapper does not keep a number
    // that a later luaL_ref could hand out again.
    if (InputMapper* const mapper = MapperArg(L))
        mapper->RemoveOwner(ref);
    ScriptManager::ReleaseRef(ref);
    return 0;
}

// AddMapping(name, code, type, function)
int luaAddMapping(lua_State* L) {
    if (InputMapper* const mapper = MapperArg(L))
        mapper->AddEvent(int32_t(lua_tointeger(L, 2)), int32_t(lua_tointeger(L, 3)),
                         String(lua_tostring(L, 4)));
    return 0;
}

// DeleteMapping(name, index)
int luaDeleteMapping(lua_State* L) {
    InputMapper* const mapper = MapperArg(L);
    const int index = int(lua_tointeger(L, 2));
    // Indices count from 0, unlike Lua's own: with three events 0 to 2 are valid, and others are
    // ignored.
    if (mapper && index >= 0 && index < mapper->GetEventCount())
        mapper->DeleteEvent(index);
    return 0;
}

} // namespace

void RegisterTestMapper(const std::string& name, InputMapper* mapper) {
    // Registering a name again replaces the earlier mapper. Only the pointer is kept, so the
    // mapper must stay alive while scripts can name it.
    Mappers()[name] = mapper;
}

void InputTest::SetUp() {
    ResetAllSeams();
    ResetRenderSurfaceMetrics();
    platform::GetHeadlessWindowSystem().Reset();
    PlacedAgents().clear();
    Log().clear();
    // Must follow ResetAllSeams, which would otherwise discard these seams.
    InstallAgentSeams();
    SetRenderDeviceSize(kDeviceWidth, kDeviceHeight);
    SetInputEnabled(true);

    // The operations' defaults (serialise, load...) that streams and the object cache run.
    RegisterMetaClassDescriptions();
    mTemp.WriteFile("pack/.keep", "");
    mpFs = std::make_unique<FileSysBase>(FileSysBase::WorkerMode::Manual);
    mpPack = new DirectoryWin32(String(mTemp.Path() + "/pack"), true);
    mpFs->AddDirectory(mpPack, false);
    mpFs->SetLocation(FileSysBase::eLocation_Pack, mpPack);
}

void InputTest::TearDown() {
    InputMapper::DeactivateAll();
    InputMapper::ClearQueue();
    SetInputEnabled(false);
    Mappers().clear();
    Cursor::ReleaseAllResources();
    Cursor::DestroyAll();
    Cursor::SetMultipleEnabled(false);
    PlatformInput::ResetDeviceState();
    PlatformInput::SetRunTimeClock(nullptr);
    platform::SetMouseButtonsSwapped(false);
    platform::SetRawMouseRegistered(false);
    ScriptManager::Shutdown();
    // Stays null in tests that never called OpenWindow.
    if (mpWindow) {
        mpWindow->DestroyWindow();
        delete mpWindow;
        mpWindow = nullptr;
    }
    PlacedAgents().clear();
    platform::GetHeadlessWindowSystem().Reset();
    ResetRenderSurfaceMetrics();
    ResetAllSeams();
    mpFs->Shutdown();
    mpFs.reset();
    // The file system was given this raw pointer in SetUp, so the directory goes only after the
    // file system is shut down and destroyed.
    delete mpPack;
}

GameWindow_Native* InputTest::OpenWindow() {
    // Windowed, the client rectangle is the native window's (full screen it is the full-screen size).
    GetRenderSurfaceMetrics().mbWindowed = true;
    mpWindow = new GameWindow_Native;
    mpWindow->Show(GameWindow::kShowNormal);
    // Drops the messages that creating and showing the window left, so a test sees only its own.
    platform::GetHeadlessWindowSystem().ClearMessages();
    SetRenderDeviceSize(kDeviceWidth, kDeviceHeight);
    return mpWindow;
}

void InputTest::MoveSystemCursor(int32_t x, int32_t y) {
    // The point is converted to screen coordinates in place. With no window it is taken as a
    // screen point already.
    if (mpWindow && mpWindow->GetNativeWindow())
        mpWindow->GetNativeWindow()->ClientToScreen(x, y);
    platform::GetHeadlessWindowSystem().SetCursorPos(x, y);
}

void InputTest::PlaceAgent(FakeAgent* agent, const Rect& area) {
    // The agent is not owned and must outlive the queries of the test.
    PlacedAgents().push_back(PlacedAgent{agent, area});
}

void InputTest::StartScripts(const std::string& code) {
    ScriptManager::Initialize();
    lua_State* const L = ScriptManager::GetState();
    ASSERT_NE(L, nullptr);
    // The functions are registered before the code runs, since it may call them at once.
    lua_register(L, "Log", &luaLog);
    lua_register(L, "QueueInput", &luaQueueInput);
    lua_register(L, "ActivateMapper", &luaActivateMapper);
    lua_register(L, "DeactivateMapper", &luaDeactivateMapper);
    lua_register(L, "AddMapperOwner", &luaAddMapperOwner);
    lua_register(L, "RemoveMapperOwner", &luaRemoveMapperOwner);
    lua_register(L, "AddMapping", &luaAddMapping);
    lua_register(L, "DeleteMapping", &luaDeleteMapping);
    if (!code.empty())
        Run(code);
}

void InputTest::Run(const std::string& code) {
    lua_State* const L = ScriptManager::GetState();
    ASSERT_NE(L, nullptr);
    // A failed load and a failed call each leave exactly one error value, so a single pop balances
    // the stack. The "=" makes Lua report the chunk name as plain "test".
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        const char* const error = lua_tostring(L, -1);
        ADD_FAILURE() << (error ? error : "error");
        lua_pop(L, 1);
    }
}

std::string InputTest::Global(const std::string& name) {
    lua_State* const L = ScriptManager::GetState();
    lua_getglobal(L, name.c_str());
    const char* const text = lua_tostring(L, -1);
    // The text belongs to Lua and is sure to last only while its value is on the stack, so it is
    // copied before the pop. Booleans and tables also read as "nil".
    const std::string value = text ? text : "nil";
    lua_pop(L, 1);
    return value;
}

std::vector<std::string> InputTest::TakeLog() {
    std::vector<std::string> log;
    // The swap hands over the lines and leaves the shared log empty, so each call returns only
    // what was logged since the last.
    log.swap(Log());
    return log;
}

namespace {

// The agent PlaceVictim makes, until "KillAgent" tears it down.
FakeAgent* gVictim = nullptr;

// As an agent's teardown does it: the script object deleted first, whatever counts it.
int KillVictim(lua_State*) {
    // The script object is found by the agent's address, so this comes before the agent is
    // deleted.
    ScriptObject* const object = ScriptManager::FindScriptObject(gVictim).get();
    ScriptManager::DeleteScriptObject(object);
    delete gVictim;
    gVictim = nullptr;
    return 0;
}

} // namespace

FakeAgent* PlaceVictim(const char* name) {
    lua_register(ScriptManager::GetState(), "KillAgent", &KillVictim);
    gVictim = new FakeAgent(name);
    gSceneSeams.GetAgentName = [](Agent* agent, String& text) { text = AsFake(agent)->mName.c_str(); };
    // Replaces the seam for all agents, not just this one. The script object is requested under
    // the same address that KillVictim later looks up, with int32_t's description passed as its
    // type.
    gSceneSeams.GetAgentScriptObject = [](Agent* agent) -> ScriptObject* {
        return ScriptManager::GetScriptObject(agent, GetMetaClassDescription<int32_t>()).get();
    };
    return gVictim;
}

} // namespace cvtest
