// Effect binaries for tests and the fuzz target: a small sample made in memory, its bytes as the
// engine's writer stores them, and reading bytes back into a binary.
#pragma once
#include <cstdint>
#include <vector>

class C3EffectBinary;
class C3EffectBinaryDataHlsl_D3D;

namespace cvtest {

// The descriptions of the object layer and the renderer, which reading and writing need. Harmless twice.
void RegisterEffectBinaryTypes();

// The shortest program a device takes: the version token and the end token.
std::vector<uint32_t> EmptyProgram(uint32_t versionToken);

// A Hlsl payload for a variant with `passes` passes: each with an empty vs_2_0 and ps_2_0 program,
// stream flags 0x3, sWorldViewProjectionMatrix in vertex registers 0..3, sDiffuseMap in sampler 0,
// sLight0Color in pixel register 2, groups 0 and 3; and a sampler override on sDiffuseMap.
C3EffectBinaryDataHlsl_D3D* SamplePayload(uint32_t variance, int32_t passes);
// A mesh binary (type 0, features 0x4, quality 0) with payloads for variants 0 and 0x10.
void FillSampleBinary(C3EffectBinary& binary);

// The binary as the engine's meta stream writer stores it (not enciphered).
std::vector<uint8_t> WriteEffectBinary(C3EffectBinary& binary);
// True when the bytes read as a whole binary.
bool ReadEffectBinary(const std::vector<uint8_t>& bytes, C3EffectBinary& binary);

} // namespace cvtest
