// A game for the Dlg script functions' tests: the script functions' test game with the Dlg system
// selected, the Dlg manager made (with the node runtimes it installs and the seams through which script
// threads wait on Dlg instances), a dialog "talk.dlog" in the object cache and helpers that add real node
// kinds and children to it.
#pragma once
#include <cstdint>
#include <string>

#include "dialog/DialogSystemChoice.h"
#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNodeExchange.h"
#include "dialog/DlgNodeKinds.h"
#include "dialog/InstallDialogSeams.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/PropertySet.h"
#include "script/ScriptObjectSeams.h"
#include "tests/dialog/DlgGraphBuilding.h"
#include "tests/scriptapi/ScriptApiFixture.h"

namespace dlgscript {

class DlgScriptTest : public cvtest::ScriptApiTest {
protected:
    DlgScriptTest() {
        RegisterLangMetaClassDescriptions();
        RegisterLogicMetaClassDescriptions();
        RegisterDlgDescriptions();
        RegisterDlgNodeKindDescriptions();
        InstallDialogSeams();
        InstallDlgNodeKinds();
        ResetDialogSystemVersion();
        SetDlg20SystemEnabled(true);
        CreateDlgManager();
        mpManager = DlgManager::GetInstance();
        mDlg = new Dlg;
        mDlg->mName = "talk.dlog";
        mhDlg = Handle<Dlg>(mCache.AddObject(String("talk.dlog"), mDlg, GetMetaClassDescription<Dlg>()));
        // Results are gathered here by the scripts' callbacks.
        Eval("heard = '' function Hear(text) heard = heard .. text .. ';' end");
    }
    ~DlgScriptTest() override {
        DestroyDlgManager();
        ClearDlgCallbacks();
        ClearExchangeChoreAgentRemap();
        DlgNodeScript::SetBlockingDefault(false);
        // The kind slots go back to empty: other tests register stand-in kinds of their own.
        for (int32_t id = 1; id <= kDlgLastNodeTypeID; ++id)
            SetDlgNodeKind(id, nullptr, nullptr);
        for (int32_t id = kDlgFirstChildTypeID; id <= kDlgLastChildTypeID; ++id)
            SetDlgChildKind(id, nullptr);
        ResetDialogSystemVersion();
        mhDlg.Clear();
        gScriptObjectSeams = ScriptObjectSeams{};
    }

    // A node of the kind, with the id and name given, after `previous` in its chain when given.
    template <class N> N* Add(const char* id, DlgNode* previous = nullptr) {
        return dlgsys::AddKindNode<N>(*mDlg, id, previous);
    }
    // A child of the kind in the set, whose chain starts at `chainStart`; the owner index is rebuilt.
    template <class C> C* AddChild(DlgChildSet& set, DlgNode& owner, const char* id, const char* chainStart) {
        C* const child = dlgsys::AddKindChild<C>(set, owner, id, chainStart);
        mDlg->RebuildOwnerIndex();
        return child;
    }
    // The node reference string of the object of that id text.
    static std::string Ref(const char* id) { return "dlg_id: " + std::to_string(DlgObjID(id).GetValue()); }
    // Frames of the engine: the Dlg manager steps, then the script host.
    void Frames(int frames) {
        for (int i = 0; i < frames; ++i) {
            mpManager->Update();
            RunFrames(1);
        }
    }
    static std::string Heard() { return Eval("return heard"); }

    DlgManager* mpManager = nullptr;
    Dlg* mDlg = nullptr; // the cache's
    Handle<Dlg> mhDlg;
};

} // namespace dlgscript
