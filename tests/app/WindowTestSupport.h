// Shared by the window tests: a recorder of the input events the window queues, the engine preferences
// over a bare engine, and a fixture that leaves the window state (seams, metrics, queues, pause, engine)
// as it found it.
#pragma once
#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/GameEngine.h"
#include "foundation/Rect.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "object/MetaFoundationTypes.h"
#include "object/PropertySet.h"

class Agent;
namespace platform {
class WindowSystem;
}

namespace cvtest {

// The agent the fake selectable query finds inside kAgentArea (window pixels).
Agent* TestAgent();
inline constexpr Rect kAgentArea{300, 150, 500, 300};

struct QueuedEvent {
    int32_t mCode = 0;
    int32_t mType = 0;
    float mX = 0.0f;
    float mY = 0.0f;
    bool mbAgent = false;
    int32_t mController = -1;

    bool operator==(const QueuedEvent& o) const {
        return mCode == o.mCode && mType == o.mType && mX == o.mX && mY == o.mY && mbAgent == o.mbAgent &&
               mController == o.mController;
    }
};
std::ostream& operator<<(std::ostream& out, const QueuedEvent& e);

// The events queued while input was enabled, in order.
std::vector<QueuedEvent>& QueuedEvents();
bool IsInputEnabled();

// The engine preferences as the window finds them: a bare engine (GameEngine::CreateBare) whose
// preference set has one parent, the defaults, standing for the game's preference files. The engine
// set's own keys are then exactly what the code under test wrote.
// Makes the bare engine with the defaults, emptied, behind its preference set.
void InstallPreferences();
// Ends the bare engine: there are no preferences from now on (the defaults stay, unread).
void RemovePreferences();
// The values the game's files hold; read through the engine set, never written by the window.
PropertySet& DefaultPreferences();
// The keys the code under test wrote (the engine set's own keys), in the order "Game Window Position",
// "Game Window Name", "Window Size", "Fullscreen Size", "Windowed"; "?" for any other key. Empty
// without an engine.
std::vector<std::string> WrittenPreferences();
// Drops what was written, so WrittenPreferences starts again from nothing.
void ForgetWrittenPreferences();
// The value the code under test wrote for the key (withDefaults false), or the value the engine reads
// (withDefaults true: the written one, else the default); T() when there is none of that type.
template <class T> T WrittenPreference(const char* key, bool withDefaults = false) {
    T value{};
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->GetKeyValue(Symbol(key), value, withDefaults);
    return value;
}
template <class T> T ReadPreference(const char* key) {
    return WrittenPreference<T>(key, true);
}

// Seams recording queued events (dropped while input is disabled, as the queue does), the fake
// selectable query, and the cursor module's cursor 0 following the window's cursor 0 (no letterbox);
// a device of 800 x 450. No engine, so no preferences, until a test installs them.
class WindowTest : public ::testing::Test {
protected:
    static constexpr int32_t kDeviceWidth = 800;
    static constexpr int32_t kDeviceHeight = 450;

    void SetUp() override;
    void TearDown() override;
};

// Handles every message that waits, as the main loop's pump does.
void PumpWindowMessages();

// Puts a window system in use for as long as it lives, then the headless one again.
class WindowSystemInUse {
public:
    explicit WindowSystemInUse(platform::WindowSystem* system);
    ~WindowSystemInUse();
};

// The SDL2 window system on its offscreen driver, in use for as long as it lives; when SDL cannot
// start, none is (IsStarted false, the reason in GetError).
class OffscreenSdlInUse {
public:
    OffscreenSdlInUse();
    ~OffscreenSdlInUse();
    bool IsStarted() const { return mpSystem != nullptr; }
    const std::string& GetError() const { return mError; }

private:
    std::string mError;
    std::unique_ptr<platform::WindowSystem> mpSystem;
};

} // namespace cvtest
