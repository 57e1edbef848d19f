// cvpack's wav command: a short sound described as text, made from generated samples into a RIFF WAVE
// file of 16-bit mono PCM through the engine's own wave writer, so what it makes is what the engine reads.
#include "audio/WaveFormat.h"
#include "foundation/ScalarMath.h"
#include "tools/PackTool.h"
#include "tools/PackToolFiles.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kFullScale = 32767.0f;
// The longest sound the command makes, and the rates it takes.
constexpr float kMaxSeconds = 60.0f;
constexpr int32_t kMinRate = 1000;
constexpr int32_t kMaxRate = 192000;
constexpr int32_t kDefaultRate = 22050;

// One layer: a sine or noise from the start, its amplitude falling by exp(-decay x seconds).
struct Layer {
    bool mbNoise = false;
    float mSeconds = 0.0f;
    float mFrequency = 0.0f;
    float mAmplitude = 0.0f;
    float mDecay = 0.0f;
};

struct SoundText {
    int32_t mRate = kDefaultRate;
    std::vector<Layer> mLayers;
};

bool AddLine(const std::string& line, SoundText& sound, std::string& reason) {
    const size_t space = line.find_first_of(" \t");
    const std::string word = line.substr(0, space);
    const std::string rest = space == std::string::npos ? std::string() : TrimmedText(line.substr(space));
    if (word == "rate") {
        if (!ParseInt32(rest, sound.mRate) || sound.mRate < kMinRate || sound.mRate > kMaxRate) {
            reason = "not a rate from 1000 to 192000 Hz: " + rest;
            return false;
        }
        return true;
    }
    Layer layer;
    float v[4] = {};
    if (word == "tone" && ParseFloats(rest, v, 4)) {
        layer = Layer{false, v[0], v[1], v[2], v[3]};
    } else if (word == "noise" && ParseFloats(rest, v, 3)) {
        layer = Layer{true, v[0], 0.0f, v[1], v[2]};
    } else {
        reason = "not \"rate <Hz>\", \"tone <seconds> <Hz> <amplitude> <decay>\" or \"noise <seconds> "
                 "<amplitude> <decay>\"";
        return false;
    }
    if (!(layer.mSeconds > 0.0f && layer.mSeconds <= kMaxSeconds) || layer.mAmplitude < 0.0f ||
        layer.mAmplitude > 1.0f || layer.mDecay < 0.0f || layer.mFrequency < 0.0f) {
        reason = "seconds from 0 to 60, amplitude from 0 to 1, frequency and decay not negative";
        return false;
    }
    sound.mLayers.push_back(layer);
    return true;
}

// The layers added together, clipped to full scale; the noise is the same on every run.
std::vector<int16_t> Render(const SoundText& sound) {
    float seconds = 0.0f;
    for (const Layer& layer : sound.mLayers)
        seconds = std::max(seconds, layer.mSeconds);
    const size_t frames = size_t(seconds * float(sound.mRate));
    std::vector<float> mix(frames, 0.0f);
    uint32_t noise = 0x12345678u;
    for (const Layer& layer : sound.mLayers) {
        const size_t end = std::min(frames, size_t(layer.mSeconds * float(sound.mRate)));
        for (size_t i = 0; i < end; ++i) {
            const float t = float(i) / float(sound.mRate);
            float wave = 0.0f;
            if (layer.mbNoise) {
                noise = noise * 1664525u + 1013904223u; // a linear congruential step
                wave = float(noise >> 8) / float(1u << 23) - 1.0f;
            } else {
                wave = std::sin(2.0f * kPi * layer.mFrequency * t);
            }
            mix[i] += layer.mAmplitude * std::exp(-layer.mDecay * t) * wave;
        }
    }
    std::vector<int16_t> samples(frames);
    for (size_t i = 0; i < frames; ++i)
        samples[i] = int16_t(std::lround(std::clamp(mix[i], -1.0f, 1.0f) * kFullScale));
    return samples;
}

} // namespace

int MakeSoundFile(const std::string& source, const std::string& target, PackToolOutput& output) {
    std::string text;
    if (!ReadScriptFile(source, text, output))
        return ePackTool_Failed;
    SoundText sound;
    if (!ForEachDescriptionLine(source, text, output, [&](const std::string& line, std::string& reason) {
            return AddLine(line, sound, reason);
        }))
        return ePackTool_Failed;
    if (sound.mLayers.empty()) {
        output.mErr += source + ": no tone or noise\n";
        return ePackTool_Failed;
    }
    const std::vector<int16_t> samples = Render(sound);
    const std::vector<uint8_t> file =
        WritePcmWaveFile(samples.data(), uint32_t(samples.size()), 1, uint32_t(sound.mRate));
    if (!WriteWholeFile(target, std::string_view(reinterpret_cast<const char*>(file.data()), file.size()),
                        output))
        return ePackTool_Failed;
    output.mOut += source + " -> " + target + "\n";
    return ePackTool_Done;
}
