// A Dlg system for the manager, visitor and simple-node tests: the Dlg system selected, the Dlg manager
// made (with the node runtimes it installs), a dialog "talk.dlog" in the object cache, and helpers that
// add real node kinds to it by name.
#pragma once
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "dialog/DialogSystemChoice.h"
#include "dialog/Dlg.h"
#include "dialog/DlgClassInfo.h"
#include "dialog/DlgInstance.h"
#include "dialog/DlgLinearNodes.h"
#include "dialog/DlgManager.h"
#include "dialog/DlgNodeKinds.h"
#include "foundation/Callbacks.h"
#include "game/logic/LogicMetaTypes.h"
#include "lang/LangMetaTypes.h"
#include "object/ObjCacheManager.h"
#include "object/PropertySet.h"
#include "object/RegisterMetaClassDescriptions.h"
#include "script/ScriptManager.h"
#include "tests/dialog/DlgGraphBuilding.h"
#include "tests/script/ScriptHostFixture.h"

namespace dlgsys {

// Records the ids a callback list is called with.
struct IdLog {
    void Called(int32_t id) { mIDs.push_back(id); }
    void Watch(CallbackList& list) {
        list.Add(new MethodOptimizedImpl<IdLog, void(int32_t)>(this, &IdLog::Called));
    }
    std::vector<int32_t> mIDs;
};

class DlgSystemTest : public cvtest::ScriptHostTest {
protected:
    DlgSystemTest() {
        RegisterMetaClassDescriptions();
        RegisterLangMetaClassDescriptions();
        RegisterLogicMetaClassDescriptions();
        RegisterDlgDescriptions();
        RegisterDlgNodeKindDescriptions();
    }
    void SetUp() override {
        InstallDlgNodeKinds();
        ScriptManager::Initialize();
        ResetDialogSystemVersion();
        SetDlg20SystemEnabled(true);
        CreateDlgManager();
        mpManager = DlgManager::GetInstance();
        ASSERT_NE(mpManager, nullptr);
        mDlg = new Dlg;
        mDlg->mName = "talk.dlog";
        mhDlg = Handle<Dlg>(mCache.AddObject(String("talk.dlog"), mDlg, GetMetaClassDescription<Dlg>()));
        ASSERT_EQ(mhDlg.GetObject(), mDlg);
    }
    void TearDown() override {
        DestroyDlgManager();
        ClearDlgCallbacks();
        // The kind slots go back to empty: other tests register stand-in kinds of their own.
        for (int32_t id = 1; id <= kDlgLastNodeTypeID; ++id)
            SetDlgNodeKind(id, nullptr, nullptr);
        for (int32_t id = kDlgFirstChildTypeID; id <= kDlgLastChildTypeID; ++id)
            SetDlgChildKind(id, nullptr);
        ResetDialogSystemVersion();
        ScriptManager::Shutdown();
        mhDlg.Clear();
    }
    Ptr<DlgContext> NewRun(int32_t mode = eDlgMode_Run) {
        return Ptr<DlgContext>(new DlgContext(mhDlg, mode, mpManager, &mState));
    }
    // A node of the kind named `id` (also its name), after `previous` in its chain when given.
    template <class N> N* Add(const char* id, DlgNode* previous = nullptr) {
        return AddKindNode<N>(*mDlg, id, previous);
    }
    int32_t Count(const char* id) { return NewRun()->GetExecutionCount(DlgObjID(id)); }
    // Runs the dialog from the node and steps the manager `frames` times; answers the id.
    int32_t Play(const char* start, int frames = 1) {
        const int32_t id = mpManager->RunDlg(NewRun(), DlgObjID(start), false);
        for (int i = 0; i < frames; ++i)
            mpManager->Update();
        return id;
    }

    ObjCacheManager mCache;
    PropertySet mState;
    Dlg* mDlg = nullptr; // the cache's
    Handle<Dlg> mhDlg;
    DlgManager* mpManager = nullptr;
};

} // namespace dlgsys
