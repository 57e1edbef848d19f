// The renderer's built-in textures (the white default, lookup tables, toon gradients) as the parameter
// blocks reach them. The render objects' library makes them (CreateStaticTextures) and installs these
// hooks; until it does, every texture answers null and the blocks bind nothing in its place.
#pragma once
#include <cstdint>

class C3Texture;

enum BuiltInTexture : int32_t {
    eBuiltInTexture_White = 0,           // "Static White Texture": the default of an empty slot
    eBuiltInTexture_DynamicLightDefault, // read when no dynamic light map was drawn
    eBuiltInTexture_RandomLookup,
    eBuiltInTexture_SMAAAreaLookup,
    eBuiltInTexture_SMAASearchLookup,
    eBuiltInTexture_BumpLightmapLookup,
    eBuiltInTexture_BeckmannLookup,
    eBuiltInTexture_SpotLight, // the spot-light mask, "sSpotMaskTexture"
    kBuiltInTextureCount,
};

struct BuiltInTextureHooks {
    // Null for a kind outside the list or one not made.
    C3Texture* (*GetBuiltInTexture)(int32_t kind) = [](int32_t) -> C3Texture* { return nullptr; };
    // The toon gradient "ToonTexture_<n>" of n bands.
    C3Texture* (*GetToonTexture)(int32_t bands) = [](int32_t) -> C3Texture* { return nullptr; };
};

extern BuiltInTextureHooks gBuiltInTextureHooks;
