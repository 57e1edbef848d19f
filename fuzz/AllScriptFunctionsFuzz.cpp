// Fuzz target: every registered script function, called with random argument lists (nil, booleans, NaN,
// infinities, huge numbers, empty and long strings, nested tables, agents, scenes, controllers, chores,
// threads, destroyed objects and killed controllers), in a world with an open scene. The functions come
// from the registration lists, so every function that lands is fuzzed from then on.
#include "anim/Animation.h"
#include "anim/InstallAnimSeams.h"
#include "anim/PlaybackController.h"
#include "app/seams/Seams.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "chore/Chore.h"
#include "chore/InstallChoreSeams.h"
#include "dialog/DialogDefaults.h"
#include "dialog/DialogManager.h"
#include "dialog/InstallDialogSeams.h"
#include "foundation/Quaternion.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Thread.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptAgentCheck.h"
#include "fuzz/support/ScriptFuzzStreet.h"
#include "lang/DialogUI.h"
#include "lang/Subtitle.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/objects/TextSources.h"
#include "scene/AgentModules.h"
#include "scene/InstallSceneSeams.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/ScriptObjectSeams.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptContainerStore.h"
#include "tests/dialog/DialogUICallbackLists.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace {

// Left out: what would end the process or wait on something outside the game (a script thread waits by
// yielding, which is fuzzed), what writes or deletes files in the user's own folders, what starts other
// programs or replaces the script state, and what sends requests to hosts on the network.
const char* const kDenied[] = {
    "EngineQuit",              // ends the engine
    "SavePrefs",               // writes the user's preference file
    "SaveLoadRemoveUserFiles", // deletes every file of the user's save folder
    "RegistrySetValue",        // writes the user's settings
    "Execute",                 // starts whatever program the arguments name
    "LoadScript",              // replaces the whole script state at the next frame
    "HttpGetAndWait",          // the HTTP requests: any host the arguments name
    "HttpGetAsync",
    "HttpPostAndWait",
    "HttpPostAsync",
    "HttpSignedGetAndWait",
    "HttpSignedGetAsync",
    "HttpSignedPostAndWait",
    "HttpSignedPostAsync",
};

// Argument expressions. The globals they name are made by kWorldScript before the calls.
const char* const kAllFunctionArguments[] = {
    "nil",
    "true",
    "false",
    "0",
    "1",
    "2",
    "-1",
    "0.3",
    "-2.5",
    "0/0",
    "1/0",
    "-1/0",
    "1e38",
    "-1e38",
    "2^31",
    "2^32 + 5",
    "''",
    "'hero'",
    "'HERO'",
    "'nobody'",
    "'street.scene'",
    "'street'",
    "'walk'",
    "'walk.anm'",
    "'greet'",
    "'greet.chore'",
    "'hero.prop'",
    "'door.ogg'",
    "'talk.dlg'",
    "'x.lua'",
    "'*'",
    "'../up'",
    "'a\\\\b/c.prop'",
    "string.rep('a', 5000)",
    "{}",
    "{1, 2, 3}",
    "{x = 1, y = 2, z = 3}",
    "{x = 0/0, y = 1/0, z = -1e38}",
    "{{{{}}}, 'hero', n = {m = {}}}",
    "{AgentFind('hero'), SceneFind('street.scene')}",
    "AgentFind('hero')",
    "SceneFind('street.scene')",
    "ControllerFind('walk')",
    "PlayAnimation('hero', 'walk')",
    "ChorePlay('greet')",
    "ControllerGetChore(ControllerFind('greet.chore'))",
    "gGone",
    "gKilled",
    "gThread",
    "gDeadThread",
    "gProps",
    "function() end",
    "function() AgentDestroy('hero') end",
    "function() ControllerKill(ControllerFind('walk')) end",
    "'Callback'",
    "'tbl.Member'",
};
constexpr size_t kAllFunctionMaxArguments = 8;
constexpr size_t kAllFunctionMaxCalls = 48;
constexpr size_t kChoiceBytes = 3;
constexpr uint32_t kRingMask = (1u << 24) - 1;
constexpr int kAllFunctionFrames = 4;
constexpr float kAllFunctionFrameSeconds = 0.25f;

// Made once per input, before the calls: a destroyed agent, a killed controller, a running and a dead
// script thread, a property set, and callbacks of both kinds of name.
const char* const kWorldScript = "gGone = AgentCreate('ghost', 'hero.prop') AgentDestroy('ghost') "
                                 "gKilled = PlayAnimation('hero', 'walk') ControllerKill(gKilled) "
                                 "gThread = ThreadStart(function() while true do Yield() end end) "
                                 "gDeadThread = ThreadStart(function() end) "
                                 "gProps = AgentGetProperties and AgentGetProperties('hero') or 'hero.prop' "
                                 "function Callback(...) return ... end tbl = {Member = Callback}";

// A function's place on the selection ring: 24 bits of its name's CRC-64. Three input bytes choose the
// first function at or after their value (round the ring), so a function that lands takes over only the
// values between its predecessor and itself: saved inputs keep calling what they called.
uint32_t RingPlace(const std::string& name) {
    const uint64_t crc = Symbol(name.c_str()).GetCRC();
    return uint32_t((crc ^ (crc >> 24) ^ (crc >> 48)) & kRingMask);
}

struct RingEntry {
    uint32_t mPlace;
    std::string mName;
    bool operator<(const RingEntry& other) const {
        return mPlace != other.mPlace ? mPlace < other.mPlace : mName < other.mName;
    }
};

// Every registered function once (a later family's function of a name replaces an earlier one), without
// the denied ones, in ring order.
const std::vector<RingEntry>& Functions() {
    static const std::vector<RingEntry> ring = [] {
        std::set<std::string> found;
        for (int family = 0; family < kScriptFunctionFamilyCount; ++family)
            for (const ScriptFunctionEntry* entry =
                     GetScriptFunctionList(ScriptFunctionFamily(family)).mpFirst;
                 entry; entry = entry->mpNext)
                found.insert(entry->mpName);
        for (const char* denied : kDenied)
            found.erase(denied);
        std::vector<RingEntry> entries;
        for (const std::string& name : found)
            entries.push_back({RingPlace(name), name});
        std::sort(entries.begin(), entries.end());
        return entries;
    }();
    return ring;
}

const std::string& FunctionAt(uint32_t value) {
    const std::vector<RingEntry>& ring = Functions();
    const auto at = std::lower_bound(ring.begin(), ring.end(), RingEntry{value, std::string()});
    return (at == ring.end() ? ring.front() : *at).mName;
}

// Per call: three bytes choose the function, one byte the argument count, one byte each argument. Each
// call is a chunk of its own, run as a script thread: one that waits leaves the next calls to run.
std::vector<std::string> CallsOf(const uint8_t* data, size_t size) {
    constexpr size_t kArgumentCount = sizeof(kAllFunctionArguments) / sizeof(kAllFunctionArguments[0]);
    std::vector<std::string> calls;
    size_t at = 0;
    while (at + kChoiceBytes < size && calls.size() < kAllFunctionMaxCalls) {
        const uint32_t value = uint32_t(data[at]) << 16 | uint32_t(data[at + 1]) << 8 | data[at + 2];
        at += kChoiceBytes;
        std::string call = FunctionAt(value) + "(";
        const size_t count = data[at++] % (kAllFunctionMaxArguments + 1);
        for (size_t i = 0; i < count && at < size; ++i) {
            call += i ? ", " : "";
            call += kAllFunctionArguments[data[at++] % kArgumentCount];
        }
        calls.push_back(call + ")");
    }
    return calls;
}

} // namespace

// Whatever the functions and arguments, nothing crashes, leaks or breaks a sanitizer's rule, and the
// world steps and ends cleanly after the calls. Each input runs in a game of its own: a new script state,
// a cache with the animation "walk.anm" and the chore "greet.chore" (rows hero and Guard), and the scene
// street.scene open with the agent hero.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RecordMainThread();
    FastTempBuffer::GetPos();
    RegisterMetaClassDescriptions();
    // The render surface is engine-wide: what an earlier input set (a letterbox, a device reset) would
    // make this one's outcome depend on it.
    ResetRenderSurfaceMetrics();
    ObjCacheManager cache;
    InstallSceneSeams();
    InstallAnimSeams();
    InstallChoreSeams();
    InstallDialogSeams();
    RegisterDialogElementDefaults();
    gScriptHostSeams.StoreContainerElement = &ScriptStoreContainerElement;
    Chore::SetAgentRemap({});
    DialogManager& dialogs = DialogManager::Get();
    dialogs.Reset();
    lua_State* const L = OpenScriptFuzzStreet(cache);
    if (luaL_loadstring(L, kWorldScript) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    lua_settop(L, 0);

    for (const std::string& call : CallsOf(data, size))
        ScriptManager::RunString(String(call.c_str()));
    for (int i = 0; i < kAllFunctionFrames; ++i) {
        dialogs.Update();
        PlaybackController::UpdateAll(kAllFunctionFrameSeconds, kAllFunctionFrameSeconds);
        DialogUI::Get().Update();
        ScriptManager::Update();
        Scene::UpdateAll();
    }

    dialogs.Reset();
    dialogs.SetExchangeRepeatedCallback(String());
    dialogs.ClearBehaviors();
    dialogs.ClearRuntimeState();
    dialogs.ReleaseResource();
    DialogUI::Reset();
    dialogtest::ClearDialogUICallbackLists();
    DialogUI::ForgetScriptCallback();
    *GetTimedTextOptions() = 0;
    Subtitle::EndAll();
    PlaybackController::KillAll();
    Scene::RemoveAll();
    Scene::UpdateAll();
    ScriptManager::Shutdown();
    PlaybackController::FlushPending();
    Chore::SetAgentRemap({});
    AgentModules::ReleasePropertySets();
    AgentModules::ResetRegistrations();
    gSceneHooks = SceneHooks{};
    gTimedTextHooks = TimedTextHooks{};
    gScriptObjectSeams = ScriptObjectSeams{};
    gTextSourceHooks = TextSourceHooks{};
    cache.Shutdown();
    ResetAllSeams();
    gScriptHostSeams = ScriptHostSeams{};
    return 0;
}

// A few calls of the families no other target names: property sets, resources, save games and threads.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    const auto call = [](std::vector<uint8_t>& seed, const char* name,
                         std::initializer_list<uint8_t> arguments) {
        // A function not registered, or one whose place another name shares, gives no call.
        const uint32_t place = RingPlace(name);
        if (FunctionAt(place) != name)
            return;
        seed.push_back(uint8_t(place >> 16));
        seed.push_back(uint8_t(place >> 8));
        seed.push_back(uint8_t(place));
        seed.push_back(uint8_t(arguments.size()));
        seed.insert(seed.end(), arguments.begin(), arguments.end());
    };
    const auto argument = [](const char* text) {
        for (size_t i = 0; i < sizeof(kAllFunctionArguments) / sizeof(kAllFunctionArguments[0]); ++i)
            if (std::strcmp(kAllFunctionArguments[i], text) == 0)
                return uint8_t(i);
        return uint8_t(0);
    };
    std::vector<uint8_t> seed;
    call(seed, "PropertySet", {argument("'hero.prop'"), argument("'walk'"), argument("0/0")});
    call(seed, "PropertyGet", {argument("'hero.prop'"), argument("'walk'")});
    call(seed, "PropertyAddKeyCallback",
         {argument("'hero.prop'"), argument("'walk'"), argument("function() end")});
    call(seed, "PropertyGetKeys", {argument("gProps")});
    out.push_back(seed);
    seed.clear();
    call(seed, "ResourceExists", {argument("'walk.anm'")});
    call(seed, "Unload", {argument("'walk.anm'")});
    call(seed, "ResourceGetName", {argument("ChorePlay('greet')")});
    call(seed, "Revert", {argument("'hero.prop'")});
    out.push_back(seed);
    seed.clear();
    call(seed, "SaveLoadGetRuntimeProperties", {});
    call(seed, "SaveGame", {argument("'x.lua'")});
    call(seed, "ThreadStart", {argument("function() AgentDestroy('hero') end")});
    call(seed, "ThreadKill", {argument("gThread")});
    call(seed, "ThreadWake", {argument("gDeadThread")});
    out.push_back(seed);
}
