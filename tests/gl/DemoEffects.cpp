// The demo's effects built from their texts into the object cache.
#include "tests/gl/DemoEffects.h"

#include <filesystem>
#include <memory>

#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "platform/WholeFile.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "tests/support/TestPaths.h"
#include "tools/EffectBuilder.h"

namespace cvtest {
namespace {

// 1 << 20 is 1,048,576 bytes, the limit passed to the whole-file read for each description or
// shader text.
constexpr size_t kMaxSourceBytes = 1 << 20;

} // namespace

// Also passed to BuildEffectBinary as its reader, so it must keep a signature the builder can
// call; any result but eRead counts as failure.
bool ReadDemoEffectSource(const std::string& name, std::string& text) {
    const std::string path = (std::filesystem::path(TestPath(CV_DEMO_EFFECTS)) / name).string();
    return platform::ReadWholeFile(path, kMaxSourceBytes, text) == platform::ReadWholeFileResult::eRead;
}

HandleObjectInfo* AddDemoEffect(const char* name, std::string& error) {
    ObjCacheManager* const cache = ObjCacheManager::Get();
    std::string text;
    auto binary = std::make_unique<C3EffectBinary>();
    // The checks run in order, and the first two leave error untouched: if it came in empty,
    // "glow" with no readable text gives "glow: cannot be read", while a builder's message is kept
    // after the name.
    if (!cache || !ReadDemoEffectSource(std::string(name) + ".fxd", text) ||
        !BuildEffectBinary(text, ReadDemoEffectSource, *binary, error)) {
        error = std::string(name) + ": " + (error.empty() ? "cannot be read" : error);
        return nullptr;
    }
    // The name is taken from the binary before release() below empties the pointer.
    const String file(EffectBinaryFileName(*binary).c_str());
    HandleObjectInfo* const record =
        cache->AddObject(file, binary.release(), GetMetaClassDescription<C3EffectBinary>());
    // The cache's null object counts as a refusal too, so callers need only test for null.
    if (!record || record == cache->GetNullObject()) {
        error = std::string(name) + ": not taken into the object cache";
        return nullptr;
    }
    return record;
}

} // namespace cvtest
