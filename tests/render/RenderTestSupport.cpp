// The renderer tests' preferences, fixture and log helpers.
#include "tests/render/RenderTestSupport.h"

#include "app/GameEngine.h"
#include "app/MessageQueue.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/HandleObjectInfo.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "platform/HeadlessWindowSystem.h"
#include "render/InstallRenderSeams.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/effects/RenderQuality.h"

namespace cvtest {

std::vector<std::string> CallTexts(const platform::CallLog& log, size_t from) {
    std::vector<std::string> texts;
    for (size_t i = from; i < log.GetSize(); ++i) {
        // The record is copied so that clearing the target changes only the text; the log keeps
        // what was recorded.
        platform::CallRecord record = log[i];
        record.mTarget = 0;
        texts.push_back(record.Format());
    }
    return texts;
}

std::vector<std::string> CallNames(const platform::CallLog& log, size_t from, size_t count) {
    std::vector<std::string> names;
    // Whichever limit comes first ends the loop. With the default count of SIZE_MAX that is the
    // end of the log, and a start past the end gives an empty list.
    for (size_t i = from; i < log.GetSize() && names.size() < count; ++i)
        names.push_back(platform::GetGraphicsCallName(log[i].mCall));
    return names;
}

size_t CountCalls(const platform::CallLog& log, platform::GraphicsCall call) {
    return log.Filter(call).size();
}

namespace {
// The keys whose callbacks the device binds.
const char* const kRenderKeys[] = {"Windowed",         "FX anti-aliasing", "FX anti-aliasing Type",
                                   "Background Color", "Fullscreen Size",  "Texture Quality"};
// A key of the test's own: its callback runs whenever every callback of the set runs at once.
const Symbol kProbeKey("Render Test Probe");
} // namespace

// Takes the count of each render key's callbacks when it runs.
class TestPreferences::AllCallbacksProbe final : public FunctionBase {
public:
    explicit AllCallbacksProbe(TestPreferences& owner) : mOwner(owner) {}
    // Equality is identity: another probe, even one with the same owner, is a different callback.
    bool Equals(const FunctionBase* other) const override { return other == this; }
    using FunctionBase::Call;
    void Call(const void*, MetaClassDescription*) override {
        // The counts are read while the callbacks run, not afterwards, and each run overwrites the
        // last, so the map holds the most recent run.
        for (const char* key : kRenderKeys)
            mOwner.mCallbacksWhenAllRan[Symbol(key)] = mOwner.Prefs().GetKeyCallbackCount(Symbol(key));
    }

private:
    TestPreferences& mOwner;
};

TestPreferences::TestPreferences() {
    RegisterMetaClassDescriptions();
    GameEngine::CreateBare();
    // The set belongs to the engine, so this pointer is good only until DestroyBare in the
    // destructor.
    mpPrefs = GameEngine::GetPreferences();
    EXPECT_NE(mpPrefs, nullptr) << "an engine existed already";
    ObjCacheManager* const cache = ObjCacheManager::Get();
    PropertySet* const settings = new PropertySet;
    HandleObjectInfo* const record =
        cache->AddObject(String(kRenderingSystemName), settings, GetMetaClassDescription<PropertySet>());
    // Getting the cache's null object back means the set was not taken in, so it is still ours to
    // delete, and mpRenderingSystem stays null.
    if (record == cache->GetNullObject()) {
        ADD_FAILURE() << "the renderer's settings are not in the cache";
        delete settings;
    } else {
        // mpRenderingSystem is a plain pointer into the cache, so the entry must not be purged
        // while the test uses it.
        record->SetNonPurgeable(true);
        mpRenderingSystem = settings;
    }
    // The value is stored and the modified sets are drained before the probe is attached.
    // Otherwise this store would itself run the probe and leave counts before the test began.
    Prefs().SetKeyValue(kProbeKey, true);
    PropertySet::ProcessModifiedSets();
    Prefs().AddKeyCallback(kProbeKey, new AllCallbacksProbe(*this));
}

TestPreferences::~TestPreferences() {
    // Pending changes are delivered while the engine and its preference set still exist.
    PropertySet::ProcessModifiedSets();
    GameEngine::DestroyBare();
}

int TestPreferences::GetCallbackCount(const char* key) {
    return Prefs().GetKeyCallbackCount(Symbol(key));
}

int TestPreferences::GetCallbackCountWhenAllRan(const char* key) const {
    const auto it = mCallbacksWhenAllRan.find(Symbol(key));
    // 0 can mean that the key had no callbacks, that the probe has not run yet, or that the key is
    // not in kRenderKeys.
    return it == mCallbacksWhenAllRan.end() ? 0 : it->second;
}

void SetRenderQualityLevelAfresh(int32_t level) {
    // Level 1 goes through 2, and every other level goes through 1: asking for 3 sets 1, then 3.
    // The first call therefore always differs from the wanted level.
    SetRenderQualityLevel(level == 1 ? 2 : 1);
    SetRenderQualityLevel(level);
}

void RenderDeviceTest::SetUp() {
    // Global state is cleared before anything is installed; run after InstallRenderSeams, this
    // reset would take the renderer out of the seams again.
    ResetAllSeams();
    ResetRenderSurfaceMetrics();
    MessageQueue::Clear();
    platform::GetHeadlessWindowSystem().Reset();
    gRenderDeviceHooks = RenderDeviceHooks{};
    ConsoleBase::Get().Clear();
    InstallRenderSeams();
    mpPreferences = std::make_unique<TestPreferences>();
    mpWindow = std::make_unique<GameWindow_Native>();
    ASSERT_NE(mpWindow->GetWindowHandle(), nullptr);
    // A default backend, so that Backend() is usable at once; a test may replace it with another
    // profile.
    UseProfile(platform::CapsProfileKind::eShaderModel3);
}

void RenderDeviceTest::TearDown() {
    // The device must release its objects while the backend still exists, and the live count is
    // meaningful only between this shutdown and the backend's destruction.
    RenderDevice::Shutdown();
    EXPECT_EQ(mpBackend->GetLiveCounts().GetTotal(), 0) << "objects of the graphics layer still alive";
    mpBackend.reset();
    mpWindow.reset();
    mpPreferences.reset();
    MessageQueue::Clear();
    platform::GetHeadlessWindowSystem().Reset();
    ResetRenderSurfaceMetrics();
    ResetAllSeams();
    gRenderDeviceHooks = RenderDeviceHooks{};
}

platform::RecordingBackend& RenderDeviceTest::UseProfile(const platform::CapsProfile& profile) {
    // The old backend is destroyed first; assignment alone would build the new one while the old
    // one still lived. References returned by earlier calls dangle from here on.
    mpBackend.reset();
    mpBackend = std::make_unique<platform::RecordingBackend>(profile);
    mpBackend->Install();
    return *mpBackend;
}

platform::RecordingBackend& RenderDeviceTest::UseProfile(platform::CapsProfileKind kind) {
    return UseProfile(platform::MakeCapsProfile(kind));
}

void RenderDeviceTest::SetWindowed(bool windowed) {
    // This writes the metrics directly, so neither the stored preference nor its callbacks are
    // involved.
    GetRenderSurfaceMetrics().mbWindowed = windowed;
}

void RenderDeviceTest::CreateWindowedDevice(platform::CapsProfileKind kind) {
    UseProfile(kind);
    // The reset has to come before SetWindowed, whose flag it would overwrite, and before
    // CreateDevice, which works from fresh metrics.
    ResetRenderSurfaceMetrics();
    SetWindowed(true);
    ASSERT_TRUE(RenderDevice::CreateDevice(&Window()));
    // The process's first device picks its own level, and an earlier test may leave any.
    SetRenderQualityLevelAfresh(kMaxRenderQualityLevel);
    // Calls made by device creation and the level changes are dropped, so tests can count from
    // zero.
    Backend().GetLog().Clear();
}

} // namespace cvtest
