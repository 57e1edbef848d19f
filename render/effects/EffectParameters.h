// The engine's effect parameters: the fixed list of 203 named inputs that every effect reads (transforms,
// lights and shadows, materials, textures, post-effect settings), their kinds and sizes, the parameter
// sets effects keep (C3EffectParameters), the eight parameter groups that say how often a value
// changes, and the hash that identifies the tables in stored effect binaries.
//
// Effect binaries refer to parameters by index; each pass maps an index to a constant register of a
// stage or to a sampler. The names are the shaders' own. One list below makes the indices, the names
// and the kinds, so they cannot drift apart.
#pragma once
#include <cstdint>
#include <initializer_list>

// Defines the numbering that ties the parameter tables together, and the set type that records
// which parameters are wanted. The list macro is expanded into the EffectParameter enum here and
// into the name and kind tables in the source file, so a parameter's position in the list is its
// index throughout. Order carries meaning: textures form one unbroken run, arrays come last, and
// the group sets are written as index ranges. Lookups check their index and fall back to zero,
// false, an empty string or an empty set. Size follows from kind and per-platform count, and
// register count from size.
enum EffectParameterKind : int32_t {
    // Kinds start at 1, which leaves 0 free as the answer of GetEffectParameterKind for an index
    // outside the list. The values also index kKindBytes, {0, 4, 16, 64, 4}, so a new kind needs
    // an entry there. EffectTableHash takes them in as well, so renumbering them changes the hash
    // input.
    eParamKind_Scalar = 1,  // one float: 4 bytes, one register
    // The kind describes one element, not the whole parameter. All six array parameters are of
    // this kind, so their register count equals their element count: sSHParam45678 has 5 elements,
    // 5 * 16 = 80 bytes, and (80 + 15) / 16 = 5 registers.
    eParamKind_Vector = 2,  // four floats: 16 bytes, one register
    // No array parameter has this kind. The skinning palette, though its name speaks of matrices,
    // is a Vector array with three registers per bone, so a bone takes 48 bytes there and not the
    // 64 counted here.
    eParamKind_Matrix = 3,  // sixteen floats: 64 bytes, four registers
    // EffectParameterRegisters rounds these 4 bytes up to 1, just as it does for a scalar, so
    // neither the size nor the register count tells a texture from a scalar. Use the kind or
    // IsTextureParameter for that. The two agree, because the parameters of this kind are exactly
    // indices 83 to 136.
    eParamKind_Texture = 4, // a sampler: 4 bytes
};

// X(name, kind) for every parameter, index 0 first.
#define CV_EFFECT_PARAMETERS(X)                                                                              \
    X(sLightMinDistance, Vector)                /* 0 */                                                      \
    X(sLightInvDeltaDistance, Vector)           /* 1 */                                                      \
    X(sLightIntensity, Vector)                  /* 2 */                                                      \
    X(sLightWrapAroundA, Vector)                /* 3 */                                                      \
    X(sLightWrapAroundB, Vector)                /* 4 */                                                      \
    X(sLightAmbientOcclusion, Vector)           /* 5 */                                                      \
    X(sLightSpot0Intensity, Scalar)             /* 6 */                                                      \
    X(sLightSpot1Intensity, Scalar)             /* 7 */                                                      \
    X(sLightSpot2Intensity, Scalar)             /* 8 */                                                      \
    X(sLightSpot3Intensity, Scalar)             /* 9 */                                                      \
    X(sLightPositionX, Vector)                  /* 10 */                                                     \
    X(sLightPositionY, Vector)                  /* 11 */                                                     \
    X(sLightPositionZ, Vector)                  /* 12 */                                                     \
    X(sLight0Position, Vector)                  /* 13 */                                                     \
    X(sLight1Position, Vector)                  /* 14 */                                                     \
    X(sLight0Color, Vector)                     /* 15 */                                                     \
    X(sLight0SpecularColor, Vector)             /* 16 */                                                     \
    X(sLight1Color, Vector)                     /* 17 */                                                     \
    X(sLight1SpecularColor, Vector)             /* 18 */                                                     \
    X(sLight2Color, Vector)                     /* 19 */                                                     \
    X(sLight2SpecularColor, Vector)             /* 20 */                                                     \
    X(sLight3Color, Vector)                     /* 21 */                                                     \
    X(sLight3SpecularColor, Vector)             /* 22 */                                                     \
    X(sLightColorCorrection, Vector)            /* 23 */                                                     \
    X(sSHParam0, Vector)                        /* 24 */                                                     \
    X(sSHSpecularHalfVecX, Vector)              /* 25 */                                                     \
    X(sSHSpecularHalfVecY, Vector)              /* 26 */                                                     \
    X(sSHSpecularHalfVecZ, Vector)              /* 27 */                                                     \
    X(sSHSpecularColorR, Vector)                /* 28 */                                                     \
    X(sSHSpecularColorG, Vector)                /* 29 */                                                     \
    X(sSHSpecularColorB, Vector)                /* 30 */                                                     \
    X(sLightAmbientParam, Vector)               /* 31 */                                                     \
    X(sShadowLightParams, Vector)               /* 32 */                                                     \
    X(sShadowDirection, Vector)                 /* 33 */                                                     \
    X(sShadowColor, Vector)                     /* 34 */                                                     \
    X(sShadowMatrixRow0, Vector)                /* 35 */                                                     \
    X(sShadowMatrixRow1, Vector)                /* 36 */                                                     \
    X(sShadowMatrixRow2, Vector)                /* 37 */                                                     \
    X(sShadowMatrixRow3, Vector)                /* 38 */                                                     \
    X(sWorldMatrix, Matrix)                     /* 39 */                                                     \
    X(sInvWorldMatrix, Matrix)                  /* 40 */                                                     \
    X(sViewMatrix, Matrix)                      /* 41 */                                                     \
    X(sInvViewMatrix, Matrix)                   /* 42 */                                                     \
    X(sProjectionMatrix, Matrix)                /* 43 */                                                     \
    X(sInvProjectionMatrix, Matrix)             /* 44 */                                                     \
    X(sWorldViewMatrix, Matrix)                 /* 45 */                                                     \
    X(sWorldViewProjectionMatrix, Matrix)       /* 46 */                                                     \
    X(sWorldViewProjectionMatrixPrev, Matrix)   /* 47 */                                                     \
    X(sLightSpot0Matrix, Matrix)                /* 48 */                                                     \
    X(sLightSpot1Matrix, Matrix)                /* 49 */                                                     \
    X(sLightSpot2Matrix, Matrix)                /* 50 */                                                     \
    X(sLightSpot3Matrix, Matrix)                /* 51 */                                                     \
    X(sLightSpot0ViewMatrix, Matrix)            /* 52 */                                                     \
    X(sLightSpot1ViewMatrix, Matrix)            /* 53 */                                                     \
    X(sLightSpot2ViewMatrix, Matrix)            /* 54 */                                                     \
    X(sLightSpot3ViewMatrix, Matrix)            /* 55 */                                                     \
    X(sScreenAspectRatio, Scalar)               /* 56 */                                                     \
    X(sTransposeWorldViewZ, Vector)             /* 57 */                                                     \
    X(sUnprojectDepthParam, Vector)             /* 58 */                                                     \
    X(sEnvMapMatrix0, Vector)                   /* 59 */                                                     \
    X(sEnvMapMatrix1, Vector)                   /* 60 */                                                     \
    X(sTextureMatrix0, Vector)                  /* 61 */                                                     \
    X(sTextureMatrix1, Vector)                  /* 62 */                                                     \
    X(sTextureMatrix2, Vector)                  /* 63 */                                                     \
    X(sLightmapMatrix, Vector)                  /* 64 */                                                     \
    X(sShadowmapMatrix, Vector)                 /* 65 */                                                     \
    X(sCameraPosition, Vector)                  /* 66 */                                                     \
    X(sBackbufferParams, Vector)                /* 67 */                                                     \
    X(sCameraParams, Vector)                    /* 68 */                                                     \
    X(sViewport, Vector)                        /* 69 */                                                     \
    X(sFogParams, Vector)                       /* 70 */                                                     \
    X(sClipPlane, Vector)                       /* 71 */                                                     \
    X(sSpotTextureMatrix0_0, Vector)            /* 72 */                                                     \
    X(sSpotTextureMatrix0_1, Vector)            /* 73 */                                                     \
    X(sSpotTextureMatrix0_2, Vector)            /* 74 */                                                     \
    X(sSpotTextureMatrix0_3, Vector)            /* 75 */                                                     \
    X(sSpotTextureMatrix1_0, Vector)            /* 76 */                                                     \
    X(sSpotTextureMatrix1_1, Vector)            /* 77 */                                                     \
    X(sSpotTextureMatrix1_2, Vector)            /* 78 */                                                     \
    X(sSpotTextureMatrix1_3, Vector)            /* 79 */                                                     \
    X(sScreenSpaceUVDepthScaling, Scalar)       /* 80 */                                                     \
    X(sScreenSpaceUVScaling, Scalar)            /* 81 */                                                     \
    X(sScreenSpaceUVTranslation, Vector)        /* 82 */                                                     \
    X(sDiffuseMap, Texture)                     /* 83 */                                                     \
    X(sSpecularMap, Texture)                    /* 84 */                                                     \
    X(sNormalMap, Texture)                      /* 85 */                                                     \
    X(sReflectionMap, Texture)                  /* 86 */                                                     \
    X(sLightMap, Texture)                       /* 87 */                                                     \
    X(sStaticShadowMap, Texture)                /* 88 */                                                     \
    X(sAmbientTexTexture, Texture)              /* 89 */                                                     \
    X(sDetailMap, Texture)                      /* 90 */                                                     \
    X(sDetailNormalMap, Texture)                /* 91 */                                                     \
    X(sBumpLightmapLookup, Texture)             /* 92 */                                                     \
    X(sCartoonLightingMap, Texture)             /* 93 */                                                     \
    X(sOutlineDiscontinuityMap, Texture)        /* 94 */                                                     \
    X(sDynamicLightMap, Texture)                /* 95 */                                                     \
    X(sBeckmannLookup, Texture)                 /* 96 */                                                     \
    X(sRandomLookup, Texture)                   /* 97 */                                                     \
    X(sSubsurfaceScatteringMap, Texture)        /* 98 */                                                     \
    X(sDebugMipUsageMap, Texture)               /* 99 */                                                     \
    X(sMovieTex0, Texture)                      /* 100 */                                                    \
    X(sMovieTex1, Texture)                      /* 101 */                                                    \
    X(sMovieTex2, Texture)                      /* 102 */                                                    \
    X(sRenderTargetMap, Texture)                /* 103 */                                                    \
    X(sDepthBufferMap, Texture)                 /* 104 */                                                    \
    X(sGaussX1Map, Texture)                     /* 105 */                                                    \
    X(sGaussX2Map, Texture)                     /* 106 */                                                    \
    X(sGaussX3Map, Texture)                     /* 107 */                                                    \
    X(sGaussX4Map, Texture)                     /* 108 */                                                    \
    X(sDepthOfFieldMap, Texture)                /* 109 */                                                    \
    X(sTempTextureMap, Texture)                 /* 110 */                                                    \
    X(sGlowMap, Texture)                        /* 111 */                                                    \
    X(s2DShadowTexture, Texture)                /* 112 */                                                    \
    X(s2DShadowMaskTexture, Texture)            /* 113 */                                                    \
    X(sShadowMap, Texture)                      /* 114 */                                                    \
    X(sDepthtTargetMap, Texture)                /* 115 */                                                    \
    X(sOutlineTargetMap, Texture)               /* 116 */                                                    \
    X(sNormalTargetMap, Texture)                /* 117 */                                                    \
    X(sGBuffer0Map, Texture)                    /* 118 */                                                    \
    X(sLinearDepthMap, Texture)                 /* 119 */                                                    \
    X(sLinearDepthQuarterMap, Texture)          /* 120 */                                                    \
    X(sBlurredLinearDepthMap, Texture)          /* 121 */                                                    \
    X(sSMAAEdges, Texture)                      /* 122 */                                                    \
    X(sSMAABlend, Texture)                      /* 123 */                                                    \
    X(sSMAAAreaLookup, Texture)                 /* 124 */                                                    \
    X(sSMAASearchLookup, Texture)               /* 125 */                                                    \
    X(sOcclusionMap, Texture)                   /* 126 */                                                    \
    X(sOcclusionQuarterMap, Texture)            /* 127 */                                                    \
    X(sFxaaConsole360TexExpBiasNegOne, Texture) /* 128 */                                                    \
    X(sFxaaConsole360TexExpBiasNegTwo, Texture) /* 129 */                                                    \
    X(sSpotLight1Map, Texture)                  /* 130 */                                                    \
    X(sSpotLight2Map, Texture)                  /* 131 */                                                    \
    X(sSpotLight3Map, Texture)                  /* 132 */                                                    \
    X(sSpotLight4Map, Texture)                  /* 133 */                                                    \
    X(sSpotMaskTexture, Texture)                /* 134 */                                                    \
    X(sVelocityMap, Texture)                    /* 135 */                                                    \
    X(sVelocityMapPrev, Texture)                /* 136 */                                                    \
    X(sTextureSize0, Vector)                    /* 137 */                                                    \
    X(sObjectScale, Vector)                     /* 138 */                                                    \
    X(sMaterialVertexParams, Vector)            /* 139 */                                                    \
    X(sMaterialPixelParams, Vector)             /* 140 */                                                    \
    X(sMaterialSpecularParams0, Vector)         /* 141 */                                                    \
    X(sMaterialSpecularParams1, Vector)         /* 142 */                                                    \
    X(sMaterialBumpScale, Vector)               /* 143 */                                                    \
    X(sMaterialBumpOffset, Vector)              /* 144 */                                                    \
    X(sMaterialDetailBumpScale, Vector)         /* 145 */                                                    \
    X(sMaterialDetailBumpOffset, Vector)        /* 146 */                                                    \
    X(sMaterialShadowIntensity, Scalar)         /* 147 */                                                    \
    X(sMaterialSilhouetteColor, Vector)         /* 148 */                                                    \
    X(sMaterialSilhouetteInvertColor, Vector)   /* 149 */                                                    \
    X(sMaterialSilhouetteParams, Vector)        /* 150 */                                                    \
    X(sFogColor, Vector)                        /* 151 */                                                    \
    X(sSubsurfaceScatteringParameters, Vector)  /* 152 */                                                    \
    X(sColorPlaneColor, Vector)                 /* 153 */                                                    \
    X(sTonemapParams, Vector)                   /* 154 */                                                    \
    X(sAmbientOcclusionParams, Vector)          /* 155 */                                                    \
    X(sLightmapParams, Vector)                  /* 156 */                                                    \
    X(sVertexColorParams, Vector)               /* 157 */                                                    \
    X(sAlphaParams, Vector)                     /* 158 */                                                    \
    X(sDepthOfFieldFar, Scalar)                 /* 159 */                                                    \
    X(sDepthOfFieldNear, Scalar)                /* 160 */                                                    \
    X(sDepthOfFieldFarRamp, Scalar)             /* 161 */                                                    \
    X(sDepthOfFieldNearRamp, Scalar)            /* 162 */                                                    \
    X(sGlowIntensity, Scalar)                   /* 163 */                                                    \
    X(s2DShadowNear, Scalar)                    /* 164 */                                                    \
    X(s2DShadowFar, Scalar)                     /* 165 */                                                    \
    X(sFXColorPlaneColor, Vector)               /* 166 */                                                    \
    X(levelsWhite, Scalar)                      /* 167 */                                                    \
    X(levelsBlack, Scalar)                      /* 168 */                                                    \
    X(levelsIntensity, Scalar)                  /* 169 */                                                    \
    X(levelsSatR, Scalar)                       /* 170 */                                                    \
    X(levelsSatG, Scalar)                       /* 171 */                                                    \
    X(levelsSatB, Scalar)                       /* 172 */                                                    \
    X(levelsSatRGB, Scalar)                     /* 173 */                                                    \
    X(sDimSelectionIntensity, Scalar)           /* 174 */                                                    \
    X(sDeltaU, Scalar)                          /* 175 */                                                    \
    X(sDeltaV, Scalar)                          /* 176 */                                                    \
    X(sBackgroundStrenght, Scalar)              /* 177 */                                                    \
    X(sContourStrenght, Scalar)                 /* 178 */                                                    \
    X(sCartoonNearZ, Scalar)                    /* 179 */                                                    \
    X(sCartoonFarZ, Scalar)                     /* 180 */                                                    \
    X(sOutlineDistFader, Scalar)                /* 181 */                                                    \
    X(sOutlineDistFaderColors, Scalar)          /* 182 */                                                    \
    X(sOutlineAlpha, Scalar)                    /* 183 */                                                    \
    X(sFXCameraParameters, Vector)              /* 184 */                                                    \
    X(sFXAmbientOcclusionParams, Vector)        /* 185 */                                                    \
    X(sScreenSpaceDepth, Scalar)                /* 186 */                                                    \
    X(sFxaaConsoleRcpFrameOpt, Vector)          /* 187 */                                                    \
    X(sFxaaConsoleRcpFrameOpt2, Vector)         /* 188 */                                                    \
    X(sFxaaConsole360RcpFrameOpt2, Vector)      /* 189 */                                                    \
    X(sFxaaConsole360ConstDir, Vector)          /* 190 */                                                    \
    X(sEnvLightPivotPoint, Vector)              /* 191 */                                                    \
    X(sEnvLightUseSphericalNormals, Scalar)     /* 192 */                                                    \
    X(sRadialBlurParam0, Vector)                /* 193 */                                                    \
    X(sRadialBlurParam1, Vector)                /* 194 */                                                    \
    X(sMotionBlurScale, Scalar)                 /* 195 */                                                    \
    X(sMotionBlurIntensity, Scalar)             /* 196 */                                                    \
    X(sSHParam123, Vector)                      /* 197 */                                                    \
    X(sSHParam45678, Vector)                    /* 198 */                                                    \
    X(sSkinningMatrices, Vector)                /* 199 */                                                    \
    X(sShadowPCFKernel, Vector)                 /* 200 */                                                    \
    X(sViewFrustumCorners, Vector)              /* 201 */                                                    \
    X(sScreenSpaceCorners, Vector)              /* 202 */

// Each enumerator takes its value from its place in the list, since none is given one:
// sLightMinDistance is 0 and sScreenSpaceCorners is 202. Inserting, removing or reordering an
// entry shifts its neighbours, which breaks stored indices, the number ranges in MakeGroups and
// the texture and array runs below. The enum is unscoped, so its values convert by themselves to
// the int32_t that the functions take.
enum EffectParameter : int32_t {
// The kind argument is accepted and dropped, because the list passes two arguments to whatever
// macro it is given. Undefining the helper right after use keeps its name from reaching the files
// that include this header.
#define CV_EFFECT_PARAMETER_ENUM(name, kind) eParam_##name,
    // The expansion ends in a comma after the last parameter, so kEffectParameterCount can follow
    // it and gets the next value, which is the number of entries: 202 + 1 = 203. It is a count and
    // not a parameter, and IsValidEffectParameter rejects it.
    CV_EFFECT_PARAMETERS(CV_EFFECT_PARAMETER_ENUM)
#undef CV_EFFECT_PARAMETER_ENUM
        kEffectParameterCount
};
// This catches an entry added or dropped, but not two entries swapped or one renamed, as the count
// stays 203. Those show up in the input of EffectTableHash, which takes names and kinds in index
// order. Growing the list also means checking kWords: seven words hold 224 bits, which leaves 21
// spare.
static_assert(kEffectParameterCount == 203, "the parameter list is fixed: effect binaries index it");

// Texture parameters are the contiguous range sDiffuseMap .. sVelocityMapPrev; effects keep one sampler
// block and mask per texture parameter, index parameter - kFirstTextureParameter.
inline constexpr int32_t kFirstTextureParameter = eParam_sDiffuseMap;
// The range is inclusive, which the + 1 in the count below relies on. One range test is enough
// only while each entry from sDiffuseMap to sVelocityMapPrev has the Texture kind and none outside
// has it. Nothing checks this at compile time, so a texture listed elsewhere would have the kind
// but fail IsTextureParameter.
inline constexpr int32_t kLastTextureParameter = eParam_sVelocityMapPrev;
// 136 - 83 + 1 = 54. Subtracting the first index puts sDiffuseMap at 0, sNormalMap at 85 - 83 = 2
// and sVelocityMapPrev at 53. Test IsTextureParameter before subtracting, since a lower parameter
// gives a negative index, such as 82 - 83 = -1.
inline constexpr int32_t kTextureParameterCount = kLastTextureParameter - kFirstTextureParameter + 1;
// The platform kinds data keep per-platform values for (EnumPlatformType 0..8).
inline constexpr int32_t kEffectPlatformCount = 9;
// The array parameters: sSHParam123 .. sScreenSpaceCorners.
inline constexpr int32_t kFirstArrayParameter = eParam_sSHParam123;
// 203 - 197 = 6. The arrays run to the end of the list, so this count takes in whatever is
// appended after them. Such an entry is treated as an array even if it is a single value, and
// needs its own count in ArrayCount. Left out there, its count would be filled with zero, and its
// size and registers would come out as 0.
inline constexpr int32_t kArrayParameterCount = kEffectParameterCount - kFirstArrayParameter;

// True for 0 to 202. The name, kind and count lookups and the set's Contains and Add go through
// this test before they index a table, so a caller may pass an unchecked index, such as -1, and
// get the empty answer.
bool IsValidEffectParameter(int32_t parameter);
// The shader's name of the parameter; "" for an index outside the list.
const char* GetEffectParameterName(int32_t parameter);
// 0 for an index outside the list.
int32_t GetEffectParameterKind(int32_t parameter);
// Decided by index range alone, without looking at the kind: 83 and 136 are in, 82 and 137 are
// out. Indices outside the list lie outside this range as well, so they answer false without a
// separate check.
bool IsTextureParameter(int32_t parameter);
// Textures that may be sampled with anisotropic minification: sDiffuseMap, sSpecularMap, sNormalMap,
// sDetailMap and sDetailNormalMap.
bool IsAnisotropicParameter(int32_t parameter);
// Elements of the parameter on a platform kind: 1, except the arrays (sSHParam123 3, sSHParam45678 5,
// sSkinningMatrices 192 (64 bones of three rows; 84 on the iPhone kind, 28 bones), sShadowPCFKernel 2,
// sViewFrustumCorners 4, sScreenSpaceCorners 4). 0 outside the list or for an unknown platform.
int32_t GetEffectParameterCount(int32_t parameter, int32_t platform);
// count x (4 for scalars and textures, 16 for vectors, 64 for matrices).
uint32_t EffectParameterSize(int32_t parameter, int32_t platform);
// The constant registers the parameter takes: (size + 15) / 16.
int32_t EffectParameterRegisters(int32_t parameter, int32_t platform);

// A set of parameters: parameter p is bit (p mod 32) of word (p / 32).
struct C3EffectParameters {
    // 203 parameters need 203 bits, and 6 words hold only 192. The last word covers indices 192 to
    // 202 and uses bits 0 to 10. The number is written out and not derived from
    // kEffectParameterCount, so it must be raised by hand if the list ever passes 224 entries, or
    // the index p / 32 would run past the array.
    static constexpr int32_t kWords = 7;
    uint32_t mParameters[kWords] = {};

    // An index outside the list is never contained and cannot be added.
    bool Contains(int32_t parameter) const;
    // Whether the set holds any of the parameters: a pass reading one of a computed set gets the whole set.
    bool ContainsAny(std::initializer_list<int32_t> parameters) const;
    // Sets the bit with an OR, so adding a parameter twice leaves the set as it was. Index 114
    // goes to word 3, bit 18, as 3 * 32 + 18 = 114. An index outside the list is dropped with no
    // sign to the caller. No member function removes a parameter, so start from a fresh set to get
    // a smaller one.
    void Add(int32_t parameter);
    // Compares the seven words, so two sets are equal when they hold the same parameters, whatever
    // the order of adding. This relies on the 21 unused top bits of the last word staying zero,
    // which Add ensures by refusing indices above 202. Writing such a bit into mParameters
    // directly would make sets with the same members compare unequal.
    bool operator==(const C3EffectParameters&) const = default;
};

// The parameter groups, by how often their values change. A pass's needed-groups word has bit g for
// each group it reads; a draw item carries one block per group.
enum EffectParameterGroup : int32_t {
    // These numbers index the rows that MakeGroups builds, so the enum and that table must keep
    // the same order. This row holds 39..47, 57..60, 66..71, 151, 164, 165 and 201, so sFogColor,
    // s2DShadowNear, s2DShadowFar and sViewFrustumCorners count as view values and not as
    // material, shadow or screen-space ones.
    eParamGroup_View = 0,        // view and camera
    // Has just two members, sObjectScale (138) and sSkinningMatrices (199), so its set is bit 10
    // of word 4 and bit 7 of word 6. The second is by far the longest array: 192 registers, or 84
    // on the iPhone kind.
    eParamGroup_Object = 1,      // object scale and skinning
    // Also holds values whose names point elsewhere: sShadowColor (34), sTonemapParams (154),
    // sAmbientOcclusionParams (155), sGlowIntensity (163), sEnvLightPivotPoint (191) and
    // sEnvLightUseSphericalNormals (192). Go by the ranges in MakeGroups, not by a name's prefix,
    // when working out which group a parameter is in.
    eParamGroup_Material = 2,    // material values
    // Not the same set as IsTextureParameter. It takes the textures 83..94, 96 and 98..102, along
    // with the scalars and vectors 56, 61..65, 80..82 and 137. The other textures are spread over
    // the shadow, spot light and post-effect groups, so a walk over this group alone does not
    // reach them all.
    eParamGroup_Textures = 3,    // material textures and texture transforms
    // Holds 0..5 and 10..31, then sLightmapParams (156), sVertexColorParams (157) and the arrays
    // sSHParam123 (197) and sSHParam45678 (198). The gap at 6..9 is the four sLightSpot
    // intensities, which belong to the spot light group.
    eParamGroup_Lights = 4,      // lights
    // Eight members: 32, 33, 35..38, sShadowMap (114) and sShadowPCFKernel (200). The run is split
    // at 34 because sShadowColor belongs to the material group. sShadowmapMatrix (65) is not here
    // either; it is in the textures group.
    eParamGroup_Shadow = 5,      // shadow
    // Holds 6..9, 48..55, 72..79 and the textures 130..134, which makes 4 + 8 + 8 + 5 = 25
    // parameters. A pass that reads any one of them has bit 6, value 64, in its needed-groups
    // word.
    eParamGroup_SpotLights = 6,  // spot lights
    // The largest group, with 64 of the 203 parameters. Its ranges break at 96 and 114, which
    // belong to the textures and shadow groups. It includes sDynamicLightMap (95) and
    // sRandomLookup (97), and also s2DShadowTexture and s2DShadowMaskTexture (112, 113), although
    // s2DShadowNear and s2DShadowFar are in the view group.
    eParamGroup_PostEffects = 7, // post effects and screen-space inputs
};
// Sizes the table in MakeGroups and bounds both GetParameterGroup and the group loop of
// EffectTableHash. It is written out apart from the enum, so a new group needs its enumerator,
// this count and a row in MakeGroups together; with the row left out, the group would be an empty
// set. The hash input grows by 7 words for each group added.
inline constexpr int32_t kParameterGroupCount = 8;

// The group's members (a parameter may belong to none); the empty set for another group number.
const C3EffectParameters& GetParameterGroup(int32_t group);

// Continues an FNV-1 hash over the tables: each parameter's name (signed characters, sign-extended) and
// kind, the 9 x 6 array counts (platform kind 0 first), then the eight group sets, 7 words each.
uint32_t EffectTableHash(uint32_t hash);
