// The effect builder of our own effects: a small text description (the effect type, feature word and
// quality; per variant its passes with stream flags, needed parameter groups, render states, shader
// sources and parameter registers; sampler overrides) made into an effect binary, whose shaders the
// shader assembler makes from their sources. The binary is written by the engine's own meta stream
// writer, so the engine reads exactly what the builder wrote.
//
//   type FX_Null                       // a row of the effect type table
//   features 0x0                       // optional, 0 by default
//   quality 0                          // optional, 0 by default
//   variant 0x0                        // a payload for this variant word
//   pass
//     streams 0x1                      // vertex attributes read (bit i: slot i)
//     groups 0x1                       // parameter groups read (bit g: group g)
//     state CullMode 0                 // a render-state field the pass imposes
//     vertex null.vsh                  // assembled from this file (beside the description)
//     pixel null.psh
//     vertex_param sWorldViewProjectionMatrix 0
//     pixel_param sDiffuseMap 0        // a texture parameter: its sampler
//   sampler_state sDiffuseMap AddressU 0
//
// Lines are "keyword value...", "//" starts a comment. The parameters a pass uses are those it maps.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class C3EffectBinary;

// Reads a source named by the description; false when there is none.
using EffectSourceReader = std::function<bool(const std::string& name, std::string& text)>;

// Fills an empty binary from the description; false with the reason ("line 4: ...") in `error`.
bool BuildEffectBinary(const std::string& description, const EffectSourceReader& readSource,
                       C3EffectBinary& binary, std::string& error);
// The binary's file name: BuildEffectName of its type, features and quality, with ".c3fxb".
std::string EffectBinaryFileName(const C3EffectBinary& binary);
// The binary's bytes as the engine's meta stream writer stores them; empty when writing failed.
std::vector<uint8_t> WriteEffectBinaryBytes(C3EffectBinary& binary);

// cvfx's command line: "<description> <output file>": builds the description (its sources are bare
// file names beside it) and writes the binary; the output's file name must be the binary's own name
// (EffectBinaryFileName, without regard to case), as the engine finds effects by it. Answers the exit
// code (0 done, 1 failed, 2 bad usage) with the reason in `error`. "--batch <list>" builds every
// "<description> <output file>" line of the list in turn (ToolBatch.h), stopping at the first that fails;
// a binary file already holding the bytes it would get is left as it is, its time too.
int RunEffectTool(const std::vector<std::string>& args, std::string& error);
