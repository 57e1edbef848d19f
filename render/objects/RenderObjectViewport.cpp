// RenderObject_Viewport: its module set-up and keys, its rectangle on the screen and the draw lists it
// fills through its camera agent's camera.
#include "render/objects/RenderObject_Viewport.h"

#include <cstdio>

#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Callbacks.h"
#include "foundation/Console.h"
#include "foundation/ScalarMath.h"
#include "object/ModulePropertyFile.h"
#include "object/PropertySet.h"
#include "render/RenderChannel.h"
#include "render/frame/FrameSeams.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/Camera.h"
#include "scene/Node.h"
#include "scene/RenderObjectInterface.h"
#include "scene/Scene.h"

namespace {

using V = RenderObject_Viewport;

// The key Symbols are function-local statics, built on first use. FillModuleProps and BindKeys
// share them, so a default is stored under the same name its setter listens to.
const Symbol& KeyOrigin() {
    static const Symbol key("Viewport Origin");
    return key;
}
const Symbol& KeySize() {
    static const Symbol key("Viewport Size");
    return key;
}
const Symbol& KeyCamera() {
    static const Symbol key("Viewport Camera");
    return key;
}
const Symbol& KeyRelative() {
    static const Symbol key("Viewport Relative");
    return key;
}

// Arg is deduced from the setter, so one helper serves all four value types. When NewCallback
// gives null, the key stays unbound and its member keeps its value.
template <class Arg> void Bind(PropertySet& props, const Symbol& key, V& viewport, void (V::*method)(Arg)) {
    if (FunctionBase* const callback = NewCallback(&viewport, method))
        props.AddKeyCallback(key, callback);
}

// Single precision, truncated toward zero (out of range: the processor's indefinite integer).
int32_t Pixels(float fraction, int32_t extent) {
    // For example 0.75 of 1025 is 768.75 and gives 768, while -1.5 gives -1 rather than -2.
    return TruncateToInt32(fraction * float(extent));
}

} // namespace

// A viewport made without a scene joins no list, and BuildDrawLists then finds no camera and draws
// nothing.
RenderObject_Viewport::RenderObject_Viewport(Scene* scene) : mpScene(scene) {
    if (scene)
        scene->AddViewport(this);
}

// The agent's property set holds callbacks that point at this object, so they must go before its
// memory does.
RenderObject_Viewport::~RenderObject_Viewport() {
    if (mpAgent)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
    // The base leaves the registry.
}

// Does nothing when the agent has no node, does not carry the module or already has a viewport, so
// a repeated set-up makes no second one.
void RenderObject_Viewport::SetupAgentModule(Agent& agent, const Handle<PropertySet>& module) {
    Node* const node = agent.GetNode();
    if (!node || !AgentModules::AgentCarries(agent, module) || FindForAgent(agent))
        return;
    RenderObject_Viewport* const viewport = new RenderObject_Viewport(agent.GetScene());
    // The keys are bound and applied before the node takes the viewport. If the node refuses it,
    // the delete also unbinds them through the destructor.
    viewport->SetAgent(&agent);
    // The node owns the viewport from here on and ends it with its object data.
    if (!node->AddObjData(viewport, Symbol()))
        delete viewport;
}

// Looks under the same default Symbol that SetupAgentModule attaches with; the two must stay equal
// for the duplicate check to work.
RenderObject_Viewport* RenderObject_Viewport::FindForAgent(const Agent& agent) {
    Node* const node = agent.GetNode();
    return node ? node->GetObjData<RenderObject_Viewport>(Symbol(), false) : nullptr;
}

void RenderObject_Viewport::FillModuleProps(PropertySet& set) {
    set.SetKeyValue(KeyOrigin(), Vector2(0.0f, 0.0f));
    set.SetKeyValue(KeySize(), Vector2(kDefaultSize, kDefaultSize));
    set.SetKeyValue(KeyCamera(), String(kDefaultCamera));
    set.SetKeyValue(KeyRelative(), true);
}

bool RenderObject_Viewport::CreateModuleProps() {
    PropertySet defaults;
    FillModuleProps(defaults);
    return WriteModulePropertyFile(kModuleFileName, defaults);
}

// A null agent only releases the previous one's callbacks and binds nothing. Clearing mbReported
// lets the next BuildDrawLists write its console line again.
void RenderObject_Viewport::SetAgent(Agent* agent) {
    if (mpAgent && mpAgent != agent)
        if (PropertySet* const props = mpAgent->GetAgentProps().GetObject())
            props->RemoveCallbacksOf(this);
    mpAgent = agent;
    mbReported = false;
    if (PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr)
        BindKeys(*props);
}

void RenderObject_Viewport::BindKeys(PropertySet& props) {
    Bind(props, KeyOrigin(), *this, &V::SetViewportOrigin);
    Bind(props, KeySize(), *this, &V::SetViewportSize);
    Bind(props, KeyCamera(), *this, &V::SetCamera);
    Bind(props, KeyRelative(), *this, &V::SetViewportRelative);
    // Runs after all four binds, so the values the set already holds reach the setters at once
    // instead of waiting for a change.
    props.CallAllCallbacks(this);
}

void RenderObject_Viewport::GetRenderViewport(RenderViewport& out) const {
    ComputeRectangle(out, GetRenderViewportOffset());
}

void RenderObject_Viewport::ComputeRectangle(RenderViewport& out, const IntPoint& offset) const {
    if (mbViewportRelative) {
        int32_t width = 0;
        int32_t height = 0;
        GetRenderViewportSize(width, height);
        // With the origin at the bottom, y measures up from the lower edge: origin 0.125 and size
        // 0.25 give a top of 0.625, which is row 450 of 720.
        const float top = mbOriginAtBottom ? 1.0f - mViewportOrigin.y - mViewportSize.y : mViewportOrigin.y;
        // The offset is added as the processor adds: wrapping, never undefined.
        out.mX = int32_t(uint32_t(Pixels(mViewportOrigin.x, width)) + uint32_t(offset.x));
        out.mY = int32_t(uint32_t(Pixels(top, height)) + uint32_t(offset.y));
        out.mWidth = Pixels(mViewportSize.x, width);
        out.mHeight = Pixels(mViewportSize.y, height);
    } else {
        // Absolute values are already pixels: the render viewport's size, the offset and
        // mbOriginAtBottom play no part.
        out.mX = TruncateToInt32(mViewportOrigin.x);
        out.mY = TruncateToInt32(mViewportOrigin.y);
        out.mWidth = TruncateToInt32(mViewportSize.x);
        out.mHeight = TruncateToInt32(mViewportSize.y);
    }
    out.mMinZ = 0.0f;
    out.mMaxZ = 1.0f;
}

void RenderObject_Viewport::BuildDrawLists(uint32_t passMask) {
    // Looked up by name at every build, so a changed camera key takes effect at the next one.
    Camera* const camera = mpScene ? mpScene->FindAgentCamera(Symbol(mCamera)) : nullptr;
    if (camera) {
        DrawContext context;
        context.mpLists = &mLists;
        context.mPassMask = passMask;
        context.mpCamera = camera;
        context.mbNested = true;
        mpScene->DrawRenderObjects(context);
        // Sorting must follow DrawRenderObjects, which fills the lists, and covers just the passes
        // asked for.
        mLists.SortPasses(passMask);
    }
    // Reported once per SetAgent, even without a camera, and after the draw so that the item count
    // is this build's.
    if (!mbReported) {
        mbReported = true;
        RenderViewport rect;
        GetRenderViewport(rect);
        char mask[16];
        std::snprintf(mask, sizeof mask, "0x%X", passMask);
        ConsoleLine line(eConsoleInfo, kRenderChannel);
        line << "viewport " << (mpAgent ? mpAgent->GetName().c_str() : "(none)") << " draws through "
             << (mCamera.empty() ? "(no camera)" : mCamera.c_str()) << (camera ? "" : " (missing)") << " at "
             << rect.mX << ", " << rect.mY << ", " << rect.mWidth << " x " << rect.mHeight
             << " for pass kinds " << mask << ": " << mLists.CountItems(passMask) << " items";
    }
}

// BuildDrawLists does not empty the lists itself, so the caller has to reset them between builds.
void RenderObject_Viewport::ResetDrawLists() {
    mLists.Reset();
}

// Unlike GetRenderViewport, this applies the offset only while the back buffer is bound and uses
// zero otherwise. The draw list pointer refers to a member, so it is valid only as long as the
// viewport lives.
void RenderObject_Viewport::GetFrameViewport(SceneViewport& out) {
    RenderViewport rect;
    ComputeRectangle(rect,
                     GetRenderSurfaceMetrics().mbBackBufferBound ? GetRenderViewportOffset() : IntPoint{});
    out.mX = rect.mX;
    out.mY = rect.mY;
    out.mWidth = rect.mWidth;
    out.mHeight = rect.mHeight;
    out.mpDrawLists = &mLists;
}
