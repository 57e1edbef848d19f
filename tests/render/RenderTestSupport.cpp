// The renderer tests' preferences, fixture and log helpers.
#include "tests/render/RenderTestSupport.h"

#include "app/MessageQueue.h"
#include "app/seams/Seams.h"
#include "app/window/GameWindow_Native.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "platform/HeadlessWindowSystem.h"
#include "render/InstallRenderSeams.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"

namespace cvtest {

std::vector<std::string> CallTexts(const platform::CallLog& log, size_t from) {
    std::vector<std::string> texts;
    for (size_t i = from; i < log.GetSize(); ++i) {
        platform::CallRecord record = log[i];
        record.mTarget = 0;
        texts.push_back(record.Format());
    }
    return texts;
}

std::vector<std::string> CallNames(const platform::CallLog& log, size_t from, size_t count) {
    std::vector<std::string> names;
    for (size_t i = from; i < log.GetSize() && names.size() < count; ++i)
        names.push_back(platform::GetGraphicsCallName(log[i].mCall));
    return names;
}

size_t CountCalls(const platform::CallLog& log, platform::GraphicsCall call) {
    return log.Filter(call).size();
}

namespace {
TestPreferences* gpPreferences = nullptr;

template <class T> bool ReadPref(const Symbol& key, T& value) {
    return gpPreferences->Prefs().GetKeyValue(key, value);
}
template <class T> void WritePref(const Symbol& key, const T& value) {
    gpPreferences->Prefs().SetKeyValue(key, value);
}
} // namespace

TestPreferences::TestPreferences() {
    RegisterMetaClassDescriptions();
    gpPreferences = this;
    gPreferenceSeams.IsLoaded = [] { return gpPreferences->mbLoaded; };
    gPreferenceSeams.GetKeyValueBool = &ReadPref<bool>;
    gPreferenceSeams.GetKeyValueVector2 = &ReadPref<Vector2>;
    gPreferenceSeams.SetKeyValueBool = [](const Symbol& key, bool value) { WritePref(key, value); };
    gPreferenceSeams.SetKeyValueVector2 = &WritePref<Vector2>;
    gPreferenceSeams.AddKeyCallback = [](const Symbol& key, FunctionBase* callback) {
        const bool added = gpPreferences->mPrefs.AddKeyCallback(key, callback);
        gpPreferences->mCallbacks[key] += added ? 1 : 0;
        return added;
    };
    gPreferenceSeams.RemoveKeyCallback = [](const Symbol& key, const FunctionBase* like) {
        const bool removed = gpPreferences->mPrefs.RemoveKeyCallback(key, like);
        gpPreferences->mCallbacks[key] -= removed ? 1 : 0;
        return removed;
    };
    gPreferenceSeams.CallAllKeyCallbacks = [] {
        gpPreferences->mCallbacksWhenAllRan = gpPreferences->mCallbacks;
        gpPreferences->mPrefs.CallAllCallbacks(nullptr);
    };
    gObjectSeams.GetPropertySetBool = [](const String& name, const Symbol& key, bool& value) {
        return name == String(kRenderingSystemName) &&
               gpPreferences->mRenderingSystem.GetKeyValue(key, value);
    };
}

TestPreferences::~TestPreferences() {
    PropertySet::ProcessModifiedSets();
    gPreferenceSeams = PreferenceSeams{};
    gObjectSeams = ObjectSeams{};
    gpPreferences = nullptr;
}

int TestPreferences::CountOf(const Counts& counts, const char* key) {
    const auto it = counts.find(Symbol(key));
    return it == counts.end() ? 0 : it->second;
}

int TestPreferences::GetCallbackCount(const char* key) const {
    return CountOf(mCallbacks, key);
}

int TestPreferences::GetCallbackCountWhenAllRan(const char* key) const {
    return CountOf(mCallbacksWhenAllRan, key);
}

void RenderDeviceTest::SetUp() {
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
    UseProfile(platform::CapsProfileKind::eShaderModel3);
}

void RenderDeviceTest::TearDown() {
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
    mpBackend.reset();
    mpBackend = std::make_unique<platform::RecordingBackend>(profile);
    mpBackend->Install();
    return *mpBackend;
}

platform::RecordingBackend& RenderDeviceTest::UseProfile(platform::CapsProfileKind kind) {
    return UseProfile(platform::MakeCapsProfile(kind));
}

void RenderDeviceTest::SetWindowed(bool windowed) {
    GetRenderSurfaceMetrics().mbWindowed = windowed;
}

} // namespace cvtest
