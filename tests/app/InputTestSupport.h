// Shared by the input tests: agents the scene seams know (a name and a weak-pointer identity), a game
// window on the headless backend, a script state with test functions, and a fixture that leaves the
// input state (queue, mappers, cursors, devices, seams) as a fresh process has it.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "filesys/FileSysBase.h"
#include "foundation/Rect.h"
#include "foundation/WeakPointer.h"
#include "object/Handle.h"
#include "tests/support/TempDir.h"

class Agent;
class DirectoryWin32;
class InputMapper;
class GameWindow_Native;
class PropertySet;

namespace cvtest {

// An agent as the input code sees one: a name, a weak-pointer identity, and optionally the cursor
// property set of a Rollover object.
struct FakeAgent : WeakPointerID {
    explicit FakeAgent(std::string name) : mName(std::move(name)) {}
    Agent* AsAgent() { return reinterpret_cast<Agent*>(this); }

    std::string mName;
    bool mbHasRollover = false;
    Handle<PropertySet> mhRolloverProperties;
};

// After the scripts started: a new agent whose name and script object the scene seams give, and the
// script function "KillAgent", which tears it down as an agent's teardown does (its script object
// deleted first, whatever counts it). The agent lives until "KillAgent" runs.
FakeAgent* PlaceVictim(const char* name);

// The script functions ActivateMapper, DeactivateMapper, AddMapperOwner, RemoveMapperOwner,
// AddMapping and DeleteMapping find mappers by these names (forgotten at the end of each test).
void RegisterTestMapper(const std::string& name, InputMapper* mapper);

class InputTest : public ::testing::Test {
protected:
    static constexpr int32_t kDeviceWidth = 800;
    static constexpr int32_t kDeviceHeight = 450;

    void SetUp() override;
    void TearDown() override;

    // The game window on the headless backend, shown and active; its client area is the device's.
    GameWindow_Native* OpenWindow();
    // Puts the system cursor at a client point of the window.
    void MoveSystemCursor(int32_t x, int32_t y);
    // The agent the selectable query finds inside `area` (window pixels), or none.
    void PlaceAgent(FakeAgent* agent, const Rect& area);

    // A script state with the given code run in it, and these test functions: Log(text);
    // QueueInput(code, type [, x, y, controller]); ActivateMapper(name); DeactivateMapper(name);
    // AddMapperOwner(name, table) -> reference; RemoveMapperOwner(name, reference) (which releases it);
    // AddMapping(name, code, type, function); DeleteMapping(name, index).
    void StartScripts(const std::string& code = std::string());
    // Runs code on the script state; fails the test on an error.
    static void Run(const std::string& code);
    // A global of the script state as text ("nil" when it is nil).
    static std::string Global(const std::string& name);
    // Every line the test functions "Log(...)" wrote, in order, then forgotten.
    static std::vector<std::string> TakeLog();

    TempDir mTemp;
    std::unique_ptr<FileSysBase> mpFs;
    DirectoryWin32* mpPack = nullptr;
    GameWindow_Native* mpWindow = nullptr;
};

} // namespace cvtest
