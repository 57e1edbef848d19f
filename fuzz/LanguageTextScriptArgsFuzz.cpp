// Fuzz target: the subtitle, language database, localisation and text-object script functions called
// with arguments of every kind (ids known and unknown, NaN and huge numbers, names with folders in them,
// tables, agents, controllers, resource objects of lines), over an open scene whose sign shows a playing
// subtitle, with frames of the controllers and subtitles between the calls and after them.
#include <map>
#include <memory>
#include <string>

#include "anim/Animation.h"
#include "anim/PlaybackController.h"
#include "anim/behave/PhonemeTable.h"
#include "app/GameEngine.h"
#include "app/seams/Seams.h"
#include "chore/Chore.h"
#include "chore/ChoreMeta.h"
#include "foundation/Periodic.h"
#include "foundation/Quaternion.h"
#include "foundation/String.h"
#include "foundation/Vector.h"
#include "fuzz/support/FuzzTextFont.h"
#include "fuzz/support/FuzzTarget.h"
#include "fuzz/support/ScriptAgentCheck.h"
#include "fuzz/support/ScriptCallText.h"
#include "lang/LangMetaTypes.h"
#include "lang/LanguageDatabase.h"
#include "lang/LanguageResource.h"
#include "lang/Subtitle.h"
#include "object/MetaClassDescription.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/RenderMetaTypes.h"
#include "render/objects/RenderObject_Text.h"
#include "scene/Agent.h"
#include "scene/AgentModules.h"
#include "scene/InstallSceneSeams.h"
#include "scene/Node.h"
#include "scene/Scene.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/lua/Lua.h"

namespace {

const char* const kLanguageTextFunctions[] = {
    "SubtitleSetCreateCallback",
    "SubtitleSetDestroyCallback",
    "SubtitleSetBeginSequenceCallback",
    "SubtitleSetEndSequenceCallback",
    "SubtitleGetText",
    "SubtitleGetTextComments",
    "SubtitleGetPrefix",
    "SubtitleGetAgentName",
    "SubtitleGetLangResID",
    "SubtitleGetDlgInstanceID",
    "SubtitleGetController",
    "SubtitleGetLength",
    "SubtitleGetContribution",
    "SubtitleAdvanceToEnd",
    "AdvanceActiveSubtitles",
    "SubtitleBindDisplayAgent",
    "SubtitleUnbindDisplayAgent",
    "LanguageSetDatabase",
    "LanguageGetDatabase",
    "LanguageGetCurLanguage",
    "LanguageCreateDatabase",
    "LanguageDatabaseAdd",
    "LanguageGetResource",
    "LanguageGetRecordLipSyncIgnoreText",
    "LanguageGetTextFromID",
    "LanguageGetTextFromFile",
    "LanguageGetPrefixFromFile",
    "LanguageGetIDFromFile",
    "LanguageSetAnimationFile",
    "PhonemeTableAddAnimation",
    "LangGetTextFromID",
    "LangGetPrefixFromID",
    "LangGetCurLanguage",
    "LangSetCurLanguage",
    "LangAdvanceCurrentLine",
    "LocalizationGetAll",
    "LocalizationGetEnabled",
    "LocalizationSetEnabled",
    "LocalizationClearAll",
    "TextRenderEmptyChars",
    "TextRefreshRenderedText",
    "TextGet",
    "TextSet",
    "TextEnableBackground",
    "TextGetBackgroundColor",
    "TextSetBackgroundColor",
    "TextSetColor",
    "TextSetFont",
    "TextSetKerning",
    "TextGetMinWidth",
    "TextSetMinWidth",
    "TextSetScale",
    "TextSetWidth",
    "TextGetNumPages",
    "TextGetCurPage",
    "TextGetPageStart",
    "TextGetPageEnd",
    "TextSetCurPage",
    "TextAdvancePage",
    "TextGetHeight",
    "TextGetWidth",
    "TextSetPlaybackController",
    "TextCreatePlaybackController",
    "TextGetLines",
    "TextGetNumLines",
    "TextGetLineHeight",
};
const char* const kLanguageTextArguments[] = {
    "nil",
    "'sign'",
    "'hero'",
    "'SIGN'",
    "'nobody'",
    "''",
    "'english'",
    "'english.langdb'",
    "'../english'",
    "'a/b'",
    "'face'",
    "'mouth.anm'",
    "'grin.chore'",
    "'AA'",
    "'OnLine'",
    "'Grab'",
    "'0042'",
    "'french'",
    "{}",
    "{r = 0.5, g = 2, b = -1, a = 0/0}",
    "0/0",
    "1e38",
    "-1e38",
    "-1",
    "0",
    "1",
    "2",
    "42",
    "true",
    "false",
    "gLine",
    "LanguageGetResource('english', 42)",
    "TextCreatePlaybackController('sign')",
    "SubtitleGetController(gLine)",
    "string.rep('ab ', 200)",
    "'a [b] {c} [d'",
};
constexpr size_t kLanguageTextMaxArguments = 4;
constexpr size_t kLanguageTextMaxCalls = 64;
constexpr int kLanguageTextFrames = 4;
constexpr float kLanguageTextFrameSeconds = 0.25f;

// The callbacks scripts may name: one that takes the subtitle's display and cuts it short from inside the
// subtitle's own calls.
constexpr const char* kLanguageTextCallbacks = "function OnLine(id) end "
                                               "function Grab(id) SubtitleBindDisplayAgent(id, 'hero') "
                                               "SubtitleAdvanceToEnd(id) AdvanceActiveSubtitles() end";

// A text agent of the street: the agent with its unnamed text object bound to its keys.
Agent* MakeTextAgent(Scene& street, const char* name) {
    Agent* const agent = street.CreateAgent(String(name), Handle<PropertySet>(String("text.prop")), Vector3(),
                                            Quaternion(), false);
    if (!agent || !agent->GetNode())
        FuzzFail("no text agent could be made");
    RenderObject_Text* const text = new RenderObject_Text(&street);
    text->RegisterPropertyKeys(agent);
    if (!agent->GetNode()->AddObjData(text, Symbol()))
        FuzzFail("the text object could not be attached");
    return agent;
}

// english.langdb with a voiced line 42 and line 1 whose voice is named "42".
LanguageDatabase* MakeDatabase() {
    auto* const database = new LanguageDatabase;
    LanguageResource& voiced = database->mLanguageResources[42];
    voiced.mId = 42;
    voiced.mText = "Evening [tips hat] {loud}";
    voiced.mPrefix = "Hero";
    voiced.mhAnimation = Handle<Animation>(String("mouth.anm"));
    voiced.mFlags.mFlags = LanguageResource::eFlag_IsVoiced | LanguageResource::eFlag_LipsyncIgnoreText;
    LanguageResource& named = database->mLanguageResources[1];
    named.mId = 1;
    named.mText = "[only a comment]";
    named.mhVoiceData = Handle<SoundData>(String("42"));
    return database;
}

} // namespace

// Whatever the arguments, no script function raises a script error, and the controllers, subtitles and
// scene step and end cleanly after the calls. Each input runs in a game of its own: a bare engine for the
// preferences, a cache with english.langdb, face.ptable, mouth.anm and grin.chore, a new script state, and
// street.scene open with the text agents sign and hero, the sign showing a playing subtitle of line 42.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const FuzzInputScope inputScope;
    RegisterMetaClassDescriptions();
    RegisterRenderMetaClassDescriptions();
    RegisterTextMetaClassDescriptions();
    RegisterLangMetaClassDescriptions();
    RegisterChoreDescriptions();
    gTextObjectHooks.MakeFontView = &FuzzTextFont::Make;
    GameEngine* const engine = GameEngine::CreateBare();
    if (!engine)
        FuzzFail("no bare engine could be made");
    ObjCacheManager* const cache = ObjCacheManager::Get();
    InstallSceneSeams();
    ScriptManager::Initialize();
    for (const auto& [name, type] : {std::pair{"face.ptable", GetMetaClassDescription<PhonemeTable>()},
                                     std::pair{"mouth.anm", GetMetaClassDescription<Animation>()},
                                     std::pair{"grin.chore", GetMetaClassDescription<Chore>()}})
        cache->AddObject(String(name), type->New(), type);
    // After mouth.anm: the database's line names it.
    cache->AddObject(String("english.langdb"), MakeDatabase(), GetMetaClassDescription<LanguageDatabase>());
    cache->AddObject(String("text.prop"), new PropertySet(), GetMetaClassDescription<PropertySet>());
    Scene* const street = static_cast<Scene*>(GetMetaClassDescription<Scene>()->New());
    street->SetName(String("street.scene"));
    cache->AddObject(String("street.scene"), street, GetMetaClassDescription<Scene>());
    street->Open();
    Agent* const sign = MakeTextAgent(*street, "sign");
    MakeTextAgent(*street, "hero");
    lua_State* const L = ScriptManager::GetState();
    RequireScriptAgent(L, "sign");
    if (luaL_dostring(L, kLanguageTextCallbacks) != 0)
        FuzzFail(lua_tostring(L, -1));

    {
        const Ptr<PlaybackController> controller = new PlaybackController();
        controller->SetLength(2.0f);
        controller->Play();
        SubtitleLine line;
        line.mbDatabaseLine = true;
        line.mDatabaseLineID = 42;
        const Subtitle* const subtitle = new Subtitle(controller.get(), line, false, sign);
        lua_pushinteger(L, subtitle->GetID());
        lua_setglobal(L, "gLine");
    }
    const std::string script = ScriptCallsOf(data, size, kLanguageTextFunctions, kLanguageTextArguments,
                                             kLanguageTextMaxArguments, kLanguageTextMaxCalls);
    if (luaL_loadstring(L, script.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0)
        FuzzFail(lua_tostring(L, -1));
    lua_settop(L, 0);
    for (int i = 0; i < kLanguageTextFrames; ++i) {
        PlaybackController::UpdateAll(kLanguageTextFrameSeconds, kLanguageTextFrameSeconds);
        Periodic::UpdateAll();
        PropertySet::ProcessModifiedSets();
        ScriptManager::Update();
    }
    Subtitle::EndAll();
    Subtitle::ClearScriptCallbacks();
    RenderObject_Text::SetRenderEmptyChars(false);
    Scene::RemoveAll();
    Scene::UpdateAll();
    PlaybackController::KillAll();
    ScriptManager::Shutdown();
    PlaybackController::FlushPending();
    AgentModules::ReleasePropertySets();
    AgentModules::ResetRegistrations();
    gSceneHooks = SceneHooks{};
    gTextObjectHooks = TextObjectHooks{};
    cache->Shutdown();
    GameEngine::DestroyBare();
    ResetAllSeams();
    gScriptHostSeams = ScriptHostSeams{};
    return 0;
}

// Lines read, cut short and moved between agents; databases chosen and made; localisations switched;
// the sign's text set, paged and revealed.
void FuzzSeeds(std::vector<std::vector<uint8_t>>& out) {
    // SubtitleSetCreateCallback('Grab'); SubtitleGetText(gLine); SubtitleBindDisplayAgent(gLine, 'hero');
    // SubtitleGetTextComments(gLine); AdvanceActiveSubtitles().
    out.push_back({0, 1, 15, 4, 1, 30, 15, 2, 30, 2, 5, 1, 30, 14, 0});
    // LanguageSetDatabase('english'); LanguageGetResource('english', 42);
    // LanguageCreateDatabase('../english'); LanguageSetAnimationFile('english', 42, 'mouth.anm');
    // PhonemeTableAddAnimation('face', 'AA', 'grin.chore').
    out.push_back({17, 1, 6, 22, 2, 6, 27, 20, 1, 8, 28, 3, 6, 27, 11, 29, 3, 10, 13, 12});
    // LocalizationSetEnabled('french', true); LocalizationGetEnabled('FRENCH'); LangSetCurLanguage('a/b');
    // LocalizationClearAll(); LangAdvanceCurrentLine(-1).
    out.push_back({37, 2, 17, 28, 36, 1, 17, 33, 1, 9, 38, 0, 34, 1, 23});
    // TextSet('sign', string.rep('ab ', 200)); TextSetWidth('sign', 1); TextGetNumPages('sign');
    // TextSetCurPage('sign', 1e38); TextCreatePlaybackController('sign'); TextAdvancePage('sign');
    // TextGetLines('sign', 'a [b] {c} [d').
    out.push_back({42, 2, 1, 34, 52, 2, 1, 25, 53, 1, 1, 57, 2, 1, 21, 62, 1, 1, 58, 1, 1, 63, 2, 1, 35});
}
