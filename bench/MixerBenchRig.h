// What the mixer benchmarks share: controllers already playing at given priorities and contributions, and
// the heap requests one frame of mixing makes.
#pragma once
#include <cstdint>
#include <vector>

#include "anim/PlaybackController.h"
#include "tests/support/HeapRequests.h"

namespace mixer_bench {

// One playing controller a priority (and contribution), past the frame Play skips.
inline std::vector<Ptr<PlaybackController>> PlayingControllers(const int32_t* priorities,
                                                               const float* contributions, int count) {
    std::vector<Ptr<PlaybackController>> controllers;
    for (int i = 0; i < count; ++i) {
        Ptr<PlaybackController> controller(new PlaybackController());
        controller->SetLength(10.0f);
        controller->SetPriority(priorities[i]);
        controller->SetContribution(contributions[i]);
        controller->Play();
        controllers.push_back(controller);
    }
    PlaybackController::UpdateAll(0.01f, 0.01f);
    return controllers;
}

// One frame sorts and takes the scratch buffer; the next one is counted: every heap request it makes is
// refused and counted.
template <class F> uint64_t HeapRequestsOfFrame(const F& frame) {
    frame();
    return cvtest::HeapRequestsOf(frame);
}

} // namespace mixer_bench
