// The renderer tests' fixture and log helpers.
#include "tests/render/RenderTestSupport.h"

#include "app/seams/Seams.h"
#include "app/window/GameWindow_Headless.h"
#include "foundation/Console.h"
#include "render/RenderDevice.h"
#include "render/RenderDeviceHooks.h"
#include "render/RenderPreferences.h"
#include "render/RenderSurfaceLink.h"
#include "render/RenderWindowLink.h"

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

void RenderDeviceTest::SetUp() {
    ResetAllSeams();
    RenderPreferenceStandIn::Reset();
    RenderSurfaceStandIn::Reset();
    RenderWindowStandIn::Reset();
    gRenderDeviceHooks = RenderDeviceHooks{};
    ConsoleBase::Get().Clear();
    mpWindow = std::make_unique<GameWindow_Headless>();
    UseProfile(platform::CapsProfileKind::eShaderModel3);
}

void RenderDeviceTest::TearDown() {
    RenderDevice::Shutdown();
    EXPECT_EQ(mpBackend->GetLiveCounts().GetTotal(), 0) << "objects of the graphics layer still alive";
    mpBackend.reset();
    mpWindow.reset();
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

} // namespace cvtest
