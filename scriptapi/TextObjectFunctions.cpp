// The script functions of text agents: their "Text " keys set and read, the pages of their text object
// queried and moved, text measured and split as the object would lay it out, the controller that reveals
// the text bound or made, and the text renderer's two global switches.
#include <cmath>
#include <vector>

#include "anim/PlaybackController.h"
#include "foundation/Color.h"
#include "foundation/String.h"
#include "foundation/Symbol.h"
#include "lang/Font.h"
#include "object/MetaHandle.h"
#include "object/PropertySet.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Agent.h"
#include "script/ScriptFunctionList.h"
#include "script/ScriptHandleArgs.h"
#include "script/ScriptValues.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptControllerArg.h"

namespace {

// The keys of the agent's own property set that the text object follows.
const Symbol& KeyTextString() {
    static const Symbol key("Text String");
    return key;
}
const Symbol& KeyTextBackground() {
    static const Symbol key("Text Background");
    return key;
}
const Symbol& KeyTextBackgroundColor() {
    static const Symbol key("Text Background Color");
    return key;
}
const Symbol& KeyTextColor() {
    static const Symbol key("Text Color");
    return key;
}
const Symbol& KeyTextFont() {
    static const Symbol key("Text Font");
    return key;
}
const Symbol& KeyTextKerning() {
    static const Symbol key("Text Kerning");
    return key;
}
const Symbol& KeyTextMinWidth() {
    static const Symbol key("Text Min Width");
    return key;
}
const Symbol& KeyTextScale() {
    static const Symbol key("Text Scale");
    return key;
}
const Symbol& KeyTextWidth() {
    static const Symbol key("Text Width");
    return key;
}

constexpr const char* kFontExtension = "font";
constexpr const char* kControllerNamePrefix = "ScriptTextPBC_";
// What a colour argument that is no colour writes: opaque black.
const Color kDefaultTextColor(0.0f, 0.0f, 0.0f, 1.0f);

PropertySet* AgentProps(Agent* agent) {
    return agent ? agent->GetAgentProps().GetObject() : nullptr;
}

// The agent's unnamed text object, never made here: an agent that never had text has none.
RenderObject_Text* TextObjectOf(Agent* agent) {
    return agent ? RenderObject_Text::FindForAgent(*agent) : nullptr;
}

// Writes the key among the agent's own keys (made when missing); the set is marked modified, so the text
// object takes the value when modified sets are next processed.
template <class T> void WriteKey(Agent* agent, const Symbol& key, const T& value) {
    if (PropertySet* const props = AgentProps(agent))
        props->SetKeyValue(key, value);
}

// The setters of one value: argument 2 read by `read`, written under the key.
template <class T, T (*kRead)(lua_State*, int), const Symbol& (*kKey)()> int luaTextSetValue(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const T value = kRead(L, 2);
    lua_settop(L, 0);
    WriteKey(agent, kKey(), value);
    return 0;
}

bool ReadBool(lua_State* L, int index) {
    return lua_toboolean(L, index) != 0;
}

// The colour argument, or opaque black when it is none (the conversion reports it).
Color ReadColor(lua_State* L, int index) {
    Color color = kDefaultTextColor;
    if (!ScriptArgToColor(L, index, color))
        color = kDefaultTextColor;
    return color;
}

// A number key read from the agent's set or its parents; nil when the key holds no number.
int luaTextGetMinWidth(lua_State* L) {
    PropertySet* const props = AgentProps(ScriptArgToAgent(L, 1));
    float value = 0.0f;
    if (!props || !props->GetKeyValue(KeyTextMinWidth(), value))
        return ScriptReturnNil(L);
    return ScriptReturnNumber(L, value);
}

int luaTextGet(lua_State* L) {
    PropertySet* const props = AgentProps(ScriptArgToAgent(L, 1));
    String text;
    if (!props || !props->GetKeyValue(KeyTextString(), text))
        return ScriptReturnNil(L);
    return ScriptReturnString(L, text);
}

// TextSet(agent [, text]): a missing text writes the empty string.
int luaTextSet(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    const String text = ScriptArgToText(L, 2);
    lua_settop(L, 0);
    WriteKey(agent, KeyTextString(), text);
    return 0;
}

int luaTextGetBackgroundColor(lua_State* L) {
    PropertySet* const props = AgentProps(ScriptArgToAgent(L, 1));
    Color color;
    if (!props || !props->GetKeyValue(KeyTextBackgroundColor(), color))
        return ScriptReturnNil(L);
    lua_settop(L, 0);
    ScriptPushColor(L, color);
    return 1;
}

// TextSetFont(agent, font): only a font that loads is written; the key keeps its font otherwise.
int luaTextSetFont(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    Handle<Font> font;
    ScriptArgToHandleWithExtension(font, L, 2, GetMetaClassDescription<Font>(), kFontExtension);
    lua_settop(L, 0);
    if (font.GetObject())
        WriteKey(agent, KeyTextFont(), font);
    return 0;
}

int luaTextRenderEmptyChars(lua_State* L) {
    const bool on = lua_toboolean(L, 1) != 0;
    lua_settop(L, 0);
    RenderObject_Text::SetRenderEmptyChars(on);
    return 0;
}

int luaTextRefreshRenderedText(lua_State* L) {
    lua_settop(L, 0);
    RenderObject_Text::RefreshAllText();
    return 0;
}

// ---- pages ----

int luaTextGetNumPages(lua_State* L) {
    RenderObject_Text* const text = TextObjectOf(ScriptArgToAgent(L, 1));
    if (!text)
        return ScriptReturnNil(L);
    const int32_t pages = text->GetPageCount();
    lua_settop(L, 0);
    lua_pushinteger(L, pages);
    return 1;
}

int luaTextGetCurPage(lua_State* L) {
    RenderObject_Text* const text = TextObjectOf(ScriptArgToAgent(L, 1));
    if (!text)
        return ScriptReturnNil(L);
    lua_settop(L, 0);
    lua_pushinteger(L, text->GetCurPage());
    return 1;
}

// The first or last character of a page of the layout as it stands (none is made here); nil for a page
// outside the page list, and for a text not laid out yet. The page is the script's integer of the number
// (rounded to the nearest), where TextSetCurPage truncates its page.
template <int32_t (RenderObject_Text::*kBound)(int32_t) const> int luaTextGetPageBound(lua_State* L) {
    RenderObject_Text* const text = TextObjectOf(ScriptArgToAgent(L, 1));
    const int32_t page = ScriptArgToRoundedInt(L, 2);
    lua_settop(L, 0);
    const int32_t bound = text ? (text->*kBound)(page) : -1;
    if (bound < 0)
        return ScriptReturnNil(L);
    lua_pushinteger(L, bound);
    return 1;
}

// TextSetCurPage(agent, page): a page outside 0 .. pages - 1 changes nothing.
int luaTextSetCurPage(lua_State* L) {
    RenderObject_Text* const text = TextObjectOf(ScriptArgToAgent(L, 1));
    const int32_t page = ScriptArgToWholeNumber(L, 2);
    lua_settop(L, 0);
    if (text)
        text->SetCurPage(page);
    return 0;
}

// TextAdvancePage(agent): the page the reveal has reached becomes current and the reveal jumps to its
// end; false without a bound controller, and then the page stays as it was: without a reveal to follow,
// the page it would take is the first, and a refused advance must not send the reader back there.
int luaTextAdvancePage(lua_State* L) {
    RenderObject_Text* const text = TextObjectOf(ScriptArgToAgent(L, 1));
    lua_settop(L, 0);
    if (!text || !text->GetPlaybackController())
        return ScriptReturnBool(L, false);
    text->SetCurPage(text->GetPageFromPlayback());
    return ScriptReturnBool(L, text->AdvancePlaybackToPageEnd());
}

// ---- measures ----

// The text argument when it is a text of its own; the object's own text when it is missing or empty.
String MeasuredText(lua_State* L, RenderObject_Text& text) {
    const String given = ScriptArgToText(L, 2);
    return given.empty() ? text.GetDisplayText() : given;
}

// The magnitude of the measure, 0 without a text object.
template <float (RenderObject_Text::*kMeasure)(const String&)> int luaTextMeasure(lua_State* L) {
    RenderObject_Text* const text = TextObjectOf(ScriptArgToAgent(L, 1));
    if (!text)
        return ScriptReturnNumber(L, 0.0f);
    const String measured = MeasuredText(L, *text);
    return ScriptReturnNumber(L, std::fabs((text->*kMeasure)(measured)));
}
constexpr float (RenderObject_Text::*kMeasureHeight)(const String&) = &RenderObject_Text::GetTextHeight;
constexpr float (RenderObject_Text::*kMeasureWidth)(const String&) = &RenderObject_Text::GetLineWidth;

// TextGetLines(agent [, text]): the lines the object's layout makes of the text (not of its own text);
// nothing at all without a text object.
int luaTextGetLines(lua_State* L) {
    RenderObject_Text* const text = TextObjectOf(ScriptArgToAgent(L, 1));
    const String split = ScriptArgToText(L, 2);
    lua_settop(L, 0);
    if (!text)
        return 0;
    std::vector<String> lines;
    text->SplitLines(&lines, split);
    lua_createtable(L, int(lines.size()), 0);
    int key = 1;
    for (const String& line : lines) {
        lua_pushlstring(L, line.c_str(), line.size());
        lua_rawseti(L, -2, key++);
    }
    return 1;
}

int luaTextGetNumLines(lua_State* L) {
    RenderObject_Text* const text = TextObjectOf(ScriptArgToAgent(L, 1));
    const String split = ScriptArgToText(L, 2);
    lua_settop(L, 0);
    lua_pushinteger(L, text ? text->SplitLines(nullptr, split) : 0);
    return 1;
}

int luaTextGetLineHeight(lua_State* L) {
    RenderObject_Text* const text = TextObjectOf(ScriptArgToAgent(L, 1));
    return ScriptReturnNumber(L, text ? text->GetLineHeight() : 0.0f);
}

// ---- the reveal's controller ----

int luaTextSetPlaybackController(lua_State* L) {
    RenderObject_Text* const text = TextObjectOf(ScriptArgToAgent(L, 1));
    const Ptr<PlaybackController> controller = ScriptArgToController(L, 2);
    lua_settop(L, 0);
    if (text && controller)
        text->SetPlaybackController(controller.get());
    return 0;
}

// TextCreatePlaybackController(agent): a controller of length 0 named after the agent, bound in place
// of the object's controller and neither played nor given a length (the script does that).
int luaTextCreatePlaybackController(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 1);
    RenderObject_Text* const text = TextObjectOf(agent);
    lua_settop(L, 0);
    if (!text)
        return ScriptReturnNil(L);
    const Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller)
        return ScriptReturnNil(L);
    controller->SetLength(0.0f);
    controller->SetName(Symbol(String(kControllerNamePrefix) + agent->GetName()));
    text->SetPlaybackController(controller.get());
    ScriptPushController(L, controller.get());
    return 1;
}

} // namespace

CV_SCRIPT_FUNCTION(TextObjects, TextRenderEmptyChars, &luaTextRenderEmptyChars);
CV_SCRIPT_FUNCTION(TextObjects, TextRefreshRenderedText, &luaTextRefreshRenderedText);
CV_SCRIPT_FUNCTION(TextObjects, TextGet, &luaTextGet);
CV_SCRIPT_FUNCTION(TextObjects, TextSet, &luaTextSet);
CV_SCRIPT_FUNCTION(TextObjects, TextEnableBackground,
                   (&luaTextSetValue<bool, &ReadBool, &KeyTextBackground>));
CV_SCRIPT_FUNCTION(TextObjects, TextGetBackgroundColor, &luaTextGetBackgroundColor);
CV_SCRIPT_FUNCTION(TextObjects, TextSetBackgroundColor,
                   (&luaTextSetValue<Color, &ReadColor, &KeyTextBackgroundColor>));
CV_SCRIPT_FUNCTION(TextObjects, TextSetColor, (&luaTextSetValue<Color, &ReadColor, &KeyTextColor>));
CV_SCRIPT_FUNCTION(TextObjects, TextSetFont, &luaTextSetFont);
CV_SCRIPT_FUNCTION(TextObjects, TextSetKerning,
                   (&luaTextSetValue<float, &ScriptArgToFloat, &KeyTextKerning>));
CV_SCRIPT_FUNCTION(TextObjects, TextGetMinWidth, &luaTextGetMinWidth);
CV_SCRIPT_FUNCTION(TextObjects, TextSetMinWidth,
                   (&luaTextSetValue<float, &ScriptArgToFloat, &KeyTextMinWidth>));
CV_SCRIPT_FUNCTION(TextObjects, TextSetScale, (&luaTextSetValue<float, &ScriptArgToFloat, &KeyTextScale>));
CV_SCRIPT_FUNCTION(TextObjects, TextSetWidth, (&luaTextSetValue<float, &ScriptArgToFloat, &KeyTextWidth>));
CV_SCRIPT_FUNCTION(TextObjects, TextGetNumPages, &luaTextGetNumPages);
CV_SCRIPT_FUNCTION(TextObjects, TextGetCurPage, &luaTextGetCurPage);
CV_SCRIPT_FUNCTION(TextObjects, TextGetPageStart, &luaTextGetPageBound<&RenderObject_Text::GetPageStart>);
CV_SCRIPT_FUNCTION(TextObjects, TextGetPageEnd, &luaTextGetPageBound<&RenderObject_Text::GetPageEnd>);
CV_SCRIPT_FUNCTION(TextObjects, TextSetCurPage, &luaTextSetCurPage);
CV_SCRIPT_FUNCTION(TextObjects, TextAdvancePage, &luaTextAdvancePage);
CV_SCRIPT_FUNCTION(TextObjects, TextGetHeight, &luaTextMeasure<kMeasureHeight>);
CV_SCRIPT_FUNCTION(TextObjects, TextGetWidth, &luaTextMeasure<kMeasureWidth>);
CV_SCRIPT_FUNCTION(TextObjects, TextSetPlaybackController, &luaTextSetPlaybackController);
CV_SCRIPT_FUNCTION(TextObjects, TextCreatePlaybackController, &luaTextCreatePlaybackController);
CV_SCRIPT_FUNCTION(TextObjects, TextGetLines, &luaTextGetLines);
CV_SCRIPT_FUNCTION(TextObjects, TextGetNumLines, &luaTextGetNumLines);
CV_SCRIPT_FUNCTION(TextObjects, TextGetLineHeight, &luaTextGetLineHeight);
