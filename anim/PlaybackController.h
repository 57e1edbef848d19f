// PlaybackController: the clock and volume knob of one playing thing (an animation, a chore, a sound, a
// voice line, a subtitle): time within a length, speed, looping, fades, contribution, priority, a parent
// and child tree, four callback lists, and the mixer entries bound to it. Main thread only.
#pragma once
#include <cstdint>

#include "foundation/CallbackList.h"
#include "foundation/DCArray.h"
#include "foundation/LinkedList.h"
#include "foundation/Ptr.h"
#include "foundation/Symbol.h"
#include "foundation/WeakPointer.h"
#include "scene/ObjOwner.h"

class AnimationMixerValueInfo;
class HandleObjectInfo;
class MetaClassDescription;
class Scene;

// Every controller sits in one global list in creation order. Controllers come from the pool
// "PlaybackController" and are held through Ptr<PlaybackController>, which counts on mRefCount; nothing
// deletes one but the frame step (UpdateAll, FlushPending), which deletes every controller it finds held
// by nobody, whatever it is doing. Each child counts on its parent and the parent on its first child, so
// a tree holds itself: those counts keep a parent only while it is started (playing, paused or held at
// its end) or a script refers to it. A parent that never played or was stopped goes once nothing else
// holds it, and its children run on by themselves.
// Callbacks of the four lists are called with the controller (a PlaybackController* value) and the
// controller's description; any of them may add or remove callbacks of the list being called, itself
// included.
class PlaybackController : public ObjOwner, public ListNode<PlaybackController> {
public:
    enum Flag : uint32_t {
        eCtrl_SkipFlaggedValues = 0x1, // an animation played onto it leaves out its constant values
        eCtrl_Frozen = 0x2,            // not advanced
        eCtrl_SkipAdvance = 0x4,       // the next frame does not advance it (Play, Pause)
        eCtrl_ReachedEnd = 0x8,        // time ran past an end; the next frame step ends it
        eCtrl_Started = 0x10,          // play was asked for
        eCtrl_Held = 0x20,             // paused: time stands
        eCtrl_Looping = 0x40,          // time wraps at the ends
        eCtrl_TimeFromParent = 0x80,   // the effective time is the parent's
        eCtrl_FadingIn = 0x100,        // the running fade came from FadeIn
        eCtrl_FadingOut = 0x200,       // the running fade came from FadeOut: its end ends play
        eCtrl_Fading = 0x400,          // a fade is running
        eCtrl_ScriptLocked = 0x800,    // a script object refers to it
        eCtrl_Finished = 0x1000,       // play has finished (never cleared again)
        eCtrl_Voice = 0x2000,          // voice or language line
        eCtrl_RealTime = 0x8000,       // advanced and faded by the unscaled frame time, its time held at 0
        eCtrl_Music = 0x10000,
        eCtrl_PauseAtEnd = 0x20000, // held at the end instead of finishing
        eCtrl_Drift = 0x40000,      // plays on when scripts let go of it
        eCtrl_Ambient = 0x80000,
        eCtrl_SoundResync = 0x100000, // its sound is set to its time again at the next audio update
        eCtrl_Muted = 0x200000,       // effective contribution 0, not taken from the parent
        eCtrl_PauseAfterFade = 0x800000,
        eCtrl_Active = 0x1000000, // it runs: its bound entries see its effective contribution
    };
    // Fade curves: linear steps by the frame time, or the mean of a ramp and a smoothstep over the fade's
    // time. Any other curve sets the contribution to 0 at every fade step.
    enum FadeCurve : int32_t { eFadeCurve_Linear = 0, eFadeCurve_Smooth = 1 };

    // Length 0, time 0, speed 1, contribution 1, nothing bound; appended to the global list.
    PlaybackController();
    PlaybackController(const PlaybackController&) = delete;
    PlaybackController& operator=(const PlaybackController&) = delete;
    // Leaves its parent and the global list, lets its script object go without stopping or finishing
    // anything, releases its resource locks, deletes its object data, lets the children its object data
    // left go and clears its callback lists.
    ~PlaybackController() override;

    // From the pool "PlaybackController"; null when the pool gives nothing.
    static void* operator new(std::size_t bytes) noexcept;
    static void operator delete(void* p);

    friend void PtrModifyRefCount(PlaybackController* controller, int delta) {
        if (controller)
            controller->mRefCount += delta;
    }
    void ModifyRefCount(int delta) { mRefCount += delta; }
    int32_t GetRefCount() const { return mRefCount; }

    // ---- the frame step ----
    // Advances every controller once (frameTime, or realFrameTime for eCtrl_RealTime ones) when its time
    // is above 0, ends those that reached an end the frame before, then deletes every controller held by
    // nobody, walking again while a walk deleted any.
    static void UpdateAll(float frameTime, float realFrameTime);
    // UpdateAll with both times 0: only the deletions.
    static void FlushPending();
    // Every controller's end callbacks, then Finish; then FlushPending (shutdown).
    static void KillAll();
    // eCtrl_SoundResync on the top controller of every controller (the game resumes from a pause).
    static void MarkTopControllersForSoundResync();
    static PlaybackController* GetFirst();
    static PlaybackController* GetNext(const PlaybackController* controller);
    static int32_t GetCount();

    // ---- values ----
    const Symbol& GetName() const { return mName; }
    void SetName(const Symbol& name) { mName = name; }
    uint32_t GetFlags() const { return mFlags; }
    bool HasFlags(uint32_t flags) const { return (mFlags & flags) != 0; }
    // Option bits for their users (eCtrl_Looping, eCtrl_PauseAtEnd, eCtrl_Drift, eCtrl_Voice...); the
    // state bits are the operations' own.
    void SetFlags(uint32_t flags) { mFlags |= flags; }
    void ClearFlags(uint32_t flags) { mFlags &= ~flags; }
    bool IsActive() const { return HasFlags(eCtrl_Active); }

    float GetLength() const { return mLength; }
    void SetLength(float length) { mLength = length; }
    float GetTime() const { return mTime; }
    // The time the values are sampled at: mTime, or the parent's with eCtrl_TimeFromParent.
    float GetEffectiveTime() const { return mEffectiveTime; }
    // A length of exactly 0 first takes the time as its length. Past the length the time stops at it, or
    // wraps when looping; below 0 it wraps. A time that is not finite, or of magnitude 1e30 or more,
    // stands for 0.
    void SetTime(float time);
    void SetTimePercent(float fraction) { SetTime(mLength * fraction); }
    float GetTimeScale() const { return mTimeScale; }
    void SetTimeScale(float scale) { mTimeScale = scale; }
    // The bound scene's time scale while the scene lives, else 1.0.
    float GetSceneTimeScale() const;
    // mTimeScale times the scene's time scale.
    float GetEffectiveTimeScale() const;
    int32_t GetLoops() const { return mLoops; }

    int32_t GetPriority() const { return mPriority; }
    void SetPriority(int32_t priority);
    float GetAdditiveMix() const { return mAdditiveMix; }
    void SetAdditiveMix(float mix);
    float GetContribution() const { return mContribution; }
    // The own contribution times the parent's effective contribution (0 while muted).
    float GetEffectiveContribution() const { return mEffectiveContribution; }
    // What the bound entries see: the effective contribution while active, else 0.
    float GetAppliedContribution() const { return mAppliedContribution; }
    void SetContribution(float contribution);
    void SetMuted(bool muted);

    // ---- the scene ----
    // The scene whose time scale (its mTimeScale) multiplies the controller's own; none while unset or
    // once the scene is gone.
    void SetScene(Scene* scene);
    Scene* GetScene() const;

    // ---- the tree ----
    PlaybackController* GetParent() const { return mpParent.get(); }
    PlaybackController* GetFirstChild() const { return mpFirstChild.get(); }
    PlaybackController* GetNextSibling() const { return mpNextSibling.get(); }
    // The top of the parent chain; the controller itself without a parent.
    Ptr<PlaybackController> GetTopController();
    // Leaves the current parent, then goes to the front of the new parent's children, takes its time when
    // synchronised and its contribution unless muted, and follows its active state. False, changing
    // nothing, when the parent is this controller or one of its descendants (the tree would close into
    // a ring).
    bool SetParent(PlaybackController* parent);
    // Leaves `parent` (which must be the current parent; otherwise nothing happens): it runs on by itself
    // exactly when it was started. Also the callback the parent's finish calls.
    void DetachFromParent(PlaybackController* parent);
    // Takes the parent's time from now on; nothing without a parent.
    void SyncTimeToParent();

    // ---- play state ----
    void Play();
    void Pause();
    void Stop();
    void Finish();
    // End callbacks, then Finish.
    void Kill();
    void SetRunning(bool running);
    void SetRunningIfChanged(bool running);
    void RunEndCallbacks();
    // Operation 19: scripts let go. A started controller that would play forever (looping or held) stops
    // and finishes, unless it drifts, fades out or has finished already.
    void ReleaseByScripts();

    // ---- fades ----
    void FadeIn(float duration, int32_t curve);
    void FadeOut(float duration, int32_t curve);
    void FadeTo(float duration, float from, float to, bool pauseWhenDone, int32_t curve);
    // One step of the running fade at the controller's effective time, for a controller whose own update
    // does not step it (one never started, following its parent's time); nothing without a fade.
    void UpdateFade(float frameTime) { FadeStep(mEffectiveTime, frameTime); }
    // `from` fades out, `to` fades linearly to `contribution` (-1: the contribution `from` has, 1.0
    // without `from`); flag: the curve of the fade-out, and whether `to` pauses when its fade is done.
    static void CrossFade(PlaybackController* from, PlaybackController* to, float duration,
                          float contribution, int32_t flag);

    // ---- attachments ----
    CallbackList& GetEndCallbacks() { return mEndCallbacks; }
    CallbackList& GetFinishCallbacks() { return mFinishCallbacks; }
    CallbackList& GetStateCallbacks() { return mStateCallbacks; }
    CallbackList& GetFadeEndCallbacks() { return mFadeEndCallbacks; }
    // Locks the cache record while the controller lives.
    void AddResourceLock(HandleObjectInfo* record);
    // Lets go early of one lock AddResourceLock took on the record; nothing when the controller holds none.
    void RemoveResourceLock(HandleObjectInfo* record);
    void ReleaseResourceLocks();
    int32_t GetResourceLockCount() const { return mResourceLocks.GetSize(); }
    // The mixer entries bound to the controller, told of changes of its applied contribution, priority
    // and additive mix.
    void AddBoundEntry(AnimationMixerValueInfo* entry);
    void RemoveBoundEntry(AnimationMixerValueInfo* entry);
    int32_t GetBoundEntryCount() const { return mBoundEntries.GetCount(); }

private:
    template <class> friend struct MetaTypeTable;

    // Advances one controller (step 2 of UpdateAll's walk).
    void Update(float frameTime, float realFrameTime);
    // The first walk's work on one controller whose time is above 0.
    void Step(float frameTime, float realFrameTime);
    void WrapLooping(float& time);
    void FadeStep(float time, float frameTime);
    void StartFade(float from, float to, float duration, int32_t curve);
    void EndFade();
    void PushEffectiveTime(float time);
    void PushEffectiveContribution(float contribution, bool apply);
    void ApplyContribution(float contribution);
    void SetActive(bool active, bool force);
    void SetStarted();
    void ClearStarted();
    void CallList(CallbackList& list);
    // Whether the frame step may delete it: no count on it but its children's, and those only while they
    // no longer keep it (see the class comment).
    bool IsUnheld() const;

    float mEffectiveTime = 0.0f;
    float mEffectiveContribution = 1.0f;
    float mAppliedContribution = 0.0f;
    int32_t mPriority = 0;
    uint32_t mFlags = 0;
    Symbol mName;
    int32_t mRefCount = 0;
    float mLength = 0.0f;
    float mTime = 0.0f;
    float mTimeScale = 1.0f;
    float mContribution = 1.0f;
    float mAdditiveMix = 1.0f;
    int32_t mLoops = 0;
    float mFadeStartTime = 0.0f;
    float mFadeDuration = 0.0f;
    float mFadeFrom = 0.0f;
    float mFadeTo = 0.0f;
    int32_t mFadeCurve = eFadeCurve_Linear;
    DCArray<Ptr<HandleObjectInfo>> mResourceLocks;
    WeakPointer mpScene;
    Ptr<PlaybackController> mpParent;
    Ptr<PlaybackController> mpFirstChild;
    Ptr<PlaybackController> mpNextSibling;
    CallbackList mEndCallbacks;
    CallbackList mFinishCallbacks;
    CallbackList mStateCallbacks;
    CallbackList mFadeEndCallbacks;
    LinkedList<AnimationMixerValueInfo, 1> mBoundEntries;
};

// "class PlaybackController": the members mName, mRefCount, mLength, mTime, mTimeScale, mContribution,
// mAdditiveMix, mFlags, mLoops, mPriority; operations 18 (script lock), 19 (ReleaseByScripts) and 24
// ("Controller"). Reflection makes controllers in their pool and deletes them; it neither constructs one
// in place nor copies one, since the frame step deletes every controller it finds unheld.
template <> MetaClassDescription* GetMetaClassDescription<PlaybackController>();
