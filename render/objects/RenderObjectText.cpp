// RenderObject_Text's life: the text module's set-up, the binding of its keys, the key setters with the
// layout and source changes they mark, the playback controller it holds, and its end.
#include "render/objects/RenderObject_Text.h"

#include <cmath>

#include "anim/PlaybackController.h"
#include "foundation/Console.h"
#include "object/PropertySet.h"
#include "render/RenderChannel.h"
#include "render/objects/RenderObjectTextKeys.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Node.h"

// Takes a text object from its making on an agent, through key changes, to its end.
// SetupAgentModule makes the object and RegisterPropertyKeys ties the agent's property set to the
// setters, then pushes the set's values through them. A setter stores its value and, where glyph
// geometry depends on it, raises a flag through MarkDirty. The draw reads that flag, so several
// changed keys cost one new layout. Colours, shadow and confinement raise no flag because the draw
// applies them to geometry that already exists.
TextObjectHooks gTextObjectHooks;

namespace {
// "Text Shadow Height" at or above this turns the drop shadow on.
constexpr float kShadowThreshold = 0.1f;
// "Text Width" and the minimum sizes are given in hundredths of the stored font-unit values.
constexpr float kKeyWidthFactor = 100.0f;
// A wrapping width (after the factor) must pass this for word wrap to turn on.
constexpr float kWrapThreshold = 10.0f;
} // namespace

RenderObject_Text::RenderObject_Text(Scene* scene) : RenderObjectInterface(scene) {}

RenderObject_Text::~RenderObject_Text() {
    // The callbacks hold this object's address and the property set can outlive it, so they go
    // first; a later key change would otherwise call a setter on freed memory.
    if (Agent* const agent = GetAgent())
        if (PropertySet* const props = agent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
    ReleaseGeometry();
    // Setting null gives back the reference held on the current controller.
    SetPlaybackController(nullptr);
}

RenderObject_Text* RenderObject_Text::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    if (!AgentModules::AgentCarries(agent, module))
        return nullptr;
    Node* const node = agent.GetNode();
    if (!node)
        return nullptr;
    // A repeated set-up returns the object already on the node, so the keys are not bound to a
    // second one.
    if (RenderObject_Text* const existing = FindForAgent(agent))
        return existing;
    RenderObject_Text* const text = new RenderObject_Text(agent.GetScene());
    // Binding comes before attaching, so the object already has its key values when the node
    // receives it. If the node refuses it, the delete below runs the destructor, which takes the
    // callbacks out again.
    text->RegisterPropertyKeys(&agent);
    if (!node->AddObjData(text, Symbol())) {
        delete text;
        return nullptr;
    }
    ConsoleLine(eConsoleInfo, kRenderChannel)
        << "text render object of " << agent.GetName().c_str() << ", layer " << text->GetRenderLayer();
    return text;
}

// Searches with the same default Symbol that SetupAgentModule attaches under; the two must stay
// equal or set-up would miss an existing object.
RenderObject_Text* RenderObject_Text::FindForAgent(const Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<RenderObject_Text>(Symbol(), false) : nullptr;
}

Agent* RenderObject_Text::RegisterPropertyKeys(Agent* agent) {
    SetAgent(agent);
    if (!agent)
        return agent;
    if (PropertySet* const props = agent->GetAgentProps().GetObject()) {
        BindTextKeys(*this, *props);
        // Binding alone stores nothing: this one round brings the values already in the set into
        // the object.
        props->CallAllCallbacks(this);
    }
    return agent;
}

// The source flag is only ever raised here, so a plain MarkDirty() after MarkDirty(true) does not
// lose the source change.
void RenderObject_Text::MarkDirty(bool source) {
    mbLayoutDirty = true;
    if (source)
        mbSourceChanged = true;
}

void RenderObject_Text::SetPlaybackController(PlaybackController* controller) {
    // The new reference is taken before the old one is dropped. Setting the same controller again
    // at count 1 goes 1, 2, 1 and never touches 0.
    if (controller)
        controller->ModifyRefCount(1);
    PlaybackController* const old = mpController;
    mpController = controller;
    if (old)
        old->ModifyRefCount(-1);
}

// ---- key setters ----

void RenderObject_Text::SetColor(const Color& color) {
    // No new layout: the draw puts the colour in each item's light block, not in the vertices.
    if (!(mColor == color))
        mColor = color;
}

void RenderObject_Text::SetFont(const Handle<Font>& font) {
    // This compares handles, not contents. A font read again under the same handle is noticed in
    // DrawText by its serial.
    if (font == mhFont)
        return;
    mhFont = font;
    MarkDirty();
}

void RenderObject_Text::SetKerning(float kerning) {
    if (kerning != mKerning) {
        mKerning = kerning;
        MarkDirty();
    }
}

void RenderObject_Text::SetLeading(float leading) {
    if (leading != mLeading) {
        mLeading = leading;
        MarkDirty();
    }
}

void RenderObject_Text::SetSkew(float skew) {
    if (skew != mSkew) {
        mSkew = skew;
        MarkDirty();
    }
}

void RenderObject_Text::SetTextString(const String& text) {
    if (text == mTextValue)
        return;
    mTextValue = text;
    // The old page number may lie past the end of the new text, so it starts from the first page.
    mCurPage = 0;
    MarkDirty();
}

// An alignment key sets only its own bits: a value from data naming other bits (wrap, background ...)
// must not switch those on.
void RenderObject_Text::SetAlignmentHorizontal(TextAlignmentType alignment) {
    // A value with no horizontal bits, such as 0, clears the present alignment; it does not mean
    // "leave as it is".
    const uint32_t value = uint32_t(alignment.mAlignmentType) & TextFlags::kHorizontalMask;
    if ((mFlags & TextFlags::kHorizontalMask) == value)
        return;
    mFlags = (mFlags & ~TextFlags::kHorizontalMask) | value;
    MarkDirty();
}

void RenderObject_Text::SetAlignmentVertical(TextAlignmentType alignment) {
    const uint32_t value = uint32_t(alignment.mAlignmentType) & TextFlags::kVerticalMask;
    if ((mFlags & TextFlags::kVerticalMask) == value)
        return;
    mFlags = (mFlags & ~TextFlags::kVerticalMask) | value;
    MarkDirty();
}

void RenderObject_Text::SetBackground(bool on) {
    // The masked bit becomes a bool before the comparison, since its raw value need not be 1.
    if (((mFlags & TextFlags::kBackground) != 0) == on)
        return;
    mFlags = on ? mFlags | TextFlags::kBackground : mFlags & ~TextFlags::kBackground;
    MarkDirty();
}

void RenderObject_Text::SetBackgroundColor(const Color& color) {
    if (!(mBackgroundColor == color))
        mBackgroundColor = color;
}

void RenderObject_Text::SetShadowColor(const Color& color) {
    if (!(mShadowColor == color))
        mShadowColor = color;
}

// A height of 0.05 is stored but turns the shadow off; 1.0 turns it on. The draw shifts the same
// glyph vertices by the height, so no layout is needed.
void RenderObject_Text::SetShadowHeight(float height) {
    mShadowHeight = height;
    mFlags = height >= kShadowThreshold ? mFlags | TextFlags::kShadow : mFlags & ~TextFlags::kShadow;
}

// A key of 0.05 gives 5, which does not pass 10, so wrapping is off; a key of 2 gives 200 and
// wraps at that width.
void RenderObject_Text::SetWidth(float width) {
    mMaxWidth = width * kKeyWidthFactor;
    mFlags = mMaxWidth > kWrapThreshold ? mFlags | TextFlags::kWordWrap : mFlags & ~TextFlags::kWordWrap;
    MarkDirty();
}

void RenderObject_Text::SetMinWidth(float width) {
    mMinWidth = width * kKeyWidthFactor;
    MarkDirty();
}

void RenderObject_Text::SetMinHeight(float height) {
    mMinHeight = height * kKeyWidthFactor;
    MarkDirty();
}

void RenderObject_Text::SetExtrudeX(float extrude) {
    // Negative values and NaN both become 0, as neither is greater than 0. Clamping before the
    // comparison means a change from -1 to -3 costs no layout.
    extrude = extrude > 0.0f ? extrude : 0.0f;
    if (extrude != mExtrudeX) {
        mExtrudeX = extrude;
        MarkDirty();
    }
}

void RenderObject_Text::SetExtrudeY(float extrude) {
    extrude = extrude > 0.0f ? extrude : 0.0f;
    if (extrude != mExtrudeY) {
        mExtrudeY = extrude;
        MarkDirty();
    }
}

// Only the anchor's place on the screen depends on this, and the draw works that out each time.
void RenderObject_Text::SetConfine(bool on) {
    mFlags = on ? mFlags | TextFlags::kConfine : mFlags & ~TextFlags::kConfine;
}

void RenderObject_Text::SetMaxLines(int32_t lines) {
    mMaxLines = lines;
    MarkDirty();
}

void RenderObject_Text::SetDialogResource(const Handle<DialogResource>& resource) {
    if (resource == mhDialogResource)
        return;
    mhDialogResource = resource;
    // Dialog keys change where the text comes from, so the source is marked along with the layout.
    MarkDirty(true);
}

void RenderObject_Text::SetDialogTextName(const String& name) {
    if (name == mDialogTextName)
        return;
    mDialogTextName = name;
    MarkDirty(true);
}

void RenderObject_Text::SetDlg(const Handle<Dlg>& dlg) {
    if (dlg == mhDlg)
        return;
    mhDlg = dlg;
    MarkDirty(true);
}

void RenderObject_Text::SetDlgNodeName(const String& name) {
    if (name == mDlgNodeName)
        return;
    mDlgNodeName = name;
    MarkDirty(true);
}

// DrawText counts characters from this copy, so a new setting that affects layout must be copied
// here too. Alignment and word wrap travel inside mFlags.
TextLayoutSettings RenderObject_Text::GetLayoutSettings() const {
    TextLayoutSettings settings;
    settings.mFlags = mFlags;
    settings.mKerning = mKerning;
    settings.mLeading = mLeading;
    settings.mSkew = mSkew;
    settings.mMaxWidth = mMaxWidth;
    settings.mMinWidth = mMinWidth;
    settings.mMinHeight = mMinHeight;
    settings.mExtrudeX = mExtrudeX;
    settings.mExtrudeY = mExtrudeY;
    settings.mMaxLines = mMaxLines;
    settings.mbRenderEmptyChars = GetRenderEmptyChars();
    return settings;
}
