// What the controller tests share: a fixture that deletes every controller a test left unheld, and a
// recorder of the four callback lists.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "anim/PlaybackController.h"
#include "foundation/Callbacks.h"

namespace animtest {

// Notes every call of the callbacks it is registered with, labelled by list.
struct Recorder {
    std::vector<std::string> mEvents;

    void End(PlaybackController*) { mEvents.push_back("end"); }
    void Finish(PlaybackController*) { mEvents.push_back("finish"); }
    void State(PlaybackController*) { mEvents.push_back("state"); }
    void FadeEnd(PlaybackController*) { mEvents.push_back("fade end"); }

    // Registers on all four lists of the controller.
    void Watch(PlaybackController& controller) {
        controller.GetEndCallbacks().Add(NewCallback(this, &Recorder::End));
        controller.GetFinishCallbacks().Add(NewCallback(this, &Recorder::Finish));
        controller.GetStateCallbacks().Add(NewCallback(this, &Recorder::State));
        controller.GetFadeEndCallbacks().Add(NewCallback(this, &Recorder::FadeEnd));
    }
    // The position of the first such event; -1 for none.
    int IndexOf(const std::string& event) const {
        for (size_t i = 0; i < mEvents.size(); ++i)
            if (mEvents[i] == event)
                return int(i);
        return -1;
    }
    int Count(const std::string& event) const {
        int n = 0;
        for (const std::string& e : mEvents)
            n += e == event;
        return n;
    }
};

class ControllerTest : public ::testing::Test {
protected:
    // Trees hold themselves (a parent its first child, a child its parent) while the parent plays: they
    // are taken apart, without running any callback, so that every controller the test let go of is
    // deleted before the next test.
    ~ControllerTest() override {
        for (PlaybackController* c = PlaybackController::GetFirst(); c; c = PlaybackController::GetNext(c))
            while (PlaybackController* const parent = c->GetParent())
                c->DetachFromParent(parent);
        PlaybackController::FlushPending();
    }

    // A held controller of the length, with the option flags.
    static Ptr<PlaybackController> Make(float length, uint32_t flags = 0) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetLength(length);
        controller->SetFlags(flags);
        return controller;
    }
    // Plays and lets the frame that Play skips pass, so that the next frame advances.
    static void Start(PlaybackController& controller) {
        controller.Play();
        PlaybackController::UpdateAll(kSkippedFrame, kSkippedFrame);
    }

    static constexpr float kSkippedFrame = 0.01f;
};

} // namespace animtest
