// The rendering script functions: the render switch and delay, the window and full-screen sizes, the
// display modes, the quality levels, forcing a 16:9 picture, the gamma value, the after-effect switches,
// a texture drawn over the whole screen at once (loading screens), shader variants made before they are
// needed, and the calls older scripts still make that have no effect here. Each one reads its
// arguments, empties the stack and then pushes its results.
#include <cstdlib>

#include "app/GameEngine.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "app/window/WindowedSwitch.h"
#include "foundation/Color.h"
#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "object/MetaHandle.h"
#include "platform/graphics/FrameCaptureRequest.h"
#include "render/C3Texture.h"
#include "render/RenderBindingTypes.h"
#include "render/RenderDevice.h"
#include "render/RenderMetaTypes.h"
#include "render/effects/C3EffectBinary.h"
#include "render/effects/RenderQuality.h"
#include "render/frame/AfterEffect.h"
#include "render/frame/AfterEffects.h"
#include "render/objects/FullScreenTexture.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"

namespace {

// The picture shape "RenderForce_16_by_9_AspectRatio" forces.
constexpr float kSixteenByNine = 16.0f / 9.0f;

// Renders the frame now, under the frame loop's switch, delay and re-entry rules.
int luaRender(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    lua_settop(L, 0);
    GameEngine::Render();
    return 0;
}

int luaRenderReset(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    lua_settop(L, 0);
    RenderDevice::EvictManagedResources();
    return 0;
}

int luaRenderEnable(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const bool on = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    GameEngine::SetRenderEnabled(on);
    return 0;
}

int luaRenderIsRendering(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    return ScriptReturnBool(L, GameEngine::IsRenderEnabled() && GameEngine::GetRenderDelay() <= 0);
}

// The delay only grows: a smaller count than the one still running leaves it.
int luaRenderDelay(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const int32_t frames = ScriptArgToWholeNumber(L, 1);
    lua_settop(L, 0);
    if (frames >= GameEngine::GetRenderDelay())
        GameEngine::SetRenderDelay(frames);
    return 0;
}

// The whole pixels of a (width, height) pair of arguments.
Vector2 ArgSize(lua_State* L) {
    return Vector2(static_cast<float>(ScriptArgToWholeNumber(L, 1)),
                   static_cast<float>(ScriptArgToWholeNumber(L, 2)));
}

// Both sizes, only while there is a game window; each writes its preference only when it changes.
int luaRenderSetScreenSize(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const Vector2 size = ArgSize(L);
    lua_settop(L, 0);
    if (GameEngine::GetGameWindow()) {
        SetWindowSizePreference(size);
        SetFullscreenSizePreference(size);
    }
    return 0;
}

int luaTestResolution(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const int32_t width = ScriptArgToWholeNumber(L, 1);
    const int32_t height = ScriptArgToWholeNumber(L, 2);
    return ScriptReturnBool(L, GameEngine::GetGameWindow() && RenderDevice::IsDisplayMode(width, height));
}

// {1 = {x, y}, 2 = ...}; nothing at all (the script sees nil) without modes.
int luaRenderGetDisplayResolutions(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    lua_settop(L, 0);
    DCArray<Vector2> modes;
    RenderDevice::GetDisplayResolutions(modes);
    if (modes.GetSize() == 0)
        return 0;
    lua_createtable(L, modes.GetSize(), 0);
    for (int i = 0; i < modes.GetSize(); ++i) {
        ScriptPushVector2(L, modes[i]);
        lua_rawseti(L, -2, i + 1);
    }
    return 1;
}

// {1 = 1, ..., n = n}: the levels this device is offered.
int luaRenderGetQualityLevels(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    lua_settop(L, 0);
    const int32_t count = GetMaxOfferedRenderQualityLevel();
    lua_createtable(L, count, 0);
    for (int32_t level = 1; level <= count; ++level) {
        lua_pushnumber(L, level);
        lua_rawseti(L, -2, level);
    }
    return 1;
}

int luaRenderGetCurQualityLevel(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    return ScriptReturnNumber(L, static_cast<float>(GetRenderQualityLevel()));
}

int luaRenderSetCurQualityLevel(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const int32_t level = ScriptArgToWholeNumber(L, 1);
    lua_settop(L, 0);
    SetRenderQualityLevel(level);
    return ScriptReturnBool(L, true);
}

int luaRenderGetQualityLevel(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    return ScriptReturnNumber(L, 0.0f);
}

int luaRenderSetSelectDimAmountAE(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const float amount = ScriptArgToFloat(L, 1);
    lua_settop(L, 0);
    AfterEffects::SetDimAmount(amount);
    return 0;
}

// An agent without an after-effect object (or no agent) changes nothing; none is made.
int luaRenderSetAgentSelectableAE(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    Agent* const agent = ScriptArgToAgent(L, 1);
    const bool selectable = lua_toboolean(L, 2) != 0;
    lua_settop(L, 0);
    if (agent)
        if (AfterEffect* const record = AfterEffect::FindForAgent(agent))
            record->SetSelectable(selectable);
    return 0;
}

int luaRenderAfterEffectsOnOff(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const bool on = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    AfterEffects::SetEnabled(on);
    return 0;
}

// The argument is read and ignored: the call always forces 16:9.
int luaRenderForce_16_by_9_AspectRatio(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    static_cast<void>(lua_toboolean(L, 1));
    lua_settop(L, 0);
    SetAspectRatioLock(true);
    SetAspectRatio(kSixteenByNine);
    return 0;
}

// The target shape; forcing stays as it is.
int luaRenderSetAspectRatio(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const float ratio = ScriptArgToFloat(L, 1);
    lua_settop(L, 0);
    SetAspectRatio(ratio);
    return 0;
}

int luaRenderGetScreenResolution(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    lua_settop(L, 0);
    int32_t width = 0, height = 0;
    GetRenderViewportSize(width, height);
    ScriptPushVector2(L, Vector2(static_cast<float>(width), static_cast<float>(height)));
    return 1;
}

int luaRenderGetAspectRatio(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    return ScriptReturnNumber(L, GetRenderViewportAspect());
}

// Kept for RenderGetGamma: the renderer does not read it.
int luaRenderSetGamma(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const float gamma = ScriptArgToFloat(L, 1);
    lua_settop(L, 0);
    if (gamma != RenderDevice::GetGamma())
        RenderDevice::SetGamma(gamma);
    return 0;
}

int luaRenderGetGamma(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    return ScriptReturnNumber(L, RenderDevice::GetGamma());
}

// Calls of RenderFullscreenTexture still running: one reached from inside another draws nothing.
int gFullscreenTextureDepth = 0;

// (texture [, flag]): the texture over the whole screen, its picture's proportions kept, presented at
// once. Nothing without a game window, while a scene is open on the device, or from inside itself.
int luaRenderFullscreenTexture(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const bool hasWindow = GameEngine::GetGameWindow() != nullptr;
    const Handle<C3Texture> texture = ScriptArgToHandle<C3Texture>(L, 1);
    if (lua_gettop(L) == 2)
        static_cast<void>(lua_toboolean(L, 2));
    lua_settop(L, 0);
    if (!hasWindow || gFullscreenTextureDepth > 0)
        return 0;
    ++gFullscreenTextureDepth;
    C3Texture* const loaded = texture.IsEmpty() ? nullptr : texture.GetObject();
    // BeginScene refuses while a scene is open already: the frame in progress is left alone.
    if (loaded && RenderDevice::BeginScene()) {
        // Colour (0, 0, 0, 0), depth 1 and stencil 0 on the back buffer, whatever the frame bound last.
        RenderDevice::BindBackBuffer(RenderClearParams::Full());
        DrawFullScreenTexture(loaded, Color(1.0f, 1.0f, 1.0f, 1.0f), true, false);
        RenderDevice::EndScene();
        RenderDevice::Present();
        RenderDevice::ResetIfNeeded();
    }
    --gFullscreenTextureDepth;
    return 0;
}

// (effect file, id, id, ...): the effects of those ids made now. An id that is neither a string nor a
// number names nothing and is skipped.
int luaRenderPreloadShader(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const int count = lua_gettop(L);
    String name;
    ScriptArgText(L, 1, name);
    const Handle<C3EffectBinary> binary(name);
    if (C3EffectBinary* const loaded = binary.GetObject())
        for (int i = 2; i <= count; ++i)
            if (lua_type(L, i) == LUA_TSTRING || lua_type(L, i) == LUA_TNUMBER)
                loaded->GetEffect(static_cast<uint32_t>(std::atoi(lua_tostring(L, i))));
    lua_settop(L, 0);
    return 0;
}

// ScreenShot(name): nothing for players; while CV_CAPTURE_FOLDER names a folder (tests of a scripted
// session), the next presented frame is written there as "<name>.ppm". A name that is not a plain file
// name is refused. Returns nothing.
int luaScreenShot(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    const String name = lua_type(L, 1) == LUA_TSTRING ? ScriptArgToText(L, 1) : String();
    lua_settop(L, 0);
    if (!platform::RequestFrameCapture(name.StdString()) && !platform::GetFrameCaptureFolder().empty())
        ScriptFunctionFailed("ScreenShot: not a capture name (letters, digits, '-' and '_')");
    return 0;
}

// The calls that have no effect here: they accept any arguments and return nothing.
int luaRenderNoEffect(lua_State* L) {
    lua_checkstack(L, kScriptResultSlots);
    lua_settop(L, 0);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Rendering, Render, &luaRender);
CV_SCRIPT_FUNCTION(Rendering, RenderReset, &luaRenderReset);
CV_SCRIPT_FUNCTION(Rendering, RenderEnable, &luaRenderEnable);
CV_SCRIPT_FUNCTION(Rendering, RenderIsRendering, &luaRenderIsRendering);
CV_SCRIPT_FUNCTION(Rendering, RenderDelay, &luaRenderDelay);
CV_SCRIPT_FUNCTION(Rendering, RenderSetScreenSize, &luaRenderSetScreenSize);
CV_SCRIPT_FUNCTION(Rendering, TestResolution, &luaTestResolution);
CV_SCRIPT_FUNCTION(Rendering, RenderGetDisplayResolutions, &luaRenderGetDisplayResolutions);
CV_SCRIPT_FUNCTION(Rendering, RenderGetQualityLevels, &luaRenderGetQualityLevels);
CV_SCRIPT_FUNCTION(Rendering, RenderGetCurQualityLevel, &luaRenderGetCurQualityLevel);
CV_SCRIPT_FUNCTION(Rendering, RenderSetCurQualityLevel, &luaRenderSetCurQualityLevel);
CV_SCRIPT_FUNCTION(Rendering, RenderGetQualityLevel, &luaRenderGetQualityLevel);
CV_SCRIPT_FUNCTION(Rendering, RenderSetSelectDimAmountAE, &luaRenderSetSelectDimAmountAE);
CV_SCRIPT_FUNCTION(Rendering, RenderSetAgentSelectableAE, &luaRenderSetAgentSelectableAE);
CV_SCRIPT_FUNCTION(Rendering, RenderAfterEffectsOnOff, &luaRenderAfterEffectsOnOff);
CV_SCRIPT_FUNCTION(Rendering, RenderForce_16_by_9_AspectRatio, &luaRenderForce_16_by_9_AspectRatio);
CV_SCRIPT_FUNCTION(Rendering, RenderSetAspectRatio, &luaRenderSetAspectRatio);
CV_SCRIPT_FUNCTION(Rendering, RenderGetScreenResolution, &luaRenderGetScreenResolution);
CV_SCRIPT_FUNCTION(Rendering, RenderGetAspectRatio, &luaRenderGetAspectRatio);
CV_SCRIPT_FUNCTION(Rendering, RenderSetGamma, &luaRenderSetGamma);
CV_SCRIPT_FUNCTION(Rendering, RenderGetGamma, &luaRenderGetGamma);
CV_SCRIPT_FUNCTION(Rendering, RenderFullscreenTexture, &luaRenderFullscreenTexture);
CV_SCRIPT_FUNCTION(Rendering, RenderPreloadShader, &luaRenderPreloadShader);
CV_SCRIPT_FUNCTION(Rendering, ScreenShot, &luaScreenShot);
CV_SCRIPT_FUNCTION(Rendering, RenderSetRebootTexture, &luaRenderNoEffect);
CV_SCRIPT_FUNCTION(Rendering, RenderSetIphoneEmulation, &luaRenderNoEffect);
CV_SCRIPT_FUNCTION(Rendering, ResetShaderEmulation, &luaRenderNoEffect);
CV_SCRIPT_FUNCTION(Rendering, RenderLightmaps, &luaRenderNoEffect);
CV_SCRIPT_FUNCTION(Rendering, RenderUseLightsRadiusForDistances, &luaRenderNoEffect);
CV_SCRIPT_FUNCTION(Rendering, RenderSetQualityLevel, &luaRenderNoEffect);
CV_SCRIPT_FUNCTION(Rendering, RenderSetFXToonRenderingQuality, &luaRenderNoEffect);
CV_SCRIPT_FUNCTION(Rendering, RenderSetFXShadowsRenderingQuality, &luaRenderNoEffect);
