// Fuzz target: a ".style" file read into a style guide; a failed read leaves no classes, and every read
// class answers its default group safely.
#include "chore/StyleGuide.h"
#include "fuzz/support/FuzzTarget.h"
#include "object/MetaStream.h"
#include "object/MetaStreamFile.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    auto file = std::make_unique<MetaStreamMemoryFile>("fuzz.style", std::vector<uint8_t>(data, data + size));
    MetaStream s;
    if (!s.OpenOwnedFile(std::move(file), MetaStream::eMetaStream_Read))
        return 0;
    StyleGuide guide;
    if (!guide.Serialize(s)) {
        if (guide.mPaletteClasses.GetSize() != 0)
            FuzzFail("a failed read kept classes");
        return 0;
    }
    for (int32_t i = 0; i < guide.mPaletteClasses.GetSize(); ++i)
        if (ActingPaletteGroup* const group = guide.mPaletteClasses[i]->GetDefaultPaletteGroup())
            group->mMumbleMouthAnimation.GetName();
    return 0;
}

// A guide our own writer makes: two classes, alternates and groups with their idles and mumble-mouth
// animations.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    StyleGuide guide;
    guide.mName = "seed.style";
    for (const char* name : {"Calm", "Angry"}) {
        ActingPaletteClass* const c = guide.AddPaletteClass(name);
        c->mAlternateNames.PushBack("other");
        ActingPaletteGroup* const idle = c->AddPaletteGroup("idle");
        idle->mIdle.SetName("rest.anm");
        idle->mMumbleMouthAnimation.SetName("mumble.anm");
        c->mDefaultGroupID = idle->miUniqueID;
    }
    std::vector<uint8_t> bytes;
    {
        MetaStream s;
        s.OpenOwnedFile(std::make_unique<MetaStreamMemoryFile>("seed.style", &bytes),
                        MetaStream::eMetaStream_Write);
        s.SetWriteEnciphered(false);
        guide.Serialize(s);
        if (!s.Close())
            FuzzFail("the writer cannot make a seed style guide");
    }
    out.push_back(bytes);
}
