// The parameter-block tests' stand-ins.
#include "tests/render/ParameterSinkRecorder.h"

#include "render/C3Texture.h"

#include <memory>

namespace cvtest {
namespace {

struct BuiltIns {
    std::unique_ptr<C3Texture> mTextures[kBuiltInTextureCount];
    std::map<int32_t, std::unique_ptr<C3Texture>> mToon;
};
// Null except while an InstalledBuiltInTextures lives; Toon, and Get for a kind in range,
// dereference it unchecked.
std::unique_ptr<BuiltIns> gBuiltIns;

} // namespace

C3EffectParameters ParameterSet(std::initializer_list<int32_t> parameters) {
    C3EffectParameters set;
    for (const int32_t p : parameters)
        set.Add(p);
    return set;
}

C3EffectParameters AllParameters() {
    C3EffectParameters set;
    for (int32_t p = 0; p < kEffectParameterCount; ++p)
        set.Add(p);
    return set;
}

InstalledBuiltInTextures::InstalledBuiltInTextures() {
    // The textures are made before the hooks are set, because both hooks read them through
    // gBuiltIns.
    gBuiltIns = std::make_unique<BuiltIns>();
    for (auto& texture : gBuiltIns->mTextures)
        texture = std::make_unique<C3Texture>();
    gBuiltInTextureHooks.GetBuiltInTexture = &Get;
    gBuiltInTextureHooks.GetToonTexture = &Toon;
}

InstalledBuiltInTextures::~InstalledBuiltInTextures() {
    // The hooks are reset first, so no call through them can reach gBuiltIns once it is null.
    gBuiltInTextureHooks = BuiltInTextureHooks();
    gBuiltIns.reset();
}

C3Texture* InstalledBuiltInTextures::Get(int32_t kind) {
    // A kind of -1 or kBuiltInTextureCount gives null without indexing the array.
    return kind >= 0 && kind < kBuiltInTextureCount ? gBuiltIns->mTextures[kind].get() : nullptr;
}

C3Texture* InstalledBuiltInTextures::Toon(int32_t bands) {
    // A new band count gets an empty entry here, filled below; asking for 3 bands twice returns
    // the same texture.
    auto& texture = gBuiltIns->mToon[bands];
    if (!texture)
        texture = std::make_unique<C3Texture>();
    return texture.get();
}

} // namespace cvtest
