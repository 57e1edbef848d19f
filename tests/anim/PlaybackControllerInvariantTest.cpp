// Controllers under long random runs of the public operations and the frame step, with callbacks on every
// list that play, stop, finish, kill, re-parent, restart or flush controllers (their own or others) while
// their list runs: after every operation each controller keeps the controller's invariants.
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "tests/anim/ControllerTestSupport.h"

using animtest::ControllerTest;

namespace {

using C = PlaybackController;

// The broken invariant of the first controller that breaks one, else empty.
std::string BrokenInvariant(const std::vector<Ptr<C>>& controllers) {
    for (size_t i = 0; i < controllers.size(); ++i) {
        const C& c = *controllers[i];
        const std::string which = "controller " + std::to_string(i) + ": ";
        // Compared exactly, unlike the contribution check further down, which recomputes a product
        // and so allows 1e-6. An inactive controller must show its entries exactly zero.
        if (c.IsActive() && c.GetAppliedContribution() != c.GetEffectiveContribution())
            return which + "active, but its entries do not see its effective contribution";
        if (!c.IsActive() && c.GetAppliedContribution() != 0.0f)
            return which + "not active, but its entries see a contribution";
        // One level is enough for a tree, since each listed controller is compared with its own
        // parent. The parent itself may have lost its place in the list and live on through its
        // children.
        if (c.GetParent() && c.GetParent()->IsActive() != c.IsActive())
            return which + "its active state is not its parent's";
        if (!c.GetParent() && c.IsActive() != c.HasFlags(C::eCtrl_Started))
            return which + "at the top, active and started differ";
        // The flag demands nothing of a controller without a parent.
        if (c.GetParent() && c.HasFlags(C::eCtrl_TimeFromParent) &&
            c.GetEffectiveTime() != c.GetParent()->GetEffectiveTime())
            return which + "takes its time from its parent, but its effective time differs";
        // Muting wins over everything else. The parent's effective value already includes its own
        // ancestors and muting, so one multiplication covers the chain: 0.5 under a parent at 0.5
        // expects 0.25.
        const float expected = c.HasFlags(C::eCtrl_Muted) ? 0.0f
                               : c.GetParent()
                                   ? c.GetContribution() * c.GetParent()->GetEffectiveContribution()
                                   : c.GetContribution();
        if (std::fabs(expected - c.GetEffectiveContribution()) > 1e-6f)
            return which + "effective contribution " + std::to_string(c.GetEffectiveContribution()) +
                   ", expected " + std::to_string(expected);
    }
    return std::string();
}

// A callback that works on a random controller of the run, at most a few calls deep.
struct Meddler {
    std::vector<Ptr<C>>* mpControllers;
    // Shared with the run's own loop, so draws made inside callbacks shift the operations that
    // follow, yet the same seed replays both.
    std::mt19937* mpRandom;
    int mDepth = 0;

    void Meddle(PlaybackController*) {
        constexpr int kMaxDepth = 2;
        // Bodies run at depths 0, 1 and 2, and a fourth nested call returns at once. Without the
        // limit, operations that trigger callbacks could recurse without end.
        if (mDepth > kMaxDepth || mpControllers->empty())
            return;
        ++mDepth;
        std::mt19937& random = *mpRandom;
        // Plain references suffice because no callback changes the vector, whose entries keep both
        // controllers held. Both draws may pick the same controller, or the one whose list is
        // running.
        C& a = *(*mpControllers)[random() % mpControllers->size()];
        C& b = *(*mpControllers)[random() % mpControllers->size()];
        switch (random() % 10) {
        case 0:
            a.Play();
            break;
        case 1:
            a.Stop();
            break;
        case 2:
            a.Finish();
            break;
        case 3:
            a.SetParent(&b);
            break;
        case 4:
            if (a.GetParent())
                a.DetachFromParent(a.GetParent());
            break;
        case 5:
            a.SetTime(0.0f);
            a.Play();
            break;
        case 6:
            a.FadeOut(0.5f, C::eFadeCurve_Linear);
            break;
        case 7:
            a.Kill();
            break;
        case 8:
            a.SyncTimeToParent();
            break;
        default:
            // Flushes while a list is running, possibly that of a controller just let go of.
            C::FlushPending();
            break;
        }
        --mDepth;
    }

    void Watch(C& controller) {
        // Each callback keeps a raw pointer to this Meddler, so the lists must be cleared before
        // it goes out of scope.
        for (CallbackList* list : {&controller.GetEndCallbacks(), &controller.GetFinishCallbacks(),
                                   &controller.GetFadeEndCallbacks(), &controller.GetStateCallbacks()})
            list->Add(NewCallback(this, &Meddler::Meddle));
    }
};

// Empties the lists completely, including callbacks that this test did not add, such as those by
// which a parent's finish detaches its children.
void ForgetCallbacks(C& controller) {
    for (CallbackList* list : {&controller.GetEndCallbacks(), &controller.GetFinishCallbacks(),
                               &controller.GetFadeEndCallbacks(), &controller.GetStateCallbacks()})
        list->Clear();
}

} // namespace

TEST_F(ControllerTest, RandomRunsKeepTheInvariants) {
    constexpr int kRuns = 1000;
    constexpr int kSteps = 40;
    constexpr int kControllers = 4;
    constexpr int kReplaceOneIn = 23;
    for (int run = 0; run < kRuns; ++run) {
        // The run number is the seed, so the number in a failure message is enough to replay that
        // run.
        std::mt19937 random(run);
        std::vector<Ptr<C>> controllers;
        Meddler meddler{&controllers, &random};
        for (int i = 0; i < kControllers; ++i) {
            // Lengths are 1, 2, 3 and 4, and the controllers at indices 1 and 3 loop.
            controllers.push_back(Make(1.0f + float(i), (i & 1) ? uint32_t(C::eCtrl_Looping) : 0u));
            meddler.Watch(*controllers.back());
        }
        std::string steps;
        for (int step = 0; step < kSteps; ++step) {
            // Values 14 and 15 both reach the default case, so about one step in eight advances
            // the frame.
            const int operation = int(random() % 16);
            const size_t ai = random() % kControllers;
            C& a = *controllers[ai];
            C& b = *controllers[random() % kControllers];
            const float f = float(random() % 5) * 0.25f; // 0, 0.25, 0.5, 0.75, 1
            const bool yes = random() % 2 != 0;
            const int curve = int(random() % 2);
            // Logged before the operation runs, so the failing one is last in the message: "10@2"
            // is SetParent on controller 2. The other arguments and the callbacks' draws are not
            // logged.
            steps += std::to_string(operation) + "@" + std::to_string(ai) + " ";
            switch (operation) {
            case 0:
                a.Play();
                break;
            case 1:
                a.Pause();
                break;
            case 2:
                a.Stop();
                break;
            case 3:
                a.Finish();
                break;
            case 4:
                a.SetContribution(f);
                break;
            case 5:
                a.SetMuted(yes);
                break;
            case 6:
                a.FadeIn(f, curve);
                break;
            case 7:
                a.FadeOut(f, curve);
                break;
            case 8:
                // With f at 0.5 this passes 0.25 and 0.75; with f at 1 both are 0.5.
                a.FadeTo(f, 0.5f * f, 1.0f - 0.5f * f, yes, curve);
                break;
            case 9:
                C::CrossFade(&a, &b, f, yes ? -1.0f : f, curve);
                break;
            case 10:
                a.SetParent(&b);
                break;
            case 11:
                if (a.GetParent())
                    a.DetachFromParent(a.GetParent());
                break;
            case 12:
                // Times run from 0 to 3, past the end of the shorter controllers but within the
                // one of length 4.
                a.SetTime(3.0f * f);
                break;
            case 13:
                a.ReleaseByScripts();
                break;
            default:
                C::UpdateAll(0.3f, 0.3f);
                break;
            }
            // Now and then a controller is let go of and a new one takes its place.
            if (random() % kReplaceOneIn == 0) {
                // The slot may be the one a or b came from, so neither reference is used after
                // this. The old controller may outlive its slot with its callbacks still attached.
                Ptr<C>& replaced = controllers[random() % kControllers];
                replaced = Make(1.0f);
                meddler.Watch(*replaced);
            }
            const std::string broken = BrokenInvariant(controllers);
            ASSERT_TRUE(broken.empty()) << "run " << run << ": " << broken << " after " << steps;
        }
        // Walks all live controllers, not just the vector, because replaced ones may still point
        // at this run's Meddler. This comes first so that the detaching and flushing below cannot
        // call it.
        for (C* c = C::GetFirst(); c; c = C::GetNext(c))
            ForgetCallbacks(*c);
        // A child counts on its parent, and a started parent held only by children survives a
        // flush, so these links must go first.
        for (const Ptr<C>& c : controllers)
            while (C* const parent = c->GetParent())
                c->DetachFromParent(parent);
        controllers.clear();
        // Deletes only what nobody holds, hence after the vector is cleared; otherwise this run's
        // controllers would linger into the next.
        C::FlushPending();
    }
}
