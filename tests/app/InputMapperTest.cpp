// Input mappers against real script functions: activation and dispatch order, events queued during
// dispatch, targeted events, "<AGENT>" names, controller overrides, owners, rollover, mapping edits
// and the disabled queue.
#include "app/input/Cursor.h"
#include "app/input/InputMapper.h"
#include "app/seams/SubsystemSeams.h"
#include "app/window/GameWindow_Native.h"
#include "foundation/Callbacks.h"
#include "foundation/GlobalHeap.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/lua/Lua.h"
#include "tests/app/InputTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cvtest {
namespace {

using LogLines = std::vector<std::string>;

// Handlers that log who was called with what.
const char* const kHandlers = R"(
    function Describe(e) return e.code .. " " .. e.type .. " " .. e.controller .. " [" .. e.agentName .. "]" end
    function First(e) Log("First " .. Describe(e)) end
    function Second(e) Log("Second " .. Describe(e)) end
)";

class InputMapperTest : public InputTest {
protected:
    // A mapper the script functions find by name.
    InputMapper& Mapper(const std::string& name) {
        auto mapper = std::make_unique<InputMapper>();
        mapper->mName = name.c_str();
        RegisterTestMapper(name, mapper.get());
        mMappers.push_back(std::move(mapper));
        return *mMappers.back();
    }
    static void Queue(InputCode code, InputEventType type, int32_t controller = InputMapper::kNoController,
                      Agent* agent = nullptr, InputMapper* target = nullptr) {
        InputMapper::QueueEvent(code, type, 0.5f, 0.25f, agent, controller, target);
    }

    void TearDown() override {
        InputMapper::DeactivateAll();
        mMappers.clear();
        InputTest::TearDown();
    }

    std::vector<std::unique_ptr<InputMapper>> mMappers;
};

// Two active mappers that both map a press: both are called, the earlier-activated first; the
// release nobody maps calls nothing. Re-activating a mapper puts it last.
TEST_F(InputMapperTest, ActivationOrderIsDispatchOrder) {
    StartScripts(kHandlers);
    InputMapper& first = Mapper("first");
    InputMapper& second = Mapper("second");
    first.AddEvent(kInputMouseLeftButton, eInputBegin, "First");
    second.AddEvent(kInputMouseLeftButton, eInputBegin, "Second");
    second.SetActive(true);
    first.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin);
    Queue(kInputMouseLeftButton, eInputEnd);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"Second 768 0 -1 []", "First 768 0 -1 []"}));
    EXPECT_TRUE(InputMapper::GetQueue().IsEmpty());

    second.SetActive(false);
    second.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"First 768 0 -1 []", "Second 768 0 -1 []"}));
}

// A mapper activated by a handler waits on the pending list until the next frame step; an event a
// handler queues is handed out in the same pass, after the events before it.
TEST_F(InputMapperTest, ChangesDuringDispatch) {
    StartScripts(std::string(kHandlers) + R"(
        function Activate(e) Log("Activate") ActivateMapper("late") QueueInput(0x301, 0) end
        function Right(e) Log("Right " .. Describe(e)) end
    )");
    InputMapper& early = Mapper("early");
    InputMapper& late = Mapper("late");
    early.AddEvent(kInputMouseLeftButton, eInputBegin, "Activate");
    early.AddEvent(kInputMouseRightButton, eInputBegin, "Right");
    late.AddEvent(kInputMouseLeftButton, eInputBegin, "Second");
    late.AddEvent(kInputMouseRightButton, eInputBegin, "Second");
    early.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin);
    Queue(kInputMouseMiddleButton, eInputBegin);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"Activate", "Right 769 0 -1 []"}));
    EXPECT_EQ(InputMapper::GetPendingList().GetCount(), 1);

    Queue(kInputMouseRightButton, eInputBegin);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"Right 769 0 -1 []", "Second 769 0 -1 []"}));
    EXPECT_EQ(InputMapper::GetActiveList().GetCount(), 2);
}

// A mapper that a handler deactivates is skipped by the rest of the pass, even when it is the next
// one in line.
TEST_F(InputMapperTest, DeactivationDuringDispatch) {
    StartScripts(std::string(kHandlers) + R"(
        function Stop(e) Log("Stop") DeactivateMapper("second") end
    )");
    InputMapper& first = Mapper("first");
    InputMapper& second = Mapper("second");
    InputMapper& third = Mapper("third");
    first.AddEvent(kInputMouseLeftButton, eInputBegin, "Stop");
    second.AddEvent(kInputMouseLeftButton, eInputBegin, "Second");
    third.AddEvent(kInputMouseLeftButton, eInputBegin, "First");
    first.SetActive(true);
    second.SetActive(true);
    third.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"Stop", "First 768 0 -1 []"}));
}

// A mapper that a handler deactivates still runs its remaining mappings for that event, but keeps no
// function it looked up meanwhile: off both lists, nothing would release such a reference before the
// script state ends, and releasing it later would free a slot of the next state.
TEST_F(InputMapperTest, DeactivatedByItsOwnHandler) {
    StartScripts(std::string(kHandlers) + R"(
        function Stop(e) Log("Stop") DeactivateMapper("m") end
    )");
    InputMapper& mapper = Mapper("m");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "Stop");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "Second");
    mapper.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"Stop", "Second 768 0 -1 []"}));
    EXPECT_FALSE(mapper.IsActive());
    EXPECT_EQ(mapper.GetEvent(0).mScriptRef, 0);
    EXPECT_EQ(mapper.GetEvent(1).mScriptRef, 0);
}

// A handler that removes mappings of its own mapper: the removed mapping's native callbacks are gone
// with it (the mapping moved into its place keeps its own for its own events), and the mapping after
// it is still offered the event.
TEST_F(InputMapperTest, MappingsRemovedByAHandler) {
    StartScripts(std::string(kHandlers) + R"(
        function RemoveSelf(e) Log("RemoveSelf") DeleteMapping("m", 0) end
        function RemoveNext(e) Log("RemoveNext") DeleteMapping("m", 1) end
        function RemoveEarlier(e) Log("RemoveEarlier") DeleteMapping("m", 0) end
    )");
    static std::vector<std::string> called;
    struct Recorder {
        static void Right(const InputMapper::RawEvent&) { called.push_back("right callback"); }
        static void Left(const InputMapper::RawEvent&) { called.push_back("left callback"); }
    };
    using Callback = FunctionImpl<void(const InputMapper::RawEvent&)>;
    struct Mapping {
        InputCode mCode;
        const char* mpFunction;
        void (*mpCallback)(const InputMapper::RawEvent&);
    };
    struct Case {
        std::vector<Mapping> mMappings;
        LogLines mLog;
        std::vector<std::string> mCallbacks;
    };
    const Case cases[] = {
        // The right button's mapping moves into the removed one's place.
        {{{kInputMouseLeftButton, "RemoveSelf", nullptr},
          {kInputMouseRightButton, "Second", &Recorder::Right}},
         {"RemoveSelf"},
         {}},
        // The next left-button mapping moves into the removed one's place.
        {{{kInputMouseLeftButton, "RemoveSelf", nullptr}, {kInputMouseLeftButton, "Second", &Recorder::Left}},
         {"RemoveSelf", "Second 768 0 -1 []"},
         {"left callback"}},
        // A mapping after the running one goes before its turn.
        {{{kInputMouseLeftButton, "RemoveNext", &Recorder::Left}, {kInputMouseLeftButton, "Second", nullptr}},
         {"RemoveNext"},
         {"left callback"}},
        // An earlier mapping goes: the running one's callbacks still run, and the rest follow.
        {{{kInputMouseRightButton, "First", nullptr},
          {kInputMouseLeftButton, "RemoveEarlier", &Recorder::Left},
          {kInputMouseLeftButton, "Second", nullptr}},
         {"RemoveEarlier", "Second 768 0 -1 []"},
         {"left callback"}},
    };
    for (const Case& c : cases) {
        called.clear();
        InputMapper mapper;
        RegisterTestMapper("m", &mapper);
        for (const Mapping& m : c.mMappings) {
            mapper.AddEvent(m.mCode, eInputBegin, m.mpFunction);
            if (m.mpCallback)
                mapper.AddNativeCallback(mapper.GetEventCount() - 1, new Callback(m.mpCallback));
        }
        mapper.SetActive(true);
        Queue(kInputMouseLeftButton, eInputBegin);
        InputMapper::UpdateAll();
        EXPECT_EQ(TakeLog(), c.mLog) << c.mLog.front();
        EXPECT_EQ(called, c.mCallbacks) << c.mLog.front();
    }
}

// A handler may destroy the mapper that is calling it (one made outside the object cache, which no
// lock keeps): the mapper's other mappings are not run and the rest of the pass goes on.
TEST_F(InputMapperTest, MapperDestroyedByItsHandler) {
    static InputMapper* doomed = nullptr;
    struct Destroyer {
        static int Destroy(lua_State*) {
            delete doomed;
            doomed = nullptr;
            return 0;
        }
    };
    StartScripts(std::string(kHandlers) + R"(
        function Destroy(e) Log("Destroy") DestroyDoomed() end
    )");
    lua_register(ScriptManager::GetState(), "DestroyDoomed", &Destroyer::Destroy);
    doomed = new InputMapper;
    doomed->AddEvent(kInputMouseLeftButton, eInputBegin, "Destroy");
    doomed->AddEvent(kInputMouseLeftButton, eInputBegin, "First");
    InputMapper& after = Mapper("after");
    after.AddEvent(kInputMouseLeftButton, eInputBegin, "Second");
    doomed->SetActive(true);
    after.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin);
    Queue(kInputMouseLeftButton, eInputBegin);
    InputMapper::UpdateAll();
    EXPECT_EQ(doomed, nullptr);
    EXPECT_EQ(TakeLog(), (LogLines{"Destroy", "Second 768 0 -1 []", "Second 768 0 -1 []"}));
    EXPECT_EQ(InputMapper::GetActiveList().GetCount(), 1);
}

// A targeted event reaches only the mapper it names.
TEST_F(InputMapperTest, TargetedEvents) {
    StartScripts(kHandlers);
    InputMapper& first = Mapper("first");
    InputMapper& second = Mapper("second");
    first.AddEvent(kInputMouseMove, eInputBegin, "First");
    second.AddEvent(kInputMouseMove, eInputBegin, "Second");
    first.SetActive(true);
    second.SetActive(true);
    Queue(kInputMouseMove, eInputBegin, 1, nullptr, &second);
    Queue(kInputMouseMove, eInputBegin, 2, nullptr, &first);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"Second 784 0 1 []", "First 784 0 2 []"}));
}

// "<AGENT>" becomes the event agent's name with every space of the whole name an '_'; without an
// agent the name is looked up as it is. The first lookup's function serves later events of the
// mapping, whatever agent they carry, until the mapper's activation changes.
TEST_F(InputMapperTest, AgentNames) {
    StartScripts(R"(
        function Look_Guy_Fox(e) Log("Guy " .. e.agentName) end
        _G["Look <AGENT>"] = function(e) Log("plain [" .. e.agentName .. "]") end
    )");
    FakeAgent guy("Guy Fox");
    FakeAgent ann("Ann");
    InputMapper& mapper = Mapper("looks");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "Look <AGENT>");
    mapper.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin, -1, guy.AsAgent());
    Queue(kInputMouseLeftButton, eInputBegin, -1, ann.AsAgent());
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"Guy Guy Fox", "Guy Ann"}));

    mapper.SetActive(false);
    mapper.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"plain []"}));
}

// An agent that died after its event was queued is no agent any more.
TEST_F(InputMapperTest, DeadAgent) {
    StartScripts(kHandlers);
    InputMapper& mapper = Mapper("m");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "First");
    mapper.SetActive(true);
    {
        FakeAgent gone("Gone");
        Queue(kInputMouseLeftButton, eInputBegin, -1, gone.AsAgent());
    }
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"First 768 0 -1 []"}));
}

// An agent that a handler destroys is no agent for the mappings after it: their names keep
// "<AGENT>" and their event tables carry none, and nothing asks the dead agent its name.
TEST_F(InputMapperTest, AgentDestroyedByAHandler) {
    static FakeAgent* victim = nullptr;
    static bool askedDead = false;
    struct Killer {
        static int Kill(lua_State*) {
            delete victim;
            victim = nullptr;
            return 0;
        }
    };
    StartScripts(R"(
        function Kill(e) Log("Kill [" .. e.agentName .. "]") KillAgent() end
        function After_Guy(e) Log("after [" .. e.agentName .. "]") end
        _G["After_<AGENT>"] = function(e) Log("unnamed [" .. e.agentName .. "]") end
    )");
    lua_register(ScriptManager::GetState(), "KillAgent", &Killer::Kill);
    victim = new FakeAgent("Guy");
    askedDead = false;
    // The name of a live agent; a query after the kill would read freed memory.
    gSceneSeams.GetAgentName = [](Agent* agent, String& name) {
        askedDead = askedDead || victim == nullptr;
        if (victim)
            name = reinterpret_cast<FakeAgent*>(agent)->mName.c_str();
    };
    InputMapper& mapper = Mapper("m");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "Kill");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "After_<AGENT>");
    mapper.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin, -1, victim->AsAgent());
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"Kill [Guy]", "unnamed []"}));
    EXPECT_FALSE(askedDead);
}

// The same with the agent's script object, which the agent's teardown deletes whatever counts it: the
// event table's agent goes with it, and nothing reaches the deleted object afterwards.
TEST_F(InputMapperTest, AgentAndItsScriptObjectDestroyedByAHandler) {
    StartScripts(R"(
        function Kill(e) Log("Kill [" .. e.agentName .. "] " .. type(e.agent)) KillAgent() end
        function After(e) Log("after [" .. e.agentName .. "] " .. type(e.agent)) end
    )");
    Agent* const victim = PlaceVictim("Guy")->AsAgent();
    InputMapper& mapper = Mapper("m");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "Kill");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "After");
    mapper.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin, -1, victim);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"Kill [Guy] table", "after [] nil"}));
}

// With owners, an owner's method that deletes the event's agent leaves the owners after it an event
// without the agent: its table and name go with it, as between mappings.
TEST_F(InputMapperTest, AgentDestroyedByAnOwner) {
    StartScripts(R"(
        first = {}
        function first:OnPress(e) Log("kill [" .. e.agentName .. "] " .. type(e.agent)) KillAgent() end
        second = {}
        function second:OnPress(e) Log("after [" .. e.agentName .. "] " .. type(e.agent)) end
    )");
    Agent* const victim = PlaceVictim("Guy")->AsAgent();
    InputMapper& mapper = Mapper("m");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "OnPress");
    Run("AddMapperOwner('m', first) AddMapperOwner('m', second)");
    Queue(kInputMouseLeftButton, eInputBegin, -1, victim);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"kill [Guy] table", "after [] nil"}));
}

// A controller override replaces the event's controller; -1 passes the event's own.
TEST_F(InputMapperTest, ControllerOverride) {
    StartScripts(kHandlers);
    InputMapper& mapper = Mapper("m");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "First", 2);
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "Second", InputMapper::kNoControllerOverride);
    mapper.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin, 5);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"First 768 0 2 []", "Second 768 0 5 []"}));
}

// The mapping array grows by max(10, size); the references its mappings cached move with them, and
// so does removing an earlier mapping.
TEST_F(InputMapperTest, GrowthAndRemovalKeepReferences) {
    StartScripts(kHandlers);
    InputMapper& mapper = Mapper("m");
    for (int i = 0; i < 10; ++i)
        mapper.AddEvent(0x41 + i, eInputBegin, i == 9 ? "Second" : "First");
    EXPECT_EQ(mapper.mMappedEvents.GetCapacity(), 10);
    mapper.SetActive(true);
    Queue(0x41, eInputBegin);
    Queue(0x41 + 9, eInputBegin);
    InputMapper::UpdateAll();
    TakeLog();
    const int32_t firstRef = mapper.GetEvent(0).mScriptRef;
    const int32_t lastRef = mapper.GetEvent(9).mScriptRef;
    ASSERT_NE(firstRef, 0);
    ASSERT_NE(lastRef, 0);

    mapper.AddEvent(0x5A, eInputBegin, "Second");
    EXPECT_EQ(mapper.mMappedEvents.GetCapacity(), 20);
    EXPECT_EQ(mapper.GetEvent(0).mScriptRef, firstRef);
    EXPECT_EQ(mapper.GetEvent(9).mScriptRef, lastRef);

    mapper.DeleteEvent(0);
    EXPECT_EQ(mapper.GetEventCount(), 10);
    EXPECT_EQ(mapper.GetEvent(8).mScriptRef, lastRef);
    EXPECT_EQ(mapper.GetEvent(8).mInputCode, 0x41 + 9);
    Queue(0x41 + 9, eInputBegin);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"Second 74 0 -1 []"}));
}

// A copied mapping has the described fields only: no reference, no callbacks.
TEST_F(InputMapperTest, CopiedMappingStartsClean) {
    StartScripts(kHandlers);
    InputMapper& mapper = Mapper("m");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "First", 4);
    mapper.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin);
    InputMapper::UpdateAll();
    TakeLog();
    ASSERT_NE(mapper.GetEvent(0).mScriptRef, 0);
    const InputMapper copy(mapper);
    EXPECT_FALSE(copy.IsActive());
    ASSERT_EQ(copy.GetEventCount(), 1);
    EXPECT_EQ(copy.GetEvent(0).mScriptRef, 0);
    EXPECT_EQ(copy.GetEvent(0).mScriptFunction, "First");
    EXPECT_EQ(copy.GetEvent(0).mControllerIndexOverride, 4);
}

// SetCallback drops the argument list from the last "(" on and forgets the looked-up function.
TEST_F(InputMapperTest, SetCallbackNames) {
    StartScripts(kHandlers);
    const std::pair<const char*, const char*> cases[] = {
        {"Second", "Second"},
        {"Second()", "Second"},
        {"Second(a, b)", "Second"},
        {"Outer(x)(y)", "Outer(x)"},
    };
    InputMapper& mapper = Mapper("m");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "First");
    mapper.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin);
    InputMapper::UpdateAll();
    ASSERT_NE(mapper.GetEvent(0).mScriptRef, 0);
    for (const auto& [given, stored] : cases) {
        mapper.SetCallback(0, given);
        EXPECT_EQ(mapper.GetEvent(0).mScriptFunction, stored);
        EXPECT_EQ(mapper.GetEvent(0).mScriptRef, 0);
    }
    mapper.SetCallback(0, "Second(1)");
    TakeLog();
    Queue(kInputMouseLeftButton, eInputBegin);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"Second 768 0 -1 []"}));
}

// A name without a global function calls nothing (and is looked up again next time); the mapping's
// native callbacks still run, with the event.
TEST_F(InputMapperTest, NativeCallbacksAndMissingFunctions) {
    StartScripts(kHandlers);
    static std::vector<int32_t> seen;
    seen.clear();
    struct Receiver {
        static void Take(const InputMapper::RawEvent& e) { seen.push_back(e.mKey * 10 + e.mController); }
    };
    InputMapper& mapper = Mapper("m");
    mapper.AddEventWithCallback(kInputMouseLeftButton, eInputBegin,
                                new FunctionImpl<void(const InputMapper::RawEvent&)>(&Receiver::Take));
    mapper.AddEvent(kInputMouseRightButton, eInputBegin, "Missing");
    mapper.AddNativeCallback(1, new FunctionImpl<void(const InputMapper::RawEvent&)>(&Receiver::Take));
    mapper.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin, 1);
    Queue(kInputMouseRightButton, eInputBegin, 2);
    InputMapper::UpdateAll();
    EXPECT_EQ(seen, (std::vector<int32_t>{0x300 * 10 + 1, 0x301 * 10 + 2}));
    EXPECT_EQ(mapper.GetEvent(1).mScriptRef, 0);
    EXPECT_TRUE(TakeLog().empty());
    Run("function Missing(e) Log('now there') end");
    Queue(kInputMouseRightButton, eInputBegin);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"now there"}));
}

// Owners: each handler table's method of the mapped name is called with the table and the event, in
// ascending reference order; the first owner activates the mapper, removing the last deactivates it
// and unlocks its cache entry.
TEST_F(InputMapperTest, OwnersAndTheCacheLock) {
    StartScripts(R"(
        Handler = {}
        Handler.__index = Handler
        function Handler:OnPress(e) Log(self.name .. " " .. e.code) end
        a = setmetatable({name = "a"}, Handler)
        b = setmetatable({name = "b"}, Handler)
    )");
    ObjCacheManager cache;
    auto* const owned = new InputMapper;
    HandleObjectInfo* const record =
        cache.AddObject("owned.imap", owned, GetMetaClassDescription<InputMapper>());
    ASSERT_EQ(owned->GetCacheRecord(), record);
    RegisterTestMapper("owned", owned);
    owned->AddEvent(kInputMouseLeftButton, eInputBegin, "OnPress");

    Run("refA = AddMapperOwner('owned', a) refB = AddMapperOwner('owned', b)");
    EXPECT_TRUE(owned->IsActive());
    EXPECT_EQ(record->mLockCount, 1);
    Queue(kInputMouseLeftButton, eInputBegin);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"a 768", "b 768"}));

    Run("RemoveMapperOwner('owned', refA)");
    EXPECT_TRUE(owned->IsActive());
    Run("RemoveMapperOwner('owned', refB)");
    EXPECT_FALSE(owned->IsActive());
    EXPECT_EQ(record->mLockCount, 0);
    EXPECT_EQ(InputMapper::GetActiveList().GetCount(), 0);
    cache.Shutdown();
}

// An owner whose field of the mapped name is no function fails in its own call; the owners after it
// are still called, and so is the mapping's next event.
TEST_F(InputMapperTest, OwnerWithoutTheMethod) {
    StartScripts(R"(
        first = {}
        second = {name = "second"}
        function second:OnPress(e) Log(self.name .. " " .. e.code) end
    )");
    InputMapper& mapper = Mapper("m");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "OnPress");
    Run("AddMapperOwner('m', first) AddMapperOwner('m', second)");
    Queue(kInputMouseLeftButton, eInputBegin);
    Queue(kInputMouseLeftButton, eInputBegin);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"second 768", "second 768"}));
    EXPECT_TRUE(mapper.IsActive());
}

// The script host's end takes the owners' references with it; the mappers stay active.
TEST_F(InputMapperTest, ReleaseAllOwners) {
    StartScripts("t = {} function t:OnPress(e) Log('t') end");
    InputMapper& mapper = Mapper("m");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "OnPress");
    Run("AddMapperOwner('m', t)");
    ASSERT_EQ(mapper.GetOwners().size(), 1u);
    InputMapper::ReleaseAllOwners();
    EXPECT_TRUE(mapper.GetOwners().empty());
    EXPECT_TRUE(mapper.IsActive());
}

// Deactivation lets go of the handler tables: one nothing else holds is collected, whether the script
// deactivated the mapper, the engine's end did, or the mapper was destroyed while active.
TEST_F(InputMapperTest, DeactivationReleasesHandlers) {
    StartScripts(R"(
        held = setmetatable({}, {__mode = "k"})
        function Own(name) local t = {} held[t] = true AddMapperOwner(name, t) end
        function Collected() collectgarbage("collect") Log(tostring(next(held) == nil)) end
    )");
    InputMapper& deactivated = Mapper("deactivated");
    Run("Own('deactivated') Own('deactivated')");
    ASSERT_TRUE(deactivated.IsActive());
    deactivated.SetActive(false);
    Run("Collected()");

    InputMapper& ended = Mapper("ended");
    Run("Own('ended')");
    InputMapper::UpdateAll();
    InputMapper::DeactivateAll();
    Run("Collected()");

    auto destroyed = std::make_unique<InputMapper>();
    RegisterTestMapper("destroyed", destroyed.get());
    Run("Own('destroyed')");
    destroyed.reset();
    Run("Collected()");
    EXPECT_EQ(TakeLog(), (LogLines{"true", "true", "true"}));
    EXPECT_TRUE(deactivated.GetOwners().empty());
    EXPECT_FALSE(ended.IsActive());
}

// While input is disabled events are dropped at once; events queued before are destroyed
// undelivered by the next frame step.
TEST_F(InputMapperTest, DisabledInput) {
    StartScripts(kHandlers);
    InputMapper& mapper = Mapper("m");
    mapper.AddEvent(kInputMouseLeftButton, eInputBegin, "First");
    mapper.SetActive(true);
    Queue(kInputMouseLeftButton, eInputBegin);
    SetInputEnabled(false);
    Queue(kInputMouseLeftButton, eInputBegin);
    EXPECT_EQ(InputMapper::GetQueue().GetSize(), 1);
    InputMapper::UpdateAll();
    EXPECT_TRUE(InputMapper::GetQueue().IsEmpty());
    SetInputEnabled(true);
    InputMapper::UpdateAll();
    EXPECT_TRUE(TakeLog().empty());
}

// Rollover: the agent under cursor 0 starts a rollover (with the agent), leaving it ends one; a
// mapper that joins while a rollover agent lives hears about it alone.
TEST_F(InputMapperTest, Rollover) {
    StartScripts(R"(
        function Over(e) Log("over " .. e.type .. " [" .. e.agentName .. "]") end
        function OverLate(e) Log("late " .. e.type .. " [" .. e.agentName .. "]") end
    )");
    OpenWindow();
    Cursor::CreateDefault();
    FakeAgent door("Door");
    FakeAgent table("Table");
    PlaceAgent(&door, Rect{100, 100, 200, 200});
    PlaceAgent(&table, Rect{300, 100, 400, 200});
    InputMapper& mapper = Mapper("m");
    mapper.AddEvent(kInputMouseRollover, eInputBegin, "Over");
    mapper.AddEvent(kInputMouseRollover, eInputEnd, "Over");
    mapper.SetActive(true);

    MoveSystemCursor(150, 150);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"over 0 [Door]"}));
    InputMapper::UpdateAll();
    EXPECT_TRUE(TakeLog().empty());

    MoveSystemCursor(350, 150);
    InputMapper& late = Mapper("late");
    late.AddEvent(kInputMouseRollover, eInputBegin, "OverLate");
    late.SetActive(true);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"late 0 [Door]", "over 1 [Door]", "over 0 [Table]", "late 0 [Table]"}));

    MoveSystemCursor(10, 10);
    InputMapper::UpdateAll();
    EXPECT_EQ(TakeLog(), (LogLines{"over 1 [Table]"}));
}

} // namespace
} // namespace cvtest
