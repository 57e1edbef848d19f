// The pass-mask bits render objects draw for: bit k selects the scene's pass kind k (see SceneDrawLists).
#pragma once
#include <cstdint>

inline constexpr uint32_t kPassDepth = 0x01;
inline constexpr uint32_t kPassAlphaDepth = 0x02;
inline constexpr uint32_t kPassKind8 = 0x04;
inline constexpr uint32_t kPassMain = 0x08;
inline constexpr uint32_t kPassVelocity = 0x10;
inline constexpr uint32_t kPassGlow = 0x20;
inline constexpr uint32_t kPassShadowMap = 0x40;
inline constexpr uint32_t kPassGlow2 = 0x80;
