// The sound tests' world: a game folder searched by the file system, an object cache, and wave files
// made from sample patterns.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "filesys/DirectoryWin32.h"
#include "filesys/FileSysBase.h"
#include "object/ObjCacheManager.h"
#include "tests/support/TempDir.h"

namespace cvtest {

// A 16-bit PCM wave file of `frames` frames: every sample `value`, or with `ramp` frame i holding
// i % 16384 on every channel.
std::vector<uint8_t> MakeWave(uint32_t frames, uint16_t channels, uint32_t rate, int16_t value,
                              bool ramp = false);

// The game folder (where streams and the audio data's save write) with a cache; what the cache and the
// controllers hold is let go at the end.
struct SoundWorld {
    TempDir mTemp;
    FileSysBase mFs{FileSysBase::WorkerMode::Manual};
    DirectoryWin32* mDir;
    ObjCacheManager mCache;

    SoundWorld();
    ~SoundWorld();
    void WriteBytes(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::vector<uint8_t> ReadBytes(const std::string& name) const;
};

} // namespace cvtest
