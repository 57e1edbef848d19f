// The window tests' recorder, fake preferences and fixture.
#include "tests/app/WindowTestSupport.h"

#include "app/Application.h"
#include "app/GameEngine.h"
#include "app/MessageQueue.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "platform/HeadlessWindowSystem.h"

namespace cvtest {

namespace {
bool gbInputEnabled = false;
char gAgentWitness = 0;

template <class T> bool Read(const std::map<std::string, T>& table, const Symbol& key, T& value) {
    for (const auto& [name, stored] : table)
        if (Symbol(name.c_str()) == key) {
            value = stored;
            return true;
        }
    return false;
}

std::string NameOf(const Symbol& key) {
    for (const char* name :
         {"Window Size", "Fullscreen Size", "Windowed", "Game Window Position", "Game Window Name"})
        if (Symbol(name) == key)
            return name;
    return "?";
}
} // namespace

Agent* TestAgent() {
    return reinterpret_cast<Agent*>(&gAgentWitness);
}

std::ostream& operator<<(std::ostream& out, const QueuedEvent& e) {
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

FakePreferences& Preferences() {
    static FakePreferences preferences;
    return preferences;
}

void InstallFakePreferences() {
    Preferences() = FakePreferences();
    gPreferenceSeams.IsLoaded = [] { return Preferences().mbLoaded; };
    gPreferenceSeams.GetKeyValueVector2 = [](const Symbol& key, Vector2& value) {
        return Read(Preferences().mVectors, key, value);
    };
    gPreferenceSeams.GetKeyValueRect = [](const Symbol& key, Rect& value) {
        return Read(Preferences().mRects, key, value);
    };
    gPreferenceSeams.GetKeyValueString = [](const Symbol& key, String& value) {
        std::string text;
        if (!Read(Preferences().mStrings, key, text))
            return false;
        value = text.c_str();
        return true;
    };
    gPreferenceSeams.GetKeyValueBool = [](const Symbol& key, bool& value) {
        return Read(Preferences().mBools, key, value);
    };
    gPreferenceSeams.SetKeyValueBool = [](const Symbol& key, bool value) {
        Preferences().mBools[NameOf(key)] = value;
        Preferences().mWrites.push_back(NameOf(key));
    };
    gPreferenceSeams.SetKeyValueVector2 = [](const Symbol& key, const Vector2& value) {
        Preferences().mVectors[NameOf(key)] = value;
        Preferences().mWrites.push_back(NameOf(key));
    };
    gPreferenceSeams.SetKeyValueRect = [](const Symbol& key, const Rect& value) {
        Preferences().mRects[NameOf(key)] = value;
        Preferences().mWrites.push_back(NameOf(key));
    };
}

void WindowTest::SetUp() {
    ResetAllSeams();
    ResetRenderSurfaceMetrics();
    MessageQueue::Clear();
    platform::GetHeadlessWindowSystem().Reset();
    QueuedEvents().clear();
    gbInputEnabled = false;
    gInputSeams.SetInputEnabled = [](bool enabled) { gbInputEnabled = enabled; };
    gInputSeams.QueueEvent = [](int32_t code, int32_t type, float x, float y, Agent* agent,
                                int32_t controller, InputMapper*) {
        if (gbInputEnabled)
            QueuedEvents().push_back(QueuedEvent{code, type, x, y, agent == TestAgent(), controller});
    };
    gSceneSeams.GetAgentAtScreenPos = [](int32_t x, int32_t y, int32_t) -> Agent* {
        const bool inside =
            x >= kAgentArea.left && x <= kAgentArea.right && y >= kAgentArea.top && y <= kAgentArea.bottom;
        return inside ? TestAgent() : nullptr;
    };
    gInputSeams.CursorGetViewportPosByIndex = [](int index, int32_t& x, int32_t& y) {
        const GameWindow* const window = GameWindow::Get();
        const IntPoint p = window && index == 0 ? window->GetCursorPosition(0) : IntPoint{};
        x = p.x;
        y = p.y;
        return window && index == 0;
    };
    gInputSeams.CursorGetNormalizedPosByIndex = [](int index, float& x, float& y) {
        const Vector2 p = GetNormalizedCursorPosition(index);
        x = p.x;
        y = p.y;
        return index == 0;
    };
    SetRenderDeviceSize(kDeviceWidth, kDeviceHeight);
}

void WindowTest::TearDown() {
    MessageQueue::Clear();
    platform::GetHeadlessWindowSystem().Reset();
    GameEngine::SetPaused(false);
    GameEngine::SetApplicationActive(false);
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

} // namespace cvtest
