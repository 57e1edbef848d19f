// Shared by the renderer tests: the engine preference set over a bare engine and "rendering_system.prop"
// in its object cache; a fixture that gives each test the renderer installed in the
// application's seams, a recording backend of its profile, a game window on the headless window system
// and fresh render surface metrics; and helpers that read the call log.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/Symbol.h"
#include "object/PropertySet.h"
#include "platform/graphics/recording/RecordingBackend.h"

class GameWindow_Native;

namespace cvtest {

// "Name(arg, ...) = result" of each record, without the target, from record `from` on.
std::vector<std::string> CallTexts(const platform::CallLog& log, size_t from = 0);
// The call names only, of `count` records (all that remain by default) from record `from` on.
std::vector<std::string> CallNames(const platform::CallLog& log, size_t from = 0, size_t count = SIZE_MAX);
// How many records of one call the log holds.
size_t CountCalls(const platform::CallLog& log, platform::GraphicsCall call);

// The engine preferences over a bare engine (GameEngine::CreateBare), and the renderer's settings file
// as a property set of the engine's object cache under its own name, for as long as this lives (one at
// a time). The key callbacks are counted per key as the preference set holds them, now and when every
// callback last ran at once.
class TestPreferences {
public:
    static constexpr const char* kRenderingSystemName = "rendering_system.prop";

    TestPreferences();
    ~TestPreferences();
    TestPreferences(const TestPreferences&) = delete;
    TestPreferences& operator=(const TestPreferences&) = delete;

    // The engine preference set.
    PropertySet& Prefs() { return *mpPrefs; }
    PropertySet& RenderingSystem() { return *mpRenderingSystem; }

    // Stores a preference and drains the modified sets, as the frame step does: its callbacks run.
    template <class T> void Set(const char* key, const T& value) {
        Prefs().SetKeyValue(Symbol(key), value);
        PropertySet::ProcessModifiedSets();
    }
    // The stored preference; T() when there is none of that type.
    template <class T> T Get(const char* key) {
        T value{};
        Prefs().GetKeyValue(Symbol(key), value);
        return value;
    }
    // Callbacks of the key bound now, and bound when every callback was last run at once.
    int GetCallbackCount(const char* key);
    int GetCallbackCountWhenAllRan(const char* key) const;

private:
    class AllCallbacksProbe;
    using Counts = std::map<Symbol, int, SymbolLess>;

    PropertySet* mpPrefs = nullptr;
    PropertySet* mpRenderingSystem = nullptr; // the object cache's
    Counts mCallbacksWhenAllRan;
};

// Sets the render quality level even when it is the current one (another level first): its effect quality
// then follows the capabilities the device has now, whatever an earlier test left.
void SetRenderQualityLevelAfresh(int32_t level);

class RenderDeviceTest : public ::testing::Test {
protected:
    void SetUp() override;
    // Shuts the device down; every object the backend made must be gone.
    void TearDown() override;

    // A fresh backend of this profile (the one before it goes), installed.
    platform::RecordingBackend& UseProfile(const platform::CapsProfile& profile);
    platform::RecordingBackend& UseProfile(platform::CapsProfileKind kind);
    platform::RecordingBackend& Backend() { return *mpBackend; }
    GameWindow_Native& Window() { return *mpWindow; }
    TestPreferences& Preferences() { return *mpPreferences; }
    // The render surface metrics' windowed flag, as the preference "Windowed" leaves it.
    static void SetWindowed(bool windowed);
    // A windowed device on a fresh backend of this profile at the highest render quality level (set
    // afresh), with an empty call log. Capability bits
    // stay set for the process's life, so the metrics start afresh for a device of another profile.
    void CreateWindowedDevice(platform::CapsProfileKind kind);

private:
    std::unique_ptr<TestPreferences> mpPreferences;
    std::unique_ptr<platform::RecordingBackend> mpBackend;
    std::unique_ptr<GameWindow_Native> mpWindow;
};

} // namespace cvtest
