// PlaybackController: its pool, the global list, its end, and the frame step that advances every
// controller and deletes those nobody holds.
#include "anim/PlaybackController.h"

#include <cmath>
#include <new>

#include "scene/Scene.h"
#include "foundation/PoolElementSizes.h"
#include "foundation/Prefetch.h"
#include "foundation/SizeClassPool.h"
#include "object/HandleObjectInfo.h"
#include "script/ScriptManager.h"
#include "script/ScriptObject.h"

static_assert(sizeof(PlaybackController) <= kPlaybackControllerPoolElementBytes,
              "a controller must fit the elements of its pool");

namespace {

constexpr const char* kPoolName = "PlaybackController";

LinkedList<PlaybackController>& Controllers() {
    static LinkedList<PlaybackController> sControllers;
    return sControllers;
}

} // namespace

void* PlaybackController::operator new(std::size_t bytes) noexcept {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kPoolName);
    return pool ? pool->Alloc(static_cast<int>(bytes), kPoolName) : nullptr;
}

void PlaybackController::operator delete(void* p) {
    static SizeClassPool* const pool = SizeClassPool::FindByName(kPoolName);
    if (p)
        pool->Free(p);
}

PlaybackController::PlaybackController() {
    Controllers().PushTail(this);
}

PlaybackController::~PlaybackController() {
    if (PlaybackController* const parent = mpParent.get())
        DetachFromParent(parent);
    Controllers().Remove(this);
    if (HasFlags(eCtrl_ScriptLocked)) {
        // Unbinding runs the scripts' release on the controller; a controller that goes is past playing,
        // and its deletion runs none of its callbacks.
        mFlags |= eCtrl_Finished;
        if (const Ptr<ScriptObject> object = ScriptManager::FindScriptObject(this)) {
            object->SetObject(nullptr, nullptr);
            object->ReleaseToCollector(ScriptManager::GetState(), false);
        }
        mFlags &= ~eCtrl_ScriptLocked;
    }
    ReleaseResourceLocks();
    DeleteAllObjData();
    // A parent goes while children its object data did not end still count on it: they must let go of it.
    while (PlaybackController* const child = mpFirstChild.get())
        child->DetachFromParent(this);
    mFadeEndCallbacks.Clear();
    mStateCallbacks.Clear();
    mFinishCallbacks.Clear();
    mEndCallbacks.Clear();
    mpNextSibling = nullptr;
    mpFirstChild = nullptr;
    mpParent = nullptr;
    mpScene.Assign(nullptr);
}

PlaybackController* PlaybackController::GetFirst() {
    return Controllers().GetHead();
}

PlaybackController* PlaybackController::GetNext(const PlaybackController* controller) {
    return controller ? LinkedList<PlaybackController>::GetNext(controller) : nullptr;
}

int32_t PlaybackController::GetCount() {
    return Controllers().GetCount();
}

void PlaybackController::SetScene(Scene* scene) {
    mpScene.Assign(scene);
}

Scene* PlaybackController::GetScene() const {
    // Only scenes are ever assigned.
    return static_cast<Scene*>(mpScene.GetObject());
}

float PlaybackController::GetSceneTimeScale() const {
    const Scene* const scene = GetScene();
    return scene ? scene->GetTimeScale() : 1.0f;
}

float PlaybackController::GetEffectiveTimeScale() const {
    return mTimeScale * GetSceneTimeScale();
}

void PlaybackController::AddResourceLock(HandleObjectInfo* record) {
    if (!record)
        return;
    // Grows by max(10, capacity): few controllers lock anything, and those that do lock several.
    constexpr int kMinLockGrowth = 10;
    if (mResourceLocks.GetSize() == mResourceLocks.GetCapacity()) {
        const int capacity = mResourceLocks.GetCapacity();
        mResourceLocks.Reserve(capacity + (capacity > kMinLockGrowth ? capacity : kMinLockGrowth));
    }
    record->ModifyLockCount(1);
    mResourceLocks.PushBack(Ptr<HandleObjectInfo>(record));
}

void PlaybackController::RemoveResourceLock(HandleObjectInfo* record) {
    for (int i = mResourceLocks.GetSize() - 1; i >= 0; --i)
        if (mResourceLocks[i].get() == record) {
            record->ModifyLockCount(-1);
            mResourceLocks.RemoveElement(i);
            return;
        }
}

void PlaybackController::ReleaseResourceLocks() {
    for (Ptr<HandleObjectInfo>& record : mResourceLocks)
        record->ModifyLockCount(-1);
    mResourceLocks.Clear();
}

// ---- the frame step ----

bool PlaybackController::IsUnheld() const {
    int32_t childCounts = 0;
    for (const PlaybackController* child = GetFirstChild(); child; child = child->GetNextSibling())
        ++childCounts;
    if (mRefCount != childCounts)
        return false;
    return childCounts == 0 || !HasFlags(eCtrl_Started | eCtrl_ScriptLocked);
}

void PlaybackController::UpdateAll(float frameTime, float realFrameTime) {
    bool firstWalk = true;
    for (;;) {
        int deleted = 0;
        PlaybackController* controller = GetFirst();
        while (controller) {
            // The callbacks of one controller may run scripts that create, release or flush controllers:
            // the walk holds this controller and the next while it works, so neither can go under it.
            Ptr<PlaybackController> held(controller);
            const Ptr<PlaybackController> next(GetNext(controller));
            // Once many play, controllers lie apart and each step would wait on its own lines: the one
            // after next is asked for now (next's own were asked for a step ago). A hint only.
            if (const PlaybackController* const later = next ? GetNext(next.get()) : nullptr)
                PrefetchBytesForRead(later, sizeof(PlaybackController));
            if (firstWalk)
                controller->Step(frameTime, realFrameTime);
            held = nullptr;
            if (controller->IsUnheld()) {
                delete controller;
                ++deleted;
            }
            controller = next.get();
        }
        firstWalk = false;
        if (deleted == 0)
            return;
    }
}

void PlaybackController::Step(float frameTime, float realFrameTime) {
    const float dt = HasFlags(eCtrl_RealTime) ? realFrameTime : frameTime;
    if (!(dt > 0.0f))
        return;
    if (HasFlags(eCtrl_SkipAdvance)) {
        mFlags &= ~eCtrl_SkipAdvance;
    } else if (HasFlags(eCtrl_ReachedEnd)) {
        RunEndCallbacks();
        mFlags &= ~eCtrl_ReachedEnd;
        // Held at the end: finished, but still holding its last pose.
        if (HasFlags(eCtrl_Held))
            mFlags |= eCtrl_Finished;
        else
            Finish();
    } else {
        Update(frameTime, realFrameTime);
    }
}

void PlaybackController::Update(float frameTime, float realFrameTime) {
    // Below this a controller has nothing to play: advancing it ends it.
    constexpr float kMinPlayableLength = 0.0001f;
    if (!HasFlags(eCtrl_Started) || HasFlags(eCtrl_Held | eCtrl_Frozen))
        return;
    if (mLength < kMinPlayableLength) {
        RunEndCallbacks();
        Finish();
        return;
    }
    const bool realTime = HasFlags(eCtrl_RealTime);
    const float advance = (realTime ? realFrameTime : frameTime) * mTimeScale * GetSceneTimeScale();
    float time = advance + mEffectiveTime;
    // A controller that runs while the game's time stands fades on the unscaled frame time too; otherwise
    // its fades would stand with the game's time, and a fade-out would never end its play.
    FadeStep(time, realTime ? realFrameTime : frameTime);
    if (realTime) {
        // Its time stays at 0: the running fade's start moves back by the advance instead, so that the
        // smooth curve measures the time gone by since the fade began.
        if (HasFlags(eCtrl_Fading))
            mFadeStartTime -= advance;
        time = 0.0f;
    }
    if (time >= 0.0f && time <= mLength) {
        SetTime(time);
    } else if (HasFlags(eCtrl_Looping)) {
        WrapLooping(time);
        SetTime(time);
    } else if (time > mLength) {
        SetTime(mLength);
        mFlags |= eCtrl_ReachedEnd;
        if (HasFlags(eCtrl_PauseAtEnd))
            mFlags |= eCtrl_Held;
    } else if (time < 0.0f) {
        // Played backwards to the start: ended, never held there.
        SetTime(0.0f);
        mFlags |= eCtrl_ReachedEnd;
    }
}

// Counts whole lengths off a time past an end in the direction of play, one length at a time as far as
// that stays cheap and exact; beyond, the rest at once (a huge speed would otherwise spin here, and
// subtracting a length from a large float may change nothing at all).
void PlaybackController::WrapLooping(float& time) {
    constexpr int kMaxSteppedLoops = 64;
    const float length = mLength;
    const auto countLoops = [this](double loops) {
        const double total = double(mLoops) + loops;
        mLoops = total >= double(INT32_MAX) ? INT32_MAX : int32_t(total);
    };
    if (!std::isfinite(time))
        return; // SetTime turns it into 0
    if (mTimeScale > 0.0f && time > length) {
        for (int step = 0; time > length && step < kMaxSteppedLoops; ++step) {
            time -= length;
            ++mLoops;
            mFadeStartTime -= length;
        }
        if (time > length) {
            const double loops = std::ceil((double(time) - length) / length);
            time = float(double(time) - loops * length);
            mFadeStartTime = float(double(mFadeStartTime) - loops * length);
            countLoops(loops);
        }
    } else if (mTimeScale <= 0.0f && time < 0.0f) {
        for (int step = 0; time < 0.0f && step < kMaxSteppedLoops; ++step) {
            time += length;
            ++mLoops;
        }
        if (time < 0.0f) {
            const double loops = std::ceil(-double(time) / length);
            time = float(double(time) + loops * length);
            countLoops(loops);
        }
    }
}

void PlaybackController::FlushPending() {
    UpdateAll(0.0f, 0.0f);
}

void PlaybackController::KillAll() {
    for (PlaybackController* controller = GetFirst(); controller;) {
        const Ptr<PlaybackController> held(controller);
        const Ptr<PlaybackController> next(GetNext(controller));
        controller->Kill();
        controller = next.get();
    }
    FlushPending();
}

void PlaybackController::MarkTopControllersForSoundResync() {
    for (PlaybackController* controller = GetFirst(); controller; controller = GetNext(controller))
        controller->GetTopController()->mFlags |= eCtrl_SoundResync;
}
