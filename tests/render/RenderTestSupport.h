// Shared by the renderer tests: the engine preference set and "rendering_system.prop" as property sets
// behind the application's seams; a fixture that gives each test the renderer installed in the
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

// The preference set and the renderer's settings file as two property sets in memory, installed in the
// application's preference and object seams for as long as this lives (one at a time). The key
// callbacks bound through the seams are counted per key.
class TestPreferences {
public:
    static constexpr const char* kRenderingSystemName = "rendering_system.prop";

    TestPreferences();
    ~TestPreferences();
    TestPreferences(const TestPreferences&) = delete;
    TestPreferences& operator=(const TestPreferences&) = delete;

    PropertySet& Prefs() { return mPrefs; }
    PropertySet& RenderingSystem() { return mRenderingSystem; }
    // While not loaded the preference seams read and write nothing.
    void SetLoaded(bool loaded) { mbLoaded = loaded; }

    // Stores a preference and drains the modified sets, as the frame step does: its callbacks run.
    template <class T> void Set(const char* key, const T& value) {
        mPrefs.SetKeyValue(Symbol(key), value);
        PropertySet::ProcessModifiedSets();
    }
    // The stored preference; T() when there is none of that type.
    template <class T> T Get(const char* key) {
        T value{};
        mPrefs.GetKeyValue(Symbol(key), value);
        return value;
    }
    // Callbacks of the key bound now, and bound when every callback was last run at once.
    int GetCallbackCount(const char* key) const;
    int GetCallbackCountWhenAllRan(const char* key) const;

private:
    using Counts = std::map<Symbol, int, SymbolLess>;
    static int CountOf(const Counts& counts, const char* key);

    PropertySet mPrefs;
    PropertySet mRenderingSystem;
    bool mbLoaded = true;
    Counts mCallbacks;
    Counts mCallbacksWhenAllRan;
};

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

private:
    std::unique_ptr<TestPreferences> mpPreferences;
    std::unique_ptr<platform::RecordingBackend> mpBackend;
    std::unique_ptr<GameWindow_Native> mpWindow;
};

} // namespace cvtest
