// The shader assembler of our effect builder: the shader model 2 and 3 assembly our own effects are
// written in, turned into the standard token stream the device takes (version token, instructions,
// end token 0x0000FFFF).
//
// Accepted: "vs_2_0", "vs_3_0", "ps_2_0", "ps_3_0" first; "dcl" with a usage ("dcl_texcoord1 v2"), a
// sampler type ("dcl_2d s0", "dcl_cube", "dcl_volume") or none (ps_2_0 inputs); "def c0, 1, 0.5, 0, 1";
// the arithmetic instructions (mov add sub mad mul rcp rsq dp3 dp4 min max slt sge exp log lit dst lrp
// frc m4x4 m4x3 m3x4 m3x3 m3x2 pow crs abs nrm sincos mova cmp dp2add expp logp), texld, texldp,
// texldb, texldl and texkill; instruction modifiers _sat, _pp and _centroid; source negation, "1-"
// complement and _abs, _bias, _bx2, _x2; swizzles and write masks; relative constants
// ("c[a0.x + 4]", "c4[a0.x]"); every register file of the two models (r v c a t s oPos oFog oPts oD#
// oT# o# oC# oDepth vPos vFace). Comments start with "//" or ";".
#pragma once
#include <cstdint>
#include <string>
#include <vector>

struct ShaderAssembly {
    std::vector<uint32_t> mTokens;
    std::string mError; // "line 3: unknown instruction "foo"" when the source cannot be assembled
};

ShaderAssembly AssembleShader(const std::string& source);
