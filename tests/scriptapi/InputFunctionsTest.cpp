// The input script functions over a street whose camera looks along +z at a boxed hero, on a 1280 x 720
// window: mappings added with every argument count, callback names cut at their argument list,
// controller overrides, deleting and clearing, queued events (codes, controller, cursor position),
// activation pending until the next frame, global functions and handler tables, rollover events, the
// key, button and pad queries, and damaged arguments.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/input/InputMapper.h"
#include "object/HandleObjectInfo.h"
#include "platform/RawInput.h"
#include "tests/scriptapi/ScreenScriptFixture.h"

namespace cvtest {
namespace {

// Gives each test a mapper that scripts reach as 'keys' or 'keys.imap', a boxed agent "hero", and
// input switched on. Script calls go through Run, and their effects are read either from the
// mapper itself or from the lines the script callbacks log during a Frame.
class InputFunctionsTest : public ScreenScriptTest {
protected:
    InputFunctionsTest() : ScreenScriptTest(Vector3()) {
        MakeBoxed("hero", Vector3(0.0f, -1.0f, 10.0f));
        SetInputEnabled(true);
        mpKeys = MakeMapper("keys.imap");
        // The same callback name exists as a global function and as a method of the table
        // "handler", so the first word of a logged line tells which of the two was called. An
        // event without an agent logs an empty name, which leaves a trailing space in the expected
        // lines.
        Run("function OnKey(e) Log('global ' .. e.code .. ' ' .. e.type .. ' ' .. e.controller .. ' ' .. "
            "tostring(e.agentName)) end\n"
            "handler = {OnKey = function(self, e) Log('handler ' .. e.code .. ' ' .. e.agentName) end}\n"
            "function Over(e) Log('over ' .. e.type .. ' ' .. AgentGetName(e.agent)) end");
        // Reading the error count also resets it, so this drops whatever the set-up counted and
        // each test starts from zero.
        ScriptErrors();
    }
    // The active mappers and the event queue are static, so they would carry over into the next
    // test. This body runs before the base class is torn down, while the cache holding the mappers
    // still exists.
    ~InputFunctionsTest() override {
        InputMapper::DeactivateAll();
        InputMapper::ClearQueue();
        SetInputEnabled(false);
    }
    // Builds an empty mapper in memory and enters it in the resource cache under its name, so that
    // scripts find it without a file. The cache gets the pointer and nothing in this fixture
    // deletes it.
    InputMapper* MakeMapper(const std::string& name) {
        auto* const mapper = new InputMapper();
        mapper->mName = name.c_str();
        HandleObjectInfo* const record =
            mCache.AddObject(String(name.c_str()), mapper, GetMetaClassDescription<InputMapper>());
        // Links the mapper back to its cache record; the two must point at each other.
        mapper->SetCacheRecord(record);
        return mapper;
    }
    // The mapping as "code event function override".
    std::string Mapping(int index) const {
        // An empty function name leaves two spaces in a row, so a mapping with nothing set reads
        // "0 0  -1", where -1 means no controller override.
        const InputMapper::EventMapping& m = mpKeys->GetEvent(index);
        return std::to_string(m.mInputCode) + " " + std::to_string(m.mEvent) + " " +
               m.mScriptFunction.c_str() + " " + std::to_string(m.mControllerIndexOverride);
    }
    // Runs one input update and returns what was logged since the log was last emptied, including
    // lines from before the update. The text from the last '@' on is cut off; a line without one
    // is kept whole. Clearing the log keeps each call's lines apart.
    static std::vector<std::string> Frame() {
        InputMapper::UpdateAll();
        std::vector<std::string> lines;
        for (const std::string& line : Log())
            lines.push_back(line.substr(0, line.rfind('@')));
        Log().clear();
        return lines;
    }
    // Gives the active mappers' names joined by commas, or an empty string when there are none. A
    // mapper whose activation is still pending is not listed.
    static std::string Names() { return Run("return table.concat(InputMapperGetActiveMapperNames(), ',')"); }

    InputMapper* mpKeys = nullptr;
};

using Lines = std::vector<std::string>;

// Every call adds a mapping, even one whose arguments are not read. The code 65.9 is cut to 65,
// and a function given as the number 12 is stored as empty. Unlike the setters, adding keeps
// 'On(x)' and the override -7 as they are.
TEST_F(InputFunctionsTest, AddEventReadsItsArgumentsByCount) {
    const struct {
        const char* args;
        const char* expected;
    } cases[] = {
        {"'keys', 65, 1, 'OnA', 2, 'extra'", "0 0  -1"}, // six: none read
        {"'keys', 65, 1, 'OnA', 2", "65 1 OnA 2"},
        {"'keys', 65, 1, 'OnA'", "65 1 OnA -1"},
        {"'keys', 65, 1", "65 1  -1"},
        {"'keys', 65", "65 0  -1"},
        {"'keys'", "0 0  -1"},
        {"'keys', 65.9, 1, 12, 3", "65 1  3"}, // a function that is no string
        {"'keys.imap', 66, 0, 'On(x)', -7", "66 0 On(x) -7"},
    };
    // The mappings pile up in one mapper, so row i must land at index i and raise the count to i +
    // 1. A row that added nothing would shift all later ones.
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        Run(std::string("InputMapperAddEvent(") + cases[i].args + ")");
        ASSERT_EQ(mpKeys->GetEventCount(), int(i + 1)) << cases[i].args;
        EXPECT_EQ(Mapping(int(i)), cases[i].expected) << cases[i].args;
    }
    EXPECT_EQ(ScriptErrors(), 0u);
}

// The callback name is cut at its last '(', so 'a(b(c)' becomes "a(b". The number 7 is stored as
// "7" here, and as the last row it is the name mapping 1 still has in the checks below.
TEST_F(InputFunctionsTest, SettersOfOneMapping) {
    Run("InputMapperAddEvent('keys', 65, 0, 'OnKey') InputMapperAddEvent('keys', 66, 0, 'OnKey')");
    const struct {
        const char* name;
        const char* stored;
    } names[] = {{"'f(x)'", "f"}, {"'Jump'", "Jump"}, {"'a(b(c)'", "a(b"}, {"nil", ""}, {"7", "7"}};
    for (const auto& n : names) {
        Run(std::string("InputMapperSetCallback('keys', 1, ") + n.name + ")");
        EXPECT_EQ(mpKeys->GetEvent(1).mScriptFunction, String(n.stored)) << n.name;
    }
    // A negative override is stored as -1, a fraction is cut (2.9 gives 2), and 0 is kept as a
    // real controller index.
    Run("InputMapperSetControllerOverride('keys', 0, -5)");
    EXPECT_EQ(mpKeys->GetEvent(0).mControllerIndexOverride, -1);
    Run("InputMapperSetControllerOverride('keys', 0, 2.9)");
    EXPECT_EQ(mpKeys->GetEvent(0).mControllerIndexOverride, 2);
    Run("InputMapperSetControllerOverride('keys', 0, 0)");
    EXPECT_EQ(mpKeys->GetEvent(0).mControllerIndexOverride, 0);
    Run("InputMapperSetInput('keys', 0, 90) InputMapperSetEvent('keys', 1, 1)");
    EXPECT_EQ(Mapping(0), "90 0 OnKey 0");
    EXPECT_EQ(Mapping(1), "66 1 7 -1");
    // Indices that name no mapping are ignored.
    Run("InputMapperSetInput('keys', 2, 1) InputMapperSetEvent('keys', -1, 5) "
        "InputMapperSetCallback('keys', 9, 'X') InputMapperSetControllerOverride('keys', -3, 1)");
    EXPECT_EQ(Mapping(0), "90 0 OnKey 0");
    EXPECT_EQ(Mapping(1), "66 1 7 -1");
    EXPECT_EQ(ScriptErrors(), 0u);
}

// Codes 1, 2 and 3 are added. Index 7 removes code 3, -1 removes nothing, and 0 removes code 1, so
// code 2 moves down to index 0.
TEST_F(InputFunctionsTest, DeletingAndClearing) {
    Run("InputMapperDeleteEvent('keys', 0)");
    EXPECT_EQ(mpKeys->GetEventCount(), 0) << "nothing to delete";
    Run("for code = 1, 3 do InputMapperAddEvent('keys', code) end");
    Run("InputMapperDeleteEvent('keys', 7)");
    ASSERT_EQ(mpKeys->GetEventCount(), 2) << "an index past the end removes the last";
    EXPECT_EQ(Mapping(1), "2 0  -1");
    Run("InputMapperDeleteEvent('keys', -1)");
    EXPECT_EQ(mpKeys->GetEventCount(), 2) << "a negative index is ignored";
    Run("InputMapperDeleteEvent('keys', 0)");
    ASSERT_EQ(mpKeys->GetEventCount(), 1);
    EXPECT_EQ(Mapping(0), "2 0  -1");
    Run("InputMapperAddEvent('keys', 4) InputMapperClear('keys')");
    EXPECT_EQ(mpKeys->GetEventCount(), 0);
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(InputFunctionsTest, QueuedEvents) {
    // On the 1280 x 720 window this is 320 / 1280 = 0.25 across and 540 / 720 = 0.75 down, the
    // fractions the queued event must carry. Both are exact in binary, so plain equality is
    // enough.
    Cursor::Get(0)->SetViewportPos(IntPoint{320, 540});
    Run("InputMapperQueueEvent(0, 0) InputMapperQueueEvent(1027, 0) InputMapperQueueEvent(-3, 1)");
    EXPECT_EQ(InputMapper::GetQueue().GetSize(), 0) << "outside 1 to 1026";
    Run("InputMapperQueueEvent(1026, 1, 'hero', 99)");
    ASSERT_EQ(InputMapper::GetQueue().GetSize(), 1);
    const InputMapper::RawEvent& event = InputMapper::GetQueue()[0];
    EXPECT_EQ(event.mKey, 1026);
    EXPECT_EQ(event.mType, 1);
    // The controller 99 is limited to 4.
    EXPECT_EQ(event.mController, 4);
    EXPECT_EQ(event.mX, 0.25f);
    EXPECT_EQ(event.mY, 0.75f);
    EXPECT_NE(event.mAgent.Get(), nullptr);
    EXPECT_EQ(event.mIMAPFilter.GetSize(), 0);
    // A cursor switched off gives (0, 0).
    Cursor::Get(0)->SetEnabled(false);
    Run("InputMapperQueueEvent(1, 0)");
    ASSERT_EQ(InputMapper::GetQueue().GetSize(), 2);
    EXPECT_EQ(InputMapper::GetQueue()[1].mX, 0.0f);
    EXPECT_EQ(InputMapper::GetQueue()[1].mY, 0.0f);
    EXPECT_EQ(InputMapper::GetQueue()[1].mAgent.Get(), nullptr);
    // Nothing is queued while input is off.
    SetInputEnabled(false);
    Run("InputMapperQueueEvent(2, 0)");
    EXPECT_EQ(InputMapper::GetQueue().GetSize(), 2);
}

// A mapper counts as active for InputMapperIsActive as soon as it is activated, but joins the list
// of names only at the next update. Deactivating works at once, without a frame.
TEST_F(InputFunctionsTest, ActivationIsPendingUntilTheNextFrame) {
    EXPECT_EQ(Run("return InputMapperIsActive('keys')"), "false");
    Run("InputMapperActivate('keys')");
    EXPECT_EQ(Run("return InputMapperIsActive('keys')"), "true");
    EXPECT_EQ(Names(), "") << "pending";
    Frame();
    EXPECT_EQ(Names(), "keys.imap");
    // The first call drops the active mapper and the second makes it pending again, which is why
    // it is active yet not listed.
    Run("InputMapperDeactivateAll() InputMapperActivate('keys')");
    EXPECT_EQ(Run("return InputMapperIsActive('keys')"), "true");
    EXPECT_EQ(Names(), "");
    Run("InputMapperDeactivateAll()");
    EXPECT_EQ(Run("return InputMapperIsActive('keys')"), "true") << "a pending mapper stays";
    Frame();
    EXPECT_EQ(Names(), "keys.imap");
    // A false second argument turns the call into a deactivation.
    Run("InputMapperActivate('keys', false)");
    EXPECT_EQ(Run("return InputMapperIsActive('keys')"), "false");
    Run("InputMapperActivate('keys', true) InputMapperDeactivate('keys')");
    EXPECT_EQ(Run("return InputMapperIsActive('keys')"), "false");
    EXPECT_EQ(ScriptErrors(), 0u);
}

TEST_F(InputFunctionsTest, GlobalFunctionsThenHandlers) {
    Run("InputMapperAddEvent('keys', 65, 0, 'OnKey', 3) InputMapperActivate('keys')");
    Frame();
    // Only the first event matches the mapping in both code and type: 65 with type 1 and code 66
    // call nothing. The logged controller 3 is the mapping's override.
    Run("InputMapperQueueEvent(65, 0) InputMapperQueueEvent(65, 1) InputMapperQueueEvent(66, 0)");
    EXPECT_EQ(Frame(), (Lines{"global 65 0 3 "}));
    // The same table twice is two handlers; once any is attached, only handlers are called.
    Run("InputMapperAddHandler('keys', handler) InputMapperAddHandler('keys', handler)");
    Run("InputMapperQueueEvent(65, 0, 'hero')");
    EXPECT_EQ(Frame(), (Lines{"handler 65 hero", "handler 65 hero"}));
    // Removes one of the two attachments, so the next event is handled once. The mapper stays
    // active until the last handler is gone, even though it was activated by its own call.
    Run("InputMapperRemoveHandler('keys', handler)");
    EXPECT_EQ(Run("return InputMapperIsActive('keys')"), "true");
    Run("InputMapperQueueEvent(65, 0)");
    EXPECT_EQ(Frame(), (Lines{"handler 65 "}));
    Run("InputMapperRemoveHandler('keys', {})");
    EXPECT_EQ(Run("return InputMapperIsActive('keys')"), "true") << "a table never attached";
    Run("InputMapperRemoveHandler('keys')");
    EXPECT_EQ(Run("return InputMapperIsActive('keys')"), "true") << "no handler given removes none";
    Run("InputMapperQueueEvent(65, 0)");
    EXPECT_EQ(Frame(), (Lines{"handler 65 "})) << "the handler is still attached";
    Run("InputMapperRemoveHandler('keys', handler)");
    EXPECT_EQ(Run("return InputMapperIsActive('keys')"), "false") << "the last handler went";
    EXPECT_EQ(ScriptErrors(), 0u);
}

// A handler that removes itself and another handler and attaches itself again inside its own call is a new
// handler from then on: the reference it gets back may be the other's freed one, still ahead in the walk,
// and must not make it run twice for one event.
TEST_F(InputFunctionsTest, HandlerReattachedInItsCallRunsOncePerEvent) {
    // Attaching a handler activates the mapper, so no separate activation is needed. Whichever
    // handler runs first removes both and attaches only itself; the flag "swapped" makes later
    // calls just log.
    Run("InputMapperAddEvent('keys', 65, 0, 'OnKey')\n"
        "first = {name = 'first'} second = {name = 'second'}\n"
        "function Swap(self, e)\n"
        "  Log('swap ' .. self.name)\n"
        "  if swapped then return end\n"
        "  swapped = true\n"
        "  local other = self == first and second or first\n"
        "  InputMapperRemoveHandler('keys', self) InputMapperRemoveHandler('keys', other)\n"
        "  InputMapperAddHandler('keys', self)\n"
        "end\n"
        "first.OnKey = Swap second.OnKey = Swap\n"
        "InputMapperAddHandler('keys', first) InputMapperAddHandler('keys', second)");
    Frame();
    Run("InputMapperQueueEvent(65, 0)");
    // The test does not assume which handler is walked first. It requires a single line, then the
    // same line again for the second event.
    const Lines once = Frame();
    ASSERT_EQ(once.size(), 1u);
    Run("InputMapperQueueEvent(65, 0)");
    EXPECT_EQ(Frame(), once) << "only the handler that attached itself again is left";
    EXPECT_EQ(ScriptErrors(), 0u);
}

// No event is queued by the script: the update itself reports the agent under the cursor, with
// type 0 on entering and type 1 on leaving.
TEST_F(InputFunctionsTest, RolloverEvents) {
    Run("InputMapperAddEvent('keys', 0x320, 0, 'Over') InputMapperAddEvent('keys', 0x320, 1, 'Over') "
        "InputMapperActivate('keys')");
    Cursor::Get(0)->SetViewportPos(IntPoint{0, 0});
    // Makes the pending mapper active while the cursor is in the corner, away from the hero, so
    // that the move to the window's centre (640, 360) counts as entering.
    Frame();
    Cursor::Get(0)->SetViewportPos(IntPoint{640, 360});
    EXPECT_EQ(Frame(), (Lines{"over 0 hero"}));
    Cursor::Get(0)->SetViewportPos(IntPoint{10, 10});
    EXPECT_EQ(Frame(), (Lines{"over 1 hero"}));
}

TEST_F(InputFunctionsTest, NamesAndDeviceQueries) {
    EXPECT_EQ(Run("return InputGetInputCodeName(0x1B)"), "Escape");
    EXPECT_EQ(Run("return InputGetInputCodeName(0x41)"), "A");
    EXPECT_EQ(Run("return InputPCIsVKeyPressed(0x41)"), "false") << "no key is held here";
    EXPECT_EQ(Run("return InputPCIsVKeyPressed(-5)"), "false");
    EXPECT_EQ(Run("return IsJoystickXbox()"), "false");
    EXPECT_EQ(Run("return InputPCMouseButtonsAreSwapped()"), "false");
    platform::SetMouseButtonsSwapped(true);
    EXPECT_EQ(Run("return InputPCMouseButtonsAreSwapped()"), "true");
    // The swap setting belongs to the platform layer and not to the fixture, so it has to be put
    // back for later tests.
    platform::SetMouseButtonsSwapped(false);
    EXPECT_EQ(Run("return select('#', InputEnableNunchuk(true))"), "0");
    EXPECT_EQ(Run("return select('#', InputSetVibration(1, true, 2))"), "0");
    EXPECT_EQ(ScriptErrors(), 0u);
}

// A wrong type of argument and a mapper that does not load are told apart: querying true counts an
// error, while querying 'missing' just answers false. Attaching a handler to 'missing' does count
// one.
TEST_F(InputFunctionsTest, DamagedArguments) {
    EXPECT_EQ(Run("return InputMapperIsActive(true)"), "false");
    EXPECT_EQ(ScriptErrors(), 1u) << "no mapper argument";
    EXPECT_EQ(Run("return InputMapperIsActive('missing')"), "false") << "a mapper that does not load";
    Run("InputMapperAddHandler('keys', 5)");
    EXPECT_EQ(ScriptErrors(), 1u) << "a handler must be a table";
    Run("InputMapperAddHandler('keys', nil)");
    EXPECT_EQ(ScriptErrors(), 1u);
    Run("InputMapperAddHandler('missing', handler)");
    EXPECT_EQ(ScriptErrors(), 1u);
    EXPECT_EQ(Run("return InputMapperIsActive('keys')"), "false") << "nothing attached";
    Run("InputMapperAddEvent('missing', 1, 0, 'x') InputMapperClear('missing') "
        "InputMapperSetInput('missing', 0, 1)");
    Run("InputMapperQueueEvent('many', {}) InputMapperQueueEvent()");
    // Input is on here, so the queue is empty because of the arguments, not because queuing is
    // switched off.
    EXPECT_EQ(InputMapper::GetQueue().GetSize(), 0);
    EXPECT_EQ(mpKeys->GetEventCount(), 0);
}

} // namespace
} // namespace cvtest
