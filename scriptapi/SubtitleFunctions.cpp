// The script functions of subtitles: the four callback lists set, a subtitle's text, comments, speaker,
// line and timing read by its id, its display agent bound or let go, and lines cut short.
#include <cstdio>

#include "anim/PlaybackController.h"
#include "chore/ActorAgentMapper.h"
#include "foundation/BracketedText.h"
#include "foundation/CallbackList.h"
#include "foundation/DCArray.h"
#include "foundation/String.h"
#include "lang/DirectorsComments.h"
#include "lang/LanguageDB.h"
#include "lang/Subtitle.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Agent.h"
#include "script/ScriptFunctionList.h"
#include "script/lua/Lua.h"
#include "scriptapi/ScriptAgentArg.h"
#include "scriptapi/ScriptApiSupport.h"
#include "scriptapi/ScriptControllerArg.h"

namespace {

constexpr const char* kCommentOpen = "[";
constexpr const char* kCommentClose = "]";
constexpr const char* kCommentSeparator = ", ";

// The subtitle argument 1 names; the stack is emptied.
Subtitle* SubtitleArg(lua_State* L) {
    Subtitle* const subtitle = Subtitle::FindByID(ScriptArgToWholeNumber(L, 1));
    lua_settop(L, 0);
    return subtitle;
}

int luaSubtitleSetCreateCallback(lua_State* L) {
    return ScriptReplaceCallbacks(L, Subtitle::GetCreateCallback());
}
int luaSubtitleSetDestroyCallback(lua_State* L) {
    return ScriptReplaceCallbacks(L, Subtitle::GetDestroyCallback());
}
int luaSubtitleSetBeginSequenceCallback(lua_State* L) {
    return ScriptReplaceCallbacks(L, Subtitle::GetBeginSequenceCallback());
}
int luaSubtitleSetEndSequenceCallback(lua_State* L) {
    return ScriptReplaceCallbacks(L, Subtitle::GetEndSequenceCallback());
}

// SubtitleGetText(id): the line as the player reads it, without director's comments unless the
// preference keeps them.
int luaSubtitleGetText(lua_State* L) {
    const Subtitle* const subtitle = SubtitleArg(L);
    String text = subtitle ? subtitle->GetText() : String();
    if (ShouldStripDirectorsComments())
        StripBracketedText(text);
    return ScriptReturnString(L, text);
}

// SubtitleGetTextComments(id): the bracketed comments of the unstripped line, in order, joined.
int luaSubtitleGetTextComments(lua_State* L) {
    const Subtitle* const subtitle = SubtitleArg(L);
    String joined;
    if (subtitle) {
        DCArray<String> comments;
        ExtractDelimitedText(subtitle->GetText(), comments, kCommentOpen, kCommentClose);
        for (int32_t i = 0; i < comments.GetSize(); ++i) {
            if (i > 0)
                joined += kCommentSeparator;
            joined += comments[i];
        }
    }
    return ScriptReturnString(L, joined);
}

int luaSubtitleGetPrefix(lua_State* L) {
    const Subtitle* const subtitle = SubtitleArg(L);
    return ScriptReturnString(L, subtitle ? subtitle->GetPrefix() : String());
}

// SubtitleGetAgentName(id): the agent that plays the line's speaker.
int luaSubtitleGetAgentName(lua_State* L) {
    const Subtitle* const subtitle = SubtitleArg(L);
    const String prefix = subtitle ? subtitle->GetPrefix() : String();
    return ScriptReturnString(L, prefix.empty() ? String() : ActorToAgentName(prefix));
}

// SubtitleGetLangResID(id): the id of the subtitle's newer line, in unsigned decimal: its line resource's,
// or, for a line played without one, the id its text is found by while the databases hold that line.
int luaSubtitleGetLangResID(lua_State* L) {
    const Subtitle* const subtitle = SubtitleArg(L);
    if (!subtitle)
        return ScriptReturnString(L, String());
    // The played line's own id, also where the databases give the text of the line it is an alias of.
    uint32_t id = 0;
    if (const LanguageRes* const line = subtitle->GetLanguageRes().GetObject())
        id = line->mID;
    else if (LanguageDB::FindLanguageRes(subtitle->GetLine().mNewerLineID, nullptr))
        id = subtitle->GetLine().mNewerLineID;
    else
        return ScriptReturnString(L, String());
    char digits[16];
    std::snprintf(digits, sizeof digits, "%u", unsigned(id));
    return ScriptReturnString(L, String(digits));
}

// SubtitleGetDlgInstanceID(id): the one dialog id a subtitle keeps: the legacy dialog instance's when the
// line carries one, else the playing Dlg's. The two kinds of ids are counted apart and can be equal, so a
// script cannot tell from the number alone which system plays the line. nil for none.
int luaSubtitleGetDlgInstanceID(lua_State* L) {
    const Subtitle* const subtitle = SubtitleArg(L);
    if (!subtitle || subtitle->GetDialogInstanceID() == Subtitle::kNoDialog)
        return ScriptReturnNil(L);
    lua_pushinteger(L, subtitle->GetDialogInstanceID());
    return 1;
}

int luaSubtitleGetController(lua_State* L) {
    const Subtitle* const subtitle = SubtitleArg(L);
    const Ptr<PlaybackController> controller = subtitle ? subtitle->GetController() : nullptr;
    ScriptPushController(L, controller.get());
    return 1;
}

int luaSubtitleGetLength(lua_State* L) {
    const Subtitle* const subtitle = SubtitleArg(L);
    const Ptr<PlaybackController> controller = subtitle ? subtitle->GetController() : nullptr;
    return ScriptReturnNumber(L, controller ? controller->GetLength() : 0.0f);
}

int luaSubtitleGetContribution(lua_State* L) {
    const Subtitle* const subtitle = SubtitleArg(L);
    const Ptr<PlaybackController> controller = subtitle ? subtitle->GetController() : nullptr;
    return ScriptReturnNumber(L, controller ? controller->GetEffectiveContribution() : 0.0f);
}

int luaSubtitleAdvanceToEnd(lua_State* L) {
    if (Subtitle* const subtitle = SubtitleArg(L))
        subtitle->AdvanceToEnd();
    return 0;
}

int luaAdvanceActiveSubtitles(lua_State* L) {
    lua_settop(L, 0);
    Subtitle::AdvanceActiveSubtitles();
    return 0;
}

int luaSubtitleBindDisplayAgent(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 2);
    Subtitle* const subtitle = SubtitleArg(L);
    if (subtitle && agent)
        subtitle->BindDisplayAgent(agent);
    return 0;
}

// SubtitleUnbindDisplayAgent(id, agent): the agent's text object lets go of its controller; the subtitle
// keeps its display agent.
int luaSubtitleUnbindDisplayAgent(lua_State* L) {
    Agent* const agent = ScriptArgToAgent(L, 2);
    const Subtitle* const subtitle = SubtitleArg(L);
    if (!subtitle || !agent)
        return 0;
    if (RenderObject_Text* const text = RenderObject_Text::FindForAgent(*agent))
        text->SetPlaybackController(nullptr);
    return 0;
}

} // namespace

CV_SCRIPT_FUNCTION(Subtitles, SubtitleSetCreateCallback, &luaSubtitleSetCreateCallback);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleSetDestroyCallback, &luaSubtitleSetDestroyCallback);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleSetBeginSequenceCallback, &luaSubtitleSetBeginSequenceCallback);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleSetEndSequenceCallback, &luaSubtitleSetEndSequenceCallback);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleGetText, &luaSubtitleGetText);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleGetTextComments, &luaSubtitleGetTextComments);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleGetPrefix, &luaSubtitleGetPrefix);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleGetAgentName, &luaSubtitleGetAgentName);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleGetLangResID, &luaSubtitleGetLangResID);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleGetDlgInstanceID, &luaSubtitleGetDlgInstanceID);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleGetController, &luaSubtitleGetController);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleGetLength, &luaSubtitleGetLength);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleGetContribution, &luaSubtitleGetContribution);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleAdvanceToEnd, &luaSubtitleAdvanceToEnd);
CV_SCRIPT_FUNCTION(Subtitles, AdvanceActiveSubtitles, &luaAdvanceActiveSubtitles);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleBindDisplayAgent, &luaSubtitleBindDisplayAgent);
CV_SCRIPT_FUNCTION(Subtitles, SubtitleUnbindDisplayAgent, &luaSubtitleUnbindDisplayAgent);
