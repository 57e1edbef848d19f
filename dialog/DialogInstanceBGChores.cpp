// A run's background chores: one controller per chore name, playing at the priority of its latest push
// until every push has been popped.
#include <utility>
#include <vector>

#include "anim/PlaybackController.h"
#include "chore/Chore.h"
#include "dialog/DialogIdLists.h"
#include "dialog/DialogInstance.h"
#include "dialog/DialogManager.h"

namespace {

// How long a background chore with the fade flag fades in and out.
constexpr float kBGChoreFadeSeconds = 0.25f;

} // namespace

bool DialogInstance::HasBGChore(const String& choreName) const {
    return mBGChores.find(choreName) != mBGChores.end();
}

void DialogInstance::PushBGChore(const String& choreName, int32_t priority) {
    auto it = mBGChores.find(choreName);
    if (it != mBGChores.end()) {
        if (it->second.mChorePBC)
            it->second.mChorePBC->SetPriority(priority);
        it->second.mPriorityStack.PushBack(priority);
        return;
    }
    BGChoreState& state = mBGChores[choreName];
    const Handle<Chore> handle(choreName);
    Chore* const chore = handle.GetObject();
    const Ptr<PlaybackController> controller(chore ? new PlaybackController() : nullptr);
    if (controller) {
        const bool fades = (chore->mFlags & Chore::eFade) != 0;
        DialogManager& manager = DialogManager::Get();
        // The lines the chore plays carry the run's id.
        const int32_t creating = manager.GetCreatingInstanceID();
        manager.SetCreatingInstanceID(mInstanceID);
        state.mChorePBC = controller;
        chore->CreateInstance(priority, nullptr, controller.get());
        if (chore->mFlags & Chore::eLoop)
            controller->SetFlags(PlaybackController::eCtrl_Looping);
        else
            controller->ClearFlags(PlaybackController::eCtrl_Looping);
        manager.SetCreatingInstanceID(creating);
        // A chore that a callback of its own start ended (a script hearing of its first line) stays ended:
        // played again, its controller would run the chore's length with nothing on it.
        if (!controller->HasFlags(PlaybackController::eCtrl_Finished)) {
            if (fades)
                controller->FadeIn(kBGChoreFadeSeconds, PlaybackController::eFadeCurve_Linear);
            else
                controller->Play();
        }
    }
    state.mPriorityStack.PushBack(priority);
}

void DialogInstance::PopBGChore(const String& choreName) {
    const auto it = mBGChores.find(choreName);
    if (it == mBGChores.end())
        return;
    BGChoreState& state = it->second;
    DArray<int>& stack = state.mPriorityStack;
    int popped = 0;
    dialog_ids::PopBack(stack, popped);
    if (stack.GetSize() > 0) {
        if (state.mChorePBC)
            state.mChorePBC->SetPriority(stack[stack.GetSize() - 1]);
        return;
    }
    const Ptr<PlaybackController> controller = state.mChorePBC;
    mBGChores.erase(it);
    if (!controller)
        return;
    const Handle<Chore> handle(choreName);
    const Chore* const chore = handle.GetObject();
    if (chore && (chore->mFlags & Chore::eFade))
        controller->FadeOut(kBGChoreFadeSeconds, PlaybackController::eFadeCurve_Linear);
    else
        controller->Kill();
}

void DialogInstance::PopAllBGChores() {
    // The names first: popping erases entries.
    std::vector<String> names;
    for (const auto& [name, state] : mBGChores)
        names.push_back(name);
    for (const String& name : names)
        PopBGChore(name);
}

void DialogInstance::EndAllBGChores() {
    // The counts first: a pop's end callbacks may run scripts, and a push they make is not undone here.
    std::vector<std::pair<String, int>> held;
    for (const auto& [name, state] : mBGChores)
        held.emplace_back(name, state.mPriorityStack.GetSize());
    for (const auto& [name, pushes] : held)
        for (int i = 0; i < pushes; ++i)
            PopBGChore(name);
}
