// Controller lifetime and trees: deletion by the frame step, the scripts' release, parents and children,
// callbacks that detach themselves or others while their list runs, the bound mixer entries' notices,
// kill-all, resource locks, the seams the library installs, and the description.
#include "anim/InstallAnimSeams.h"
#include "anim/mixers/AnimationMixerBase.h"
#include "anim/mixers/AnimationMixerValueInfo.h"
#include "app/seams/SubsystemSeams.h"
#include "foundation/String.h"
#include "object/HandleObjectInfo.h"
#include "object/MetaClassTable.h"
#include "object/MetaOperation.h"
#include "object/ObjCacheManager.h"
#include "script/ScriptHostSeams.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"
#include "script/ScriptObjectSeams.h"
#include "tests/anim/ControllerTestSupport.h"

using animtest::ControllerTest;
using animtest::Recorder;

namespace {
// Object data that holds a controller.
struct Holder {
    Ptr<PlaybackController> mHeld;
};
} // namespace

template <> struct MetaTypeTable<Holder> { static constexpr const char* kName = "struct animtest::Holder"; };

// A controller that every holder let go of is deleted in the next frame step even while it plays, and
// none of its callbacks runs then. A controller whose last holder was another one's object data goes in
// the same step, though the walk had passed it already.
TEST_F(ControllerTest, UnheldControllersGoInTheNextFrameStep) {
    const int before = PlaybackController::GetCount();
    Recorder recorder;
    {
        const Ptr<PlaybackController> held = Make(1.0f);
        const Ptr<PlaybackController> playing = Make(1.0f, PlaybackController::eCtrl_Looping);
        recorder.Watch(*playing);
        Start(*playing);
        playing->GetObjData<Holder>(Symbol(), true)->mHeld = held;
        recorder.mEvents.clear();
    }
    EXPECT_EQ(PlaybackController::GetCount(), before + 2) << "nothing goes outside the frame step";
    PlaybackController::UpdateAll(0.1f, 0.1f);
    EXPECT_EQ(PlaybackController::GetCount(), before);
    EXPECT_TRUE(recorder.mEvents.empty());
}

// Operation 19, the scripts' release, stops and finishes a started controller that would play forever
// (looping or held), except one that drifts, fades out or has finished.
TEST_F(ControllerTest, ScriptReleaseCases) {
    using C = PlaybackController;
    struct Case {
        const char* name;
        uint32_t flags;
        bool paused;
        bool fadingOut;
        bool finishedAtEnd;
        bool expectStopped;
    };
    const Case cases[] = {
        {"looping", C::eCtrl_Looping, false, false, false, true},
        {"looping, drifting", C::eCtrl_Looping | C::eCtrl_Drift, false, false, false, false},
        {"looping, fading out", C::eCtrl_Looping, false, true, false, false},
        {"playing once", 0, false, false, false, false},
        {"paused", 0, true, false, false, true},
        {"held at its end, finished", C::eCtrl_PauseAtEnd, false, false, true, false},
    };
    MetaClassDescription* const type = GetMetaClassDescription<PlaybackController>();
    for (const Case& c : cases) {
        const Ptr<PlaybackController> controller = Make(1.0f, c.flags);
        Recorder recorder;
        recorder.Watch(*controller);
        if (c.paused)
            controller->Pause();
        else
            Start(*controller);
        if (c.fadingOut)
            controller->FadeOut(5.0f, C::eFadeCurve_Linear);
        if (c.finishedAtEnd) {
            PlaybackController::UpdateAll(2.0f, 2.0f);
            PlaybackController::UpdateAll(0.1f, 0.1f);
            ASSERT_TRUE(controller->HasFlags(C::eCtrl_Finished)) << c.name;
        }
        const int finishesBefore = recorder.Count("finish");
        EXPECT_EQ(RunMetaOperation(controller.get(), type, nullptr, eMetaOp_ScriptLock, nullptr),
                  eMetaOp_Succeed);
        EXPECT_TRUE(controller->HasFlags(C::eCtrl_ScriptLocked)) << c.name;
        EXPECT_EQ(RunMetaOperation(controller.get(), type, nullptr, eMetaOp_ScriptUnlock, nullptr),
                  eMetaOp_Succeed);
        EXPECT_FALSE(controller->HasFlags(C::eCtrl_ScriptLocked)) << c.name;
        EXPECT_EQ(controller->IsActive(), !c.expectStopped) << c.name;
        EXPECT_EQ(recorder.Count("finish") - finishesBefore, c.expectStopped ? 1 : 0) << c.name;
    }
}

// A script object bound to a controller is let go when the controller is deleted: it no longer points at
// it, and the release that unbinding runs neither stops nor finishes the dying controller.
TEST_F(ControllerTest, DeletionLetsTheScriptObjectGo) {
    ScriptObject* const object = new ScriptObject();
    Recorder recorder;
    {
        const Ptr<PlaybackController> controller = Make(1.0f, PlaybackController::eCtrl_Looping);
        Start(*controller);
        object->SetObject(controller.get(), GetMetaClassDescription<PlaybackController>());
        EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_ScriptLocked));
        recorder.Watch(*controller);
    }
    PlaybackController::FlushPending();
    EXPECT_EQ(object->GetObject(), nullptr);
    EXPECT_TRUE(object->IsReleased());
    EXPECT_TRUE(recorder.mEvents.empty());
    ScriptManager::DeleteScriptObject(object);
}

// A child under an inactive parent is inactive even while it plays; it follows the parent's play state and
// its contribution is its own times the parent's. Detached, it runs exactly when it was started.
TEST_F(ControllerTest, ChildrenFollowTheirParent) {
    const Ptr<PlaybackController> parent = Make(5.0f);
    const Ptr<PlaybackController> child = Make(5.0f);
    parent->SetContribution(0.5f);
    child->SetContribution(0.5f);
    child->Play();
    EXPECT_TRUE(child->IsActive());
    ASSERT_TRUE(child->SetParent(parent.get()));
    EXPECT_EQ(parent->GetFirstChild(), child.get());
    EXPECT_FALSE(child->IsActive());
    EXPECT_EQ(child->GetEffectiveContribution(), 0.25f);
    EXPECT_EQ(child->GetAppliedContribution(), 0.0f);
    parent->Play();
    EXPECT_TRUE(child->IsActive());
    EXPECT_EQ(child->GetAppliedContribution(), 0.25f);
    parent->SetMuted(true);
    EXPECT_EQ(child->GetAppliedContribution(), 0.0f);
    parent->SetMuted(false);
    EXPECT_EQ(child->GetAppliedContribution(), 0.25f);
    parent->Stop();
    EXPECT_FALSE(child->IsActive());
    child->DetachFromParent(parent.get());
    EXPECT_EQ(parent->GetFirstChild(), nullptr);
    EXPECT_TRUE(child->IsActive()) << "it had been started";
    EXPECT_EQ(child->GetAppliedContribution(), 0.5f);

    const Ptr<PlaybackController> idle = Make(5.0f);
    ASSERT_TRUE(idle->SetParent(parent.get()));
    parent->Play();
    EXPECT_TRUE(idle->IsActive());
    idle->DetachFromParent(parent.get());
    EXPECT_FALSE(idle->IsActive()) << "never started";
}

// A tree never closes into a ring: a controller cannot become its own ancestor.
TEST_F(ControllerTest, ParentRingsAreRefused) {
    const Ptr<PlaybackController> top = Make(1.0f);
    const Ptr<PlaybackController> middle = Make(1.0f);
    const Ptr<PlaybackController> bottom = Make(1.0f);
    ASSERT_TRUE(middle->SetParent(top.get()));
    ASSERT_TRUE(bottom->SetParent(middle.get()));
    EXPECT_FALSE(top->SetParent(bottom.get()));
    EXPECT_FALSE(top->SetParent(top.get()));
    EXPECT_EQ(top->GetParent(), nullptr);
    EXPECT_EQ(bottom->GetTopController().get(), top.get());
    EXPECT_TRUE(bottom->SetParent(top.get()));
    EXPECT_EQ(middle->GetFirstChild(), nullptr);
}

// A parent that nothing but its children holds (each child counts on its parent) is kept while it is
// started (playing, paused or held at its end) or a script refers to it; one that never played or was
// stopped goes in the next frame step, and its children run on by themselves. With nothing else holding
// them, they go with it.
TEST_F(ControllerTest, ParentsHeldOnlyByTheirChildren) {
    using C = PlaybackController;
    struct Case {
        const char* name;
        uint32_t flags;
        void (*play)(C& parent);
        bool scriptRefers;
        bool kept;
    };
    const auto stopped = [](C& parent) {
        Start(parent);
        parent.Stop();
    };
    const auto toItsEnd = [](C& parent) {
        Start(parent);
        C::UpdateAll(2.0f, 2.0f);
        C::UpdateAll(0.1f, 0.1f);
    };
    const Case cases[] = {
        {"never played", 0, [](C&) {}, false, false},
        {"playing", 0, [](C& parent) { Start(parent); }, false, true},
        {"paused", 0, [](C& parent) { parent.Pause(); }, false, true},
        {"stopped", 0, stopped, false, false},
        {"stopped, a script refers to it", 0, stopped, true, true},
        {"held at its end", C::eCtrl_PauseAtEnd, toItsEnd, false, true},
    };
    MetaClassDescription* const type = GetMetaClassDescription<C>();
    const int before = C::GetCount();
    for (const Case& c : cases) {
        const Ptr<C> child = Make(5.0f);
        child->Play();
        C* parent = nullptr;
        {
            const Ptr<C> held = Make(1.0f, c.flags);
            parent = held.get();
            ASSERT_TRUE(child->SetParent(parent));
            c.play(*parent);
            if (c.scriptRefers)
                RunMetaOperation(parent, type, nullptr, eMetaOp_ScriptLock, nullptr);
        }
        if (c.flags & C::eCtrl_PauseAtEnd) {
            ASSERT_TRUE(parent->HasFlags(C::eCtrl_Held) && parent->HasFlags(C::eCtrl_Finished)) << c.name;
        }
        C::FlushPending();
        EXPECT_EQ(C::GetCount(), before + (c.kept ? 2 : 1)) << c.name;
        EXPECT_EQ(child->GetParent(), c.kept ? parent : nullptr) << c.name;
        EXPECT_EQ(child->GetRefCount(), c.kept ? 2 : 1) << c.name;
        if (!c.kept) {
            EXPECT_TRUE(child->IsActive()) << c.name << ": it had been started";
        } else {
            child->DetachFromParent(parent);
            parent->ClearFlags(C::eCtrl_ScriptLocked);
        }
    }
    C::FlushPending();
    EXPECT_EQ(C::GetCount(), before);
    {
        const Ptr<C> parent = Make(1.0f);
        ASSERT_TRUE(Ptr<C>(Make(1.0f))->SetParent(parent.get()));
    }
    C::FlushPending();
    EXPECT_EQ(C::GetCount(), before) << "a parent and the child only it held";
}

// A parent's finish detaches every child through the finish list, each callback removing itself while the
// list runs; children that were started run on by themselves.
TEST_F(ControllerTest, FinishingParentReleasesEveryChild) {
    const Ptr<PlaybackController> parent = Make(5.0f);
    const Ptr<PlaybackController> first = Make(5.0f);
    const Ptr<PlaybackController> second = Make(5.0f);
    first->Play();
    ASSERT_TRUE(first->SetParent(parent.get()));
    ASSERT_TRUE(second->SetParent(parent.get()));
    Recorder recorder;
    parent->GetFinishCallbacks().Add(NewCallback(&recorder, &Recorder::Finish));
    parent->Play();
    parent->Finish();
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_EQ(second->GetParent(), nullptr);
    EXPECT_EQ(parent->GetFirstChild(), nullptr);
    EXPECT_EQ(recorder.Count("finish"), 1);
    EXPECT_TRUE(first->IsActive());
    EXPECT_FALSE(second->IsActive());
    EXPECT_EQ(parent->GetFinishCallbacks().GetCount(), 1);
}

namespace {
// An end callback that detaches itself or another callback of the same list.
struct Detacher {
    PlaybackController* mpController = nullptr;
    int mCalls = 0;
    void RemoveSelf(PlaybackController*) {
        ++mCalls;
        Detacher* const self = this;
        const auto like = NewCallback(self, &Detacher::RemoveSelf);
        mpController->GetEndCallbacks().Remove(like);
        delete like;
    }
    void RemoveOther(PlaybackController*) {
        ++mCalls;
        const auto like = NewCallback(mpOther, &Detacher::Count);
        mpController->GetEndCallbacks().Remove(like);
        delete like;
    }
    void Count(PlaybackController*) { ++mCalls; }
    Detacher* mpOther = nullptr;
};
} // namespace

// Callbacks may remove themselves or a later callback while their list runs: the walk goes on over what
// is left, and a removed callback is not called.
TEST_F(ControllerTest, CallbacksDetachingDuringTheirWalk) {
    const Ptr<PlaybackController> controller = Make(1.0f);
    Detacher self;
    Detacher remover;
    Detacher removed;
    Detacher last;
    for (Detacher* d : {&self, &remover, &removed, &last})
        d->mpController = controller.get();
    remover.mpOther = &removed;
    controller->GetEndCallbacks().Add(NewCallback(&self, &Detacher::RemoveSelf));
    controller->GetEndCallbacks().Add(NewCallback(&remover, &Detacher::RemoveOther));
    controller->GetEndCallbacks().Add(NewCallback(&removed, &Detacher::Count));
    controller->GetEndCallbacks().Add(NewCallback(&last, &Detacher::Count));
    controller->RunEndCallbacks();
    EXPECT_EQ(self.mCalls, 1);
    EXPECT_EQ(remover.mCalls, 1);
    EXPECT_EQ(removed.mCalls, 0);
    EXPECT_EQ(last.mCalls, 1);
    EXPECT_EQ(controller->GetEndCallbacks().GetCount(), 2);
}

namespace {
// An end callback that lets go of another controller and flushes the pending deletions inside the walk.
struct Releaser {
    Ptr<PlaybackController> mOther;
    void OnEnd(PlaybackController*) {
        mOther = nullptr;
        PlaybackController::FlushPending();
    }
};
} // namespace

// A callback run by the frame step may release and flush controllers, the next one in the list included;
// the walk goes on safely and every unheld controller is gone at its end.
TEST_F(ControllerTest, CallbacksReleasingControllersDuringTheFrameStep) {
    PlaybackController::FlushPending();
    const int before = PlaybackController::GetCount();
    Releaser releaser;
    {
        const Ptr<PlaybackController> ending = Make(1.0f);
        releaser.mOther = Make(1.0f);
        Start(*ending);
        ending->SetTime(1.0f);
        ending->GetEndCallbacks().Add(NewCallback(&releaser, &Releaser::OnEnd));
        PlaybackController::UpdateAll(0.5f, 0.5f);
        PlaybackController::UpdateAll(0.5f, 0.5f);
        EXPECT_EQ(releaser.mOther.get(), nullptr);
    }
    PlaybackController::UpdateAll(0.5f, 0.5f);
    EXPECT_EQ(PlaybackController::GetCount(), before);
}

namespace {
// Finish callbacks of a controller that only its owner holds: the owner lets go of it when it finishes
// (as the animation player does), a later one flushes the pending deletions (as removing a scene does),
// and a last one only notes that it ran.
struct LastHolder {
    Ptr<PlaybackController> mHeld;
    int mLaterCalls = 0;
    void LetGo(PlaybackController*) { mHeld = nullptr; }
    void Flush(PlaybackController*) { PlaybackController::FlushPending(); }
    void Later(PlaybackController*) { ++mLaterCalls; }
};
} // namespace

// A flush inside a controller's own callbacks never deletes the controller they run on, even when its
// last holder let go of it there: every callback of the list still runs, the controller ends finished,
// and the next frame step deletes it.
TEST_F(ControllerTest, FlushInsideItsOwnCallbacksKeepsTheController) {
    PlaybackController::FlushPending();
    const int before = PlaybackController::GetCount();
    for (const bool byFadeOut : {false, true}) {
        LastHolder owner;
        owner.mHeld = Make(1.0f);
        PlaybackController* const controller = owner.mHeld.get();
        Start(*controller);
        controller->GetFinishCallbacks().Add(NewCallback(&owner, &LastHolder::LetGo));
        controller->GetFinishCallbacks().Add(NewCallback(&owner, &LastHolder::Flush));
        controller->GetFinishCallbacks().Add(NewCallback(&owner, &LastHolder::Later));
        if (byFadeOut)
            controller->FadeOut(0.0f, PlaybackController::eFadeCurve_Linear);
        else
            controller->Kill();
        EXPECT_EQ(owner.mLaterCalls, 1) << byFadeOut;
        EXPECT_EQ(PlaybackController::GetCount(), before + 1) << byFadeOut;
        EXPECT_TRUE(controller->HasFlags(PlaybackController::eCtrl_Finished)) << byFadeOut;
        EXPECT_FALSE(controller->IsActive()) << byFadeOut;
        PlaybackController::UpdateAll(0.1f, 0.1f);
        EXPECT_EQ(PlaybackController::GetCount(), before) << byFadeOut;
    }
}

namespace {
struct TestMixer : AnimationMixerBase {
    MetaClassDescription* GetValueDescription() const override { return nullptr; }
    void ComputeValue(void*, PlaybackController*, float, const float*) override {}
};
} // namespace

// The bound entries hear of changes that can move them in their mixer, and only of real changes: the
// applied contribution crossing 1e-5 (play and stop included), any new priority, the additive mix
// crossing 1.0. Each marks the entry's mixer and every enclosing mixer for a sort.
TEST_F(ControllerTest, BoundEntriesMarkTheirMixers) {
    TestMixer outer;
    TestMixer inner;
    inner.SetParentMixer(&outer);
    const Ptr<PlaybackController> controller = Make(1.0f);
    AnimationMixerValueInfo entry;
    entry.mpMixer = &inner;
    entry.mpController = controller;
    controller->AddBoundEntry(&entry);
    EXPECT_EQ(controller->GetBoundEntryCount(), 1);

    struct Step {
        const char* name;
        void (*change)(PlaybackController&);
        bool expectMarked;
    };
    const Step steps[] = {
        {"play", [](PlaybackController& c) { c.Play(); }, true},
        {"down to 1e-5", [](PlaybackController& c) { c.SetContribution(1e-5f); }, false},
        {"below 1e-5", [](PlaybackController& c) { c.SetContribution(0.5e-5f); }, true},
        {"back up", [](PlaybackController& c) { c.SetContribution(0.7f); }, true},
        {"priority", [](PlaybackController& c) { c.SetPriority(3); }, true},
        {"same priority", [](PlaybackController& c) { c.SetPriority(3); }, false},
        {"additive mix below 1", [](PlaybackController& c) { c.SetAdditiveMix(0.999f); }, true},
        {"additive mix lower", [](PlaybackController& c) { c.SetAdditiveMix(0.5f); }, false},
        {"additive mix full", [](PlaybackController& c) { c.SetAdditiveMix(1.0f); }, true},
        {"stop", [](PlaybackController& c) { c.Stop(); }, true},
        {"contribution while stopped", [](PlaybackController& c) { c.SetContribution(0.0f); }, false},
    };
    for (const Step& s : steps) {
        outer.mFlags = 0;
        inner.mFlags = 0;
        s.change(*controller);
        EXPECT_EQ(inner.HasFlags(eValueNeedsSort), s.expectMarked) << s.name;
        EXPECT_EQ(outer.HasFlags(eValueNeedsSort), s.expectMarked) << s.name;
    }
    controller->RemoveBoundEntry(&entry);
    EXPECT_EQ(controller->GetBoundEntryCount(), 0);
}

// Kill-all runs every controller's end callbacks and finishes it, then deletes the unheld ones; the
// resume from a pause marks the top of every tree for a sound resync.
TEST_F(ControllerTest, KillAllAndSoundResync) {
    ASSERT_EQ(PlaybackController::GetCount(), 0);
    const Ptr<PlaybackController> parent = Make(1.0f);
    const Ptr<PlaybackController> child = Make(1.0f);
    ASSERT_TRUE(child->SetParent(parent.get()));
    PlaybackController::MarkTopControllersForSoundResync();
    EXPECT_TRUE(parent->HasFlags(PlaybackController::eCtrl_SoundResync));
    EXPECT_FALSE(child->HasFlags(PlaybackController::eCtrl_SoundResync));

    Recorder recorder;
    recorder.Watch(*parent);
    Start(*parent);
    PlaybackController::KillAll();
    EXPECT_LT(recorder.IndexOf("end"), recorder.IndexOf("finish"));
    EXPECT_TRUE(parent->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_TRUE(child->HasFlags(PlaybackController::eCtrl_Finished));
    EXPECT_EQ(child->GetParent(), nullptr) << "its parent's finish let it go";
}

// The description: the stored members in order, the name scripts see, and whole controllers made and
// deleted through it.
TEST(PlaybackControllerMeta, Description) {
    MetaClassDescription* const type = GetMetaClassDescription<PlaybackController>();
    EXPECT_EQ(type->GetTypeName(), "PlaybackController");
    const char* const expected[] = {"mName",         "mRefCount",    "mLength", "mTime",  "mTimeScale",
                                    "mContribution", "mAdditiveMix", "mFlags",  "mLoops", "mPriority"};
    const MetaMemberDescription* member = type->mpFirstMember;
    for (const char* name : expected) {
        ASSERT_NE(member, nullptr) << name;
        EXPECT_STREQ(member->mpName, name);
        member = member->mpNextMember;
    }
    EXPECT_EQ(member, nullptr);

    const int before = PlaybackController::GetCount();
    void* const made = type->New();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(PlaybackController::GetCount(), before + 1);
    String name;
    EXPECT_EQ(RunMetaOperation(made, type, nullptr, eMetaOp_GetObjectName, &name), eMetaOp_Succeed);
    EXPECT_EQ(name, "Controller");
    static_cast<PlaybackController*>(made)->SetTime(0.75f);
    const MetaMemberDescription* const time = type->GetMemberDescription("mTime");
    ASSERT_NE(time, nullptr);
    EXPECT_EQ(*reinterpret_cast<const float*>(static_cast<const char*>(made) + time->mOffset), 0.75f);
    type->Delete(made);
    EXPECT_EQ(PlaybackController::GetCount(), before);
}

// The library's installer gives the frame step, shutdown and the script host their controller calls: a
// waiting script thread counts on the controller and hears its end callbacks.
TEST_F(ControllerTest, SeamsReachTheControllers) {
    InstallAnimSeams();
    EXPECT_EQ(gAnimSeams.PlaybackControllerUpdateAll, &PlaybackController::UpdateAll);
    EXPECT_EQ(gAnimSeams.PlaybackControllerKillAll, &PlaybackController::KillAll);
    EXPECT_EQ(gAnimSeams.PlaybackControllerFlushPending, &PlaybackController::FlushPending);
    EXPECT_EQ(gAnimSeams.MarkTopControllersForSoundResync,
              &PlaybackController::MarkTopControllersForSoundResync);
    EXPECT_EQ(gScriptHostSeams.PlaybackControllerFlushPending, &PlaybackController::FlushPending);
    const Ptr<PlaybackController> controller = Make(1.0f);
    gScriptObjectSeams.PlaybackControllerModifyRefCount(controller.get(), 1);
    EXPECT_EQ(controller->GetRefCount(), 2);
    gScriptObjectSeams.PlaybackControllerModifyRefCount(controller.get(), -1);
    EXPECT_EQ(controller->GetRefCount(), 1);
    EXPECT_EQ(gScriptObjectSeams.PlaybackControllerGetEndCallbacks(controller.get()),
              &controller->GetEndCallbacks());
    EXPECT_EQ(gScriptObjectSeams.PlaybackControllerGetEndCallbacks(nullptr), nullptr);
}

// A controller keeps the records it locks locked while it lives, and lets them go when it is deleted.
TEST_F(ControllerTest, ResourceLocksLastAsLongAsTheController) {
    ObjCacheManager cache;
    MetaClassDescription* const type = GetMetaClassDescription<Holder>();
    HandleObjectInfo* const first = cache.AddObject(String("first.holder"), type->New(), type);
    HandleObjectInfo* const second = cache.AddObject(String("second.holder"), type->New(), type);
    {
        const Ptr<PlaybackController> controller = Make(1.0f);
        for (int i = 0; i < 12; ++i)
            controller->AddResourceLock(i % 2 ? first : second);
        controller->AddResourceLock(nullptr);
        EXPECT_EQ(controller->GetResourceLockCount(), 12);
        EXPECT_EQ(first->mLockCount, 6);
        EXPECT_EQ(second->mLockCount, 6);
    }
    PlaybackController::FlushPending();
    EXPECT_EQ(first->mLockCount, 0);
    EXPECT_EQ(second->mLockCount, 0);
}
