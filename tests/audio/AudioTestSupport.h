// The audio tests' fixture: a running sound system on the headless device, sounds made from sample
// patterns, and the mix pulled through the device into a buffer of the test's own.
#pragma once
#include "audio/AudioMixer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace cvtest {

// 48 kHz: the mix rate, so that a sound at this rate and pitch 1 moves one frame per output frame.
inline constexpr uint32_t kTestRate = 48000;
// How far a mixed value may be from the exact one: float products of 16-bit samples and gains.
inline constexpr float kMixTolerance = 1e-5f;

// A mono sound of `frames` frames, each sample `value` (of 32768: 16384 is 0.5).
AudioSound* MakeConstantSound(int16_t value, uint32_t frames, uint32_t rate = kTestRate);
// A mono sound whose frame i holds i % 16384: a frame's output tells which frame played.
AudioSound* MakeRampSound(uint32_t frames, uint32_t rate = kTestRate);
// The value MakeRampSound puts in frame i, as the mix outputs it.
float RampValue(uint32_t frame);

// Pulls `frames` stereo frames from the open device (left, right interleaved).
std::vector<float> Render(uint32_t frames);

// Each test starts with the sound system running and the scene levels at 1, and ends with it shut
// down, the device factory and the seams at their defaults.
class AudioTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
};

} // namespace cvtest
