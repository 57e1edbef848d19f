// The window tests' recorder, engine preferences and fixture.
#include "tests/app/WindowTestSupport.h"

#include "app/Application.h"
#include "app/GameEngine.h"
#include "app/MessageQueue.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/String.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "platform/HeadlessWindowSystem.h"
#include "platform/SdlWindowSystem.h"

namespace cvtest {

namespace {
// Written by the SetInputEnabled seam and read by the QueueEvent seam, so both must be installed
// for the recorder to follow the code under test.
bool gbInputEnabled = false;
// Only its address matters: it gives TestAgent a unique non-null pointer without building an
// agent.
char gAgentWitness = 0;

// The order here is the order in which WrittenPreferences reports the keys.
const char* const kWindowKeys[] = {"Game Window Position", "Game Window Name", "Window Size",
                                   "Fullscreen Size", "Windowed"};

// Outlives every bare engine: a set outside the object cache, holding its own record.
PropertySet& Defaults() {
    // Allocated once and never deleted, so no destructor runs for it at exit.
    static PropertySet* const defaults = new PropertySet;
    return *defaults;
}
} // namespace

Agent* TestAgent() {
    // The result may be compared but never dereferenced, since no Agent lives at that address.
    return reinterpret_cast<Agent*>(&gAgentWitness);
}

std::ostream& operator<<(std::ostream& out, const QueuedEvent& e) {
    // The stream goes back to decimal after the code, or the type and controller would print in
    // hex too: code 16 with type 16 gives "0x10, 16".
    return out << "{0x" << std::hex << e.mCode << std::dec << ", " << e.mType << ", " << e.mX << ", " << e.mY
               << (e.mbAgent ? ", agent" : "") << ", controller " << e.mController << "}";
}

std::vector<QueuedEvent>& QueuedEvents() {
    static std::vector<QueuedEvent> events;
    return events;
}

bool IsInputEnabled() {
    return gbInputEnabled;
}

void InstallPreferences() {
    RegisterMetaClassDescriptions();
    RemovePreferences();
    Defaults().ClearKeys(true);
    // A failed ASSERT leaves only this function; the calling test runs on unless it checks for
    // fatal failures.
    ASSERT_NE(GameEngine::CreateBare(), nullptr);
    PropertySet* const prefs = GameEngine::GetPreferences();
    ASSERT_NE(prefs, nullptr);
    ASSERT_TRUE(prefs->AddParent(Defaults().GetHandle()));
}

void RemovePreferences() {
    // Must come before DestroyBare, while the engine's preference set still exists.
    PropertySet::ProcessModifiedSets();
    GameEngine::DestroyBare();
}

PropertySet& DefaultPreferences() {
    return Defaults();
}

std::vector<std::string> WrittenPreferences() {
    std::vector<std::string> written;
    PropertySet* const prefs = GameEngine::GetPreferences();
    if (!prefs)
        return written;
    // Looks at the engine set alone, without its parent, so a key that only the defaults hold is
    // not reported.
    for (const char* name : kWindowKeys)
        if (prefs->ExistKey(Symbol(name), false))
            written.push_back(name);
    const auto known = [](const Symbol& key) {
        for (const char* name : kWindowKeys)
            if (Symbol(name) == key)
                return true;
        return false;
    };
    // Adds one "?" per unknown key, after the known names: two stray keys give two marks.
    prefs->ForEachKey([&](PropertySet::KeyInfo& key) {
        if (!known(key.GetKey()))
            written.push_back("?");
    });
    return written;
}

void ForgetWrittenPreferences() {
    if (PropertySet* const prefs = GameEngine::GetPreferences())
        prefs->ClearKeys(false);
}

void WindowTest::SetUp() {
    RemovePreferences();
    ResetAllSeams();
    ResetRenderSurfaceMetrics();
    MessageQueue::Clear();
    platform::GetHeadlessWindowSystem().Reset();
    QueuedEvents().clear();
    // Events are dropped until the code under test enables input.
    gbInputEnabled = false;
    gInputSeams.SetInputEnabled = [](bool enabled) { gbInputEnabled = enabled; };
    gInputSeams.QueueEvent = [](int32_t code, int32_t type, float x, float y, Agent* agent,
                                int32_t controller, InputMapper*) {
        if (gbInputEnabled)
            QueuedEvents().push_back(QueuedEvent{code, type, x, y, agent == TestAgent(), controller});
    };
    gSceneSeams.GetAgentAtScreenPos = [](int32_t x, int32_t y, int32_t, Scene*) -> Agent* {
        // All four edges count as inside: x = 300 and x = 500 hit, x = 501 misses.
        const bool inside =
            x >= kAgentArea.left && x <= kAgentArea.right && y >= kAgentArea.top && y <= kAgentArea.bottom;
        return inside ? TestAgent() : nullptr;
    };
    gInputSeams.CursorGetViewportPosByIndex = [](int index, int32_t& x, int32_t& y) {
        const GameWindow* const window = GameWindow::Get();
        const IntPoint p = window && index == 0 ? window->GetCursorPosition(0) : IntPoint{};
        x = p.x;
        y = p.y;
        // Without a window, or for another index, the position is still set to zero but the query
        // fails.
        return window && index == 0;
    };
    gInputSeams.CursorGetNormalizedPosByIndex = [](int index, float& x, float& y) {
        const Vector2 p = GetNormalizedCursorPosition(index);
        x = p.x;
        y = p.y;
        // Unlike the viewport query, this one succeeds for index 0 even when there is no window.
        return index == 0;
    };
    SetRenderDeviceSize(kDeviceWidth, kDeviceHeight);
}

void WindowTest::TearDown() {
    RemovePreferences();
    MessageQueue::Clear();
    platform::GetHeadlessWindowSystem().Reset();
    GameEngine::SetPaused(false);
    // Resuming delays the next frames; the next test starts without that delay.
    GameEngine::SetRenderDelay(0);
    // As at start: no activation message has said inactive.
    GameEngine::SetApplicationActive(true);
    Application::Shutdown();
    ResetRenderSurfaceMetrics();
    ResetAllSeams();
}

void PumpWindowMessages() {
    Application::PumpMessages();
}

WindowSystemInUse::WindowSystemInUse(platform::WindowSystem* system) {
    platform::SetWindowSystem(system);
}

WindowSystemInUse::~WindowSystemInUse() {
    platform::SetWindowSystem(nullptr);
}

// mError is declared before mpSystem, so it is already constructed when the call fills it;
// swapping the members would break that.
OffscreenSdlInUse::OffscreenSdlInUse() : mpSystem(platform::CreateSdlWindowSystem("offscreen", mError)) {
    if (mpSystem)
        platform::SetWindowSystem(mpSystem.get());
}

OffscreenSdlInUse::~OffscreenSdlInUse() {
    // This body runs before mpSystem is destroyed, so the system is out of use before it is freed.
    if (mpSystem)
        platform::SetWindowSystem(nullptr);
}

} // namespace cvtest
