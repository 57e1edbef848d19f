// Fuzz target: a ".prop" file whose keys drive a text render object's setters, as an agent's set does
// when the text attaches (any key may hold any type there); the text then lays out and answers its pages.
#include "foundation/Color.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/FuzzTextFont.h"
#include "fuzz/support/DescribedObjectBytes.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObjectTextKeys.h"
#include "render/objects/RenderObject_Text.h"

#include <cmath>
#include <map>

namespace {

void RegisterTextKeyTypes() {
    RegisterMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
    RegisterTextMetaClassDescriptions();
}

} // namespace

// Whatever the set holds, every setter runs safely; the flag word keeps to its ten bits, the extrusion
// is never negative, the page list ends at the text's character count and the current page lies in it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterTextKeyTypes();
    gTextObjectHooks.MakeFontView = &FuzzTextFont::Make;
    ObjCacheManager cache;
    {
        PropertySet set;
        FuzzReadObject(data, size, "fuzz.prop", set);
        RenderObject_Text* const text = new RenderObject_Text(nullptr);
        if (!text)
            FuzzFail("no text object could be made");
        BindTextKeys(*text, set);
        set.CallAllCallbacks(text);
        set.RemoveCallbacksOf(text);
        if (text->mFlags & ~0x3FFu)
            FuzzFail("a setter raised an unknown flag");
        if (text->mExtrudeX < 0.0f || text->mExtrudeY < 0.0f)
            FuzzFail("a negative extrusion was kept");
        text->SetCurPage(int32_t(size % 7) - 2);
        text->PrepareToDraw();
        const int32_t pages = text->GetPageCount();
        if (pages > 0) {
            const String shown = text->GetDisplayText();
            const FuzzTextFont font;
            const TextLayoutSettings settings = text->GetLayoutSettings();
            const int32_t characters =
                TextLayout(font, settings, std::string_view(shown.c_str(), shown.size())).CountChars();
            if (text->mPageStarts.back() != characters)
                FuzzFail("the page list does not end at the character count");
            for (size_t i = 1; i < text->mPageStarts.size(); ++i)
                if (text->mPageStarts[i] < text->mPageStarts[i - 1])
                    FuzzFail("the page list goes backwards");
            if (text->GetCurPage() < 0 || text->GetCurPage() >= pages)
                FuzzFail("the current page left the page list");
        }
        text->AdvancePlaybackToPageEnd();
        delete text;
    }
    cache.Shutdown();
    gTextObjectHooks = TextObjectHooks{};
    return 0;
}

// The module's keys with their types, and some with the wrong ones or out of their range.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    RegisterTextKeyTypes();
    ObjCacheManager cache;
    for (int form = 0; form < kFuzzStreamForms; ++form) {
        PropertySet set;
        RenderObject_Text::FillModuleProps(set);
        set.SetKeyValue(Symbol("Text String"), String("a longer text\nof two lines and \xE2\x82"));
        set.SetKeyValue(Symbol("Text Width"), 0.3f);
        set.SetKeyValue(Symbol("Text Max Lines To Display"), form == 0 ? INT32_MIN : int32_t(1));
        TextAlignmentType wide;
        wide.mAlignmentType = 0x7FFFFFFF;
        set.SetKeyValue(Symbol("Text Alignment Vertical"), wide);
        set.SetKeyValue(Symbol("Text Extrude Y"), -4.0f);
        set.SetKeyValue(Symbol("Text Kerning"), String("not a number"));
        set.SetKeyValue(Symbol("Text Color"), 3.0f);
        FuzzAppendSeed(set, form, "seed.prop", out);
    }
    cache.Shutdown();
}
