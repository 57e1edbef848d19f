// Shared by the window tests: a recorder of the input events the window queues, a fake preference
// set, and a fixture that leaves the window state (seams, metrics, queues, pause) as it found it.
#pragma once
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Rect.h"
#include "foundation/Vector.h"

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

// The preference set as a table of keys; loaded unless told otherwise.
struct FakePreferences {
    bool mbLoaded = true;
    std::map<std::string, Vector2> mVectors;
    std::map<std::string, Rect> mRects;
    std::map<std::string, std::string> mStrings;
    std::map<std::string, bool> mBools;
    // Every write, "key" in order.
    std::vector<std::string> mWrites;
};
FakePreferences& Preferences();
void InstallFakePreferences();

// Seams recording queued events (dropped while input is disabled, as the queue does), the fake
// selectable query, and the cursor module's cursor 0 following the window's cursor 0 (no letterbox);
// a device of 800 x 450.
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

} // namespace cvtest
