// The render-surface seams and their in-memory stand-in.
#include "render/RenderSurfaceLink.h"

namespace {

// The metrics' values at process start.
constexpr Vector2 kStartWindowSize{800.0f, 450.0f};
constexpr Vector2 kStartFullscreenSize{1024.0f, 768.0f};
constexpr int kCapabilityBits = 32;

// The member initialisers are the start values: both the first use and Reset take them from here.
struct Metrics {
    bool mbWindowed = false;
    Vector2 mWindowSize = kStartWindowSize;
    Vector2 mFullscreenSize = kStartFullscreenSize;
    int32_t mDeviceWidth = 0;
    int32_t mDeviceHeight = 0;
    bool mbResetRequested = false;
    uint32_t mCapabilities = 0;
    Color mClearColor{0.0f, 0.0f, 0.0f, 0.0f};
    int32_t mTextureQuality = 0;
    RenderViewport mViewport;
};

Metrics& GetMetrics() {
    // Built on the first call, so the metrics are ready even when a constructor of another global
    // asks for them.
    static Metrics metrics;
    return metrics;
}

} // namespace

// The lambdas capture nothing, which lets them convert to plain function pointers. Each fetches
// the metrics when called, so the defaults share one state and a value stored through one is seen
// by the others.
RenderSurfaceSeams::RenderSurfaceSeams()
    : IsWindowed([] { return GetMetrics().mbWindowed; }),
      StoreWindowed([](bool windowed) { GetMetrics().mbWindowed = windowed; }),
      GetWindowSize([] { return GetMetrics().mWindowSize; }),
      StoreWindowSize([](const Vector2& size) { GetMetrics().mWindowSize = size; }),
      GetFullscreenSize([] { return GetMetrics().mFullscreenSize; }),
      StoreFullscreenSize([](const Vector2& size) { GetMetrics().mFullscreenSize = size; }),
      SetRenderDeviceSize([](int32_t width, int32_t height) {
          GetMetrics().mDeviceWidth = width;
          GetMetrics().mDeviceHeight = height;
      }),
      GetRenderDeviceSize([](int32_t& width, int32_t& height) {
          width = GetMetrics().mDeviceWidth;
          height = GetMetrics().mDeviceHeight;
      }),
      IsDeviceResetRequested([] { return GetMetrics().mbResetRequested; }),
      SetDeviceResetRequested([](bool requested) { GetMetrics().mbResetRequested = requested; }),
      SetRenderCapability([](int bit) {
          // The cast comes before the remainder so that the shift stays within 0..31 even for a
          // negative bit: 33 gives bit 1 and mask 2, while -1 becomes 4294967295 and gives bit 31.
          const uint32_t mask = 1u << (unsigned(bit) % kCapabilityBits);
          GetMetrics().mCapabilities |= mask;
          return mask;
      }),
      GetRenderCapabilities([] { return GetMetrics().mCapabilities; }), SetClearColor([](const Color& color) {
          // Copied by channel to leave alpha alone: storing (0.2, 0.4, 0.6, 1) over the start
          // value gives (0.2, 0.4, 0.6, 0).
          Color& clear = GetMetrics().mClearColor;
          clear.r = color.r;
          clear.g = color.g;
          clear.b = color.b;
      }),
      GetClearColor([] { return GetMetrics().mClearColor; }),
      SetTextureQuality([](int32_t level) { GetMetrics().mTextureQuality = level; }),
      GetCurrentViewport([] { return GetMetrics().mViewport; }),
      StoreCurrentViewport([](const RenderViewport& viewport) { GetMetrics().mViewport = viewport; }) {}

RenderSurfaceSeams gRenderSurfaceSeams;

namespace RenderSurfaceStandIn {

void Reset() {
    // Restores the values only. Functions installed in gRenderSurfaceSeams stay installed.
    GetMetrics() = Metrics{};
}

// The seams can only set the quality, so this is how a caller reads back what was stored.
int32_t GetTextureQuality() {
    return GetMetrics().mTextureQuality;
}

} // namespace RenderSurfaceStandIn
