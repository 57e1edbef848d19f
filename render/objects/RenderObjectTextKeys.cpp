// The text render object's keys: names, setters, module defaults, and the module file's writer.
#include "render/objects/RenderObjectTextKeys.h"

#include "foundation/Callbacks.h"
#include "foundation/MetaTypeSeam.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "render/objects/RenderObject_Text.h"

namespace {

using T = RenderObject_Text;

// Links property names to the text object's setters and writes the text module's default file.
// BindTextKeys puts the callbacks on an agent's set, and RenderObject_Text::RegisterPropertyKeys
// then fires them to load the values. FillModuleProps builds the matching defaults, which
// CreateModuleProps passes to the file writer. The key names are spelled out separately in both
// lists and nothing here compares them, so a key that is added or renamed must be changed in both.
constexpr const char* kTextModuleFileName = "module_text.prop";

// Arg is deduced from the setter's parameter, which therefore fixes the type a key must hold.
// Changing a setter from float to int32_t, say, would compile, but float values already in data
// would be passed over.
template <class Arg> void Bind(PropertySet& props, const char* key, T& text, void (T::*method)(Arg)) {
    // The engine's method callbacks pass a key's value on only when it has the setter's type.
    if (FunctionBase* const callback = NewCallback(&text, method))
        props.AddKeyCallback(Symbol(key), callback);
}

// Keys holding handles of resources described above this library: set through the description their
// owner installed (nothing while none is).
template <class H> void SetHandleDefault(PropertySet& set, const char* key) {
    // The description is looked up at run time, so the result depends on what is installed when
    // the defaults are built: without it the key is left out of the set.
    MetaClassDescription* const type = MetaTypeSeam<H>::Get();
    if (!type)
        return;
    // The key then exists with the right type but names no resource.
    const H empty;
    PropertySet* owner = nullptr;
    // eLookup_Create adds a missing key. The value is written through `owner`, the set the lookup
    // reports for the key, which is why both results are needed.
    if (PropertySet::KeyInfo* const info = set.GetKeyInfo(Symbol(key), &owner, PropertySet::eLookup_Create))
        info->SetValue(owner, &empty, type);
}

// Wraps the number because the alignment setters take a TextAlignmentType; a bare integer in the
// set would not match their type.
TextAlignmentType Alignment(uint32_t value) {
    TextAlignmentType alignment;
    alignment.mAlignmentType = int32_t(value);
    return alignment;
}

} // namespace

// The callbacks keep the address of `text`, so it must outlive them or remove them, as its
// destructor does with RemoveCallbacksOf.
void BindTextKeys(RenderObject_Text& text, PropertySet& props) {
    Bind(props, "Text Color", text, &T::SetColor);
    Bind(props, "Text Font", text, &T::SetFont);
    Bind(props, "Text Scale", text, &T::SetScale);
    Bind(props, "Non-Proportional Text Scale", text, &T::SetScaleNonProportional);
    Bind(props, "Text Kerning", text, &T::SetKerning);
    Bind(props, "Text Leading", text, &T::SetLeading);
    Bind(props, "Text Skew", text, &T::SetSkew);
    Bind(props, "Text String", text, &T::SetTextString);
    // Both alignment keys write into one flag word, each through its own mask, so neither undoes
    // the other whichever arrives first.
    Bind(props, "Text Alignment Horizontal", text, &T::SetAlignmentHorizontal);
    Bind(props, "Text Alignment Vertical", text, &T::SetAlignmentVertical);
    Bind(props, "Text Background", text, &T::SetBackground);
    Bind(props, "Text Background Color", text, &T::SetBackgroundColor);
    Bind(props, "Text Shadow Color", text, &T::SetShadowColor);
    Bind(props, "Text Shadow Height", text, &T::SetShadowHeight);
    Bind(props, "Text Width", text, &T::SetWidth);
    Bind(props, "Text Min Width", text, &T::SetMinWidth);
    Bind(props, "Text Min Height", text, &T::SetMinHeight);
    Bind(props, "Text Extrude X", text, &T::SetExtrudeX);
    Bind(props, "Text Extrude Y", text, &T::SetExtrudeY);
    Bind(props, "Text Offset", text, &T::SetOffset);
    Bind(props, "Text Confine", text, &T::SetConfine);
    Bind(props, "Text Reference Screen Size", text, &T::SetReferenceScreenSize);
    Bind(props, "Text Max Lines To Display", text, &T::SetMaxLines);
    Bind(props, "Text Playback Speed", text, &T::SetPlaybackSpeed);
    Bind(props, "Text Percent To Display", text, &T::SetPercentToDisplay);
    Bind(props, "Text Render Layer", text, &T::SetTextRenderLayer);
    Bind(props, "Text Dialog File", text, &T::SetDialogResource);
    Bind(props, "Text Dialog Text Resource", text, &T::SetDialogTextName);
    Bind(props, "Text Dialog 2.0 File", text, &T::SetDlg);
    Bind(props, "Text Dialog 2.0 Node Name", text, &T::SetDlgNodeName);
    Bind(props, "Text World Space Z", text, &T::SetWorldSpaceZ);
    Bind(props, "Text Alpha Multiply", text, &T::SetTextAlphaScale);
    Bind(props, "Text Background Alpha Multiply", text, &T::SetBackgroundAlphaScale);
}

// Each literal must have exactly its setter's parameter type, hence 1.0f and int32_t(0): a default
// of another type would be skipped by the callback.
void RenderObject_Text::FillModuleProps(PropertySet& set) {
    set.SetKeyValue(Symbol("Text Color"), Color(1.0f, 1.0f, 1.0f, 1.0f));
    SetHandleDefault<Handle<Font>>(set, "Text Font");
    set.SetKeyValue(Symbol("Text Scale"), 1.0f);
    set.SetKeyValue(Symbol("Non-Proportional Text Scale"), Vector3(1.0f, 1.0f, 1.0f));
    set.SetKeyValue(Symbol("Text Kerning"), 1.0f);
    set.SetKeyValue(Symbol("Text Leading"), 1.0f);
    set.SetKeyValue(Symbol("Text Skew"), 0.0f);
    set.SetKeyValue(Symbol("Text String"), String());
    set.SetKeyValue(Symbol("Text Alignment Horizontal"), Alignment(TextFlags::kCentred));
    // With no vertical bit set, the draw leaves the anchor's height alone and does not move it
    // onto the agent's selection box.
    set.SetKeyValue(Symbol("Text Alignment Vertical"), Alignment(0));
    set.SetKeyValue(Symbol("Text Background"), false);
    set.SetKeyValue(Symbol("Text Background Color"), Color(0.27451f, 0.447059f, 0.843137f, 1.0f));
    set.SetKeyValue(Symbol("Text Shadow Color"), Color(0.0f, 0.0f, 0.0f, 1.0f));
    // This is above the 0.1 threshold, so a text with untouched defaults has its shadow on.
    set.SetKeyValue(Symbol("Text Shadow Height"), 1.0f);
    // 0 times 100 stays below the wrap threshold of 10, so lines do not wrap until a width is
    // given.
    set.SetKeyValue(Symbol("Text Width"), 0.0f);
    set.SetKeyValue(Symbol("Text Min Width"), 0.0f);
    set.SetKeyValue(Symbol("Text Min Height"), 0.0f);
    set.SetKeyValue(Symbol("Text Extrude X"), 2.0f);
    set.SetKeyValue(Symbol("Text Extrude Y"), 2.0f);
    set.SetKeyValue(Symbol("Text Offset"), Vector3(0.0f, 0.0f, 0.0f));
    set.SetKeyValue(Symbol("Text Confine"), false);
    // The draw keeps the height and widens the width to the viewport's shape. At 1920 by 1080 the
    // virtual screen is (1.778 / 1.333) * 800, about 1067, by 600.
    set.SetKeyValue(Symbol("Text Reference Screen Size"), Vector2(800.0f, 600.0f));
    set.SetKeyValue(Symbol("Text Max Lines To Display"), int32_t(0));
    set.SetKeyValue(Symbol("Text Playback Speed"), 5.0f);
    set.SetKeyValue(Symbol("Text Percent To Display"), 1.0f);
    set.SetKeyValue(Symbol("Text Render Layer"), int32_t(0));
    SetHandleDefault<Handle<DialogResource>>(set, "Text Dialog File");
    set.SetKeyValue(Symbol("Text Dialog Text Resource"), String());
    SetHandleDefault<Handle<Dlg>>(set, "Text Dialog 2.0 File");
    set.SetKeyValue(Symbol("Text Dialog 2.0 Node Name"), String());
    set.SetKeyValue(Symbol("Text World Space Z"), false);
    // Multiplied with the text colour's own alpha, so 1 leaves that alpha unchanged and 0 hides
    // the glyphs and their shadow.
    set.SetKeyValue(Symbol("Text Alpha Multiply"), 1.0f);
    set.SetKeyValue(Symbol("Text Background Alpha Multiply"), 1.0f);
    // Kept in the module set for the text's users; the object reads none of them.
    set.SetKeyValue(Symbol("Text Key Agent Name"), String());
    set.SetKeyValue(Symbol("Text Key Name"), String());
    set.SetKeyValue(Symbol("Text Key Format String"), String());
}

// The defaults go into a local set, so writing the file changes no agent's properties.
void RenderObject_Text::CreateModuleProps() {
    PropertySet defaults;
    FillModuleProps(defaults);
    WriteModulePropertyFile(kTextModuleFileName, defaults);
}
