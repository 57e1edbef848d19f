// The sound tests' world and wave files.
#include "tests/audio/SoundTestSupport.h"

#include "anim/PlaybackController.h"
#include "audio/WaveFormat.h"
#include "object/RegisterMetaClassDescriptions.h"

namespace cvtest {

// Builds wave files in memory and sets up a temporary game folder that the file system searches,
// so tests can load sounds by name. MakeWave's bytes reach that folder through WriteBytes, and
// ReadBytes fetches back what was saved there.
std::vector<uint8_t> MakeWave(uint32_t frames, uint16_t channels, uint32_t rate, int16_t value, bool ramp) {
    // Keeps the ramp inside int16_t: frame 16383 holds 16383 and frame 16384 starts again at 0.
    constexpr uint32_t kRampPeriod = 16384;
    std::vector<int16_t> samples(size_t(frames) * channels, value);
    if (ramp)
        for (uint32_t i = 0; i < frames; ++i)
            for (uint16_t c = 0; c < channels; ++c)
                samples[size_t(i) * channels + c] = int16_t(i % kRampPeriod);
    return WritePcmWaveFile(samples.data(), frames, channels, rate);
}

SoundWorld::SoundWorld() {
    // Puts the game folder on disk before the directory object is pointed at it.
    mTemp.WriteFile("game/readme.txt", "x");
    mDir = new DirectoryWin32(String(mTemp.Path()) + "/game", true);
    mFs.AddDirectory(mDir, false);
    mFs.SetLocation(FileSysBase::eLocation_Pack, mDir);
    RegisterMetaClassDescriptions();
}

SoundWorld::~SoundWorld() {
    // Controllers the test let go of go first: they delete the sounds, which let their data go.
    PlaybackController::KillAll();
    mCache.Shutdown();
    // The file system was given mDir as a raw pointer, so it shuts down before the delete.
    mFs.Shutdown();
    delete mDir;
}

void SoundWorld::WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
    // Built from the byte range, so zero bytes do not end the string early.
    mTemp.WriteFile("game/" + name, std::string(bytes.begin(), bytes.end()));
}

std::vector<uint8_t> SoundWorld::ReadBytes(const std::string& name) const {
    const std::string text = mTemp.ReadFile("game/" + name);
    return std::vector<uint8_t>(text.begin(), text.end());
}

} // namespace cvtest
