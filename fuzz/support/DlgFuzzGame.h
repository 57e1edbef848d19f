// The game the Dlg fuzz targets play in: the types described, an object cache, the dialog seams and node
// kinds, a script state and a new Dlg manager, torn down in full again so that every input starts from
// nothing.
#pragma once
#include "anim/PlaybackController.h"
#include "app/seams/Seams.h"
#include "chore/ChoreMeta.h"
#include "dialog/DialogSystemChoice.h"
#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgNodeKinds.h"
#include "dialog/InstallDialogSeams.h"
#include "foundation/ScratchBuffer.h"
#include "foundation/Thread.h"
#include "fuzz/support/FuzzTarget.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/ObjCacheManager.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "render/objects/TextSources.h"
#include "scene/SceneHooks.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/ScriptObjectSeams.h"

// The types are described before the cache is made.
struct DlgFuzzGameTypes {
    DlgFuzzGameTypes() {
        RecordMainThread();
        FastTempBuffer::GetPos();
        RegisterMetaClassDescriptions();
        RegisterLangMetaClassDescriptions();
        RegisterLogicMetaClassDescriptions();
        RegisterChoreDescriptions();
        RegisterDlgDescriptions();
        RegisterDlgNodeKindDescriptions();
    }
};

class DlgFuzzGame : private DlgFuzzGameTypes {
public:
    DlgFuzzGame() {
        InstallDialogSeams();
        InstallDlgNodeKinds();
        ScriptManager::Initialize();
        ResetDialogSystemVersion();
        SetDlg20SystemEnabled(true);
        CreateDlgManager();
        mpManager = DlgManager::GetInstance();
        if (!mpManager)
            FuzzFail("no Dlg manager");
    }
    ~DlgFuzzGame() {
        DestroyDlgManager();
        ClearDlgCallbacks();
        ClearExchangeChoreAgentRemap();
        DlgNodeScript::SetBlockingDefault(false);
        for (int32_t id = 1; id <= kDlgLastNodeTypeID; ++id)
            SetDlgNodeKind(id, nullptr, nullptr);
        for (int32_t id = kDlgFirstChildTypeID; id <= kDlgLastChildTypeID; ++id)
            SetDlgChildKind(id, nullptr);
        ResetDialogSystemVersion();
        PlaybackController::KillAll();
        ScriptManager::Shutdown();
        PlaybackController::FlushPending();
        gSceneHooks = SceneHooks{};
        gScriptObjectSeams = ScriptObjectSeams{};
        gTextSourceHooks = TextSourceHooks{};
        mCache.Shutdown();
        ResetAllSeams();
        gScriptHostSeams = ScriptHostSeams{};
    }
    DlgFuzzGame(const DlgFuzzGame&) = delete;
    DlgFuzzGame& operator=(const DlgFuzzGame&) = delete;

    // One frame of the given length: the Dlg manager, the controllers and the script threads.
    void Frame(float seconds) {
        mpManager->Update();
        PlaybackController::UpdateAll(seconds, seconds);
        ScriptManager::Update();
    }

    ObjCacheManager mCache;
    DlgManager* mpManager = nullptr;
};
