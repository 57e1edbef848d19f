// Laying out 200 text objects of 80 characters per frame beside building the same quads in a plain loop.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

#include "render/objects/TextLayout.h"

namespace {

constexpr int kTexts = 200;
constexpr int kChars = 80;

class BenchFont : public TextLayoutFont {
public:
    BenchFont() {
        mGlyph.mWidth = 8.0f;
        mGlyph.mHeight = 10.0f;
        mGlyph.mXAdvance = 10.0f;
        mGlyph.mRight = 0.1f;
        mGlyph.mBottom = 0.1f;
    }
    bool IsUnicode() const override { return true; }
    float GetHeight() const override { return 10.0f; }
    float GetFontScale() const override { return 1.0f; }
    const TextGlyph* GetGlyph(uint32_t) const override { return &mGlyph; }
    int32_t GetPageCount() const override { return 1; }
    float GetPageWidth(int32_t) const override { return 256.0f; }
    float GetPageHeight(int32_t) const override { return 256.0f; }
    TextGlyph mGlyph;
};

// The anchor: the same quads of one line written straight into a vertex array.
void PlainQuads(const std::string& text, const TextGlyph& g, std::vector<float>& out) {
    out.assign(text.size() * 16, 0.0f);
    float x = 0.0f;
    for (size_t i = 0; i < text.size(); ++i) {
        float* v = &out[i * 16];
        const float quad[16] = {
            x, 10,       g.mLeft,   g.mTop,       x,  0,        g.mLeft, g.mBottom, x + g.mWidth,
            0, g.mRight, g.mBottom, x + g.mWidth, 10, g.mRight, g.mTop};
        std::copy(std::begin(quad), std::end(quad), v);
        x += g.mXAdvance;
    }
}

void BM_TextLayout200x80(benchmark::State& state) {
    const BenchFont font;
    TextLayoutSettings settings;
    settings.mFlags = TextFlags::kCentred | TextFlags::kWordWrap;
    settings.mMaxWidth = 400.0f;
    settings.mMaxLines = 0;
    std::string text;
    for (int i = 0; i < kChars; ++i) {
        text += (i % 8 == 7) ? ' ' : static_cast<char>('a' + i % 26);
    }
    double engine = 0.0;
    double plain = 0.0;
    std::vector<float> scratch;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTexts; ++i) {
            const TextLayoutResult r = TextLayout(font, settings, text).Layout(0);
            benchmark::DoNotOptimize(r.mGlyphVertices.data());
        }
        const auto t1 = std::chrono::steady_clock::now();
        for (int i = 0; i < kTexts; ++i) {
            PlainQuads(text, font.mGlyph, scratch);
            benchmark::DoNotOptimize(scratch.data());
        }
        const auto t2 = std::chrono::steady_clock::now();
        engine += std::chrono::duration<double>(t1 - t0).count();
        plain += std::chrono::duration<double>(t2 - t1).count();
    }
    state.counters["us_per_frame"] = engine * 1e6 / double(state.iterations());
    state.counters["ratio_to_plain_quads"] = engine / plain;
}
BENCHMARK(BM_TextLayout200x80)->Unit(benchmark::kMillisecond);

} // namespace
