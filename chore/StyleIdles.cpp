// The acting service: the four slot tables of style-idle statuses, starting and ending their playback,
// the agent keys of the playing group, the monitor that retires finished statuses, dialog stops, and the
// reset and shutdown of the acting monitors.
#include "chore/StyleIdles.h"

#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "anim/Animation.h"
#include "anim/AnimationManager.h"
#include "anim/PlaybackController.h"
#include "app/GameEngine.h"
#include "chore/ActingMonitors.h"
#include "chore/Chore.h"
#include "foundation/Map.h"
#include "foundation/Symbol.h"
#include "object/PropertySet.h"
#include "scene/Agent.h"

namespace {

using Status = ActingPaletteClass::PaletteClassStatus;
using StatusList = std::vector<Ptr<Status>>;
// Keyed by the agent name's Symbol: agent names match ignoring case, as agents are found.
using SlotTable = std::map<Symbol, StatusList>;

constexpr int32_t kFirstSlot = 1;
constexpr int32_t kLastTableSlot = 4;
// Requests for this slot are taken and play nothing: no table is kept for it.
constexpr int32_t kUntabledSlot = 5;
constexpr int32_t kBasePriority = -500;
constexpr float kFadeInSeconds = 0.5f;
constexpr float kDefaultFadeOutSeconds = 0.5f;
constexpr const char* kDefaultRowNames[] = {"default", "Default", "DEFAULT"};

std::array<SlotTable, kLastTableSlot>& Tables() {
    static std::array<SlotTable, kLastTableSlot> sTables;
    return sTables;
}
SlotTable* TableOf(int32_t slot) {
    return slot >= kFirstSlot && slot <= kLastTableSlot ? &Tables()[size_t(slot - kFirstSlot)] : nullptr;
}
// The agents whose keys the service wrote: only those get them taken away again.
std::set<Symbol>& AgentsWithKeys() {
    static std::set<Symbol> sAgents;
    return sAgents;
}
ActingPaletteClass::PaletteClassMonitor*& MonitorSlot() {
    static ActingPaletteClass::PaletteClassMonitor* sMonitor = nullptr;
    return sMonitor;
}

float FadeOutSeconds() {
    PropertySet* const prefs = GameEngine::GetPreferences();
    float seconds = 0.0f;
    if (prefs && prefs->GetKeyValue(Symbol(kStyleIdleTransitionOutTimeOverrideKey), seconds) &&
        std::isfinite(seconds) && seconds >= 0.0f)
        return seconds;
    return kDefaultFadeOutSeconds;
}

// Plays the resource on the agent on a new controller, as the service plays every status; null when the
// agent or the resource cannot be had.
Ptr<PlaybackController> PlayOnAgent(Agent* agent, const AnimOrChore& resource, int32_t priority) {
    if (!agent)
        return nullptr;
    Animation* const animation = resource.mhAnim.GetObject();
    Chore* const chore = animation ? nullptr : resource.mhChore.GetObject();
    AnimationManager* const manager = animation ? AnimationManager::Get(*agent, true) : nullptr;
    if (!manager && !chore)
        return nullptr;
    const Ptr<PlaybackController> controller(new PlaybackController());
    if (!controller)
        return nullptr;
    if (manager) {
        manager->mpAgent = agent;
        controller->SetLength(animation->mLength);
        controller->SetPriority(priority);
        manager->ApplyAnimation(controller.get(), animation);
        controller->SetName(animation->mName);
    } else {
        Map<String, String> names;
        for (const char* row : kDefaultRowNames)
            names[String(row)] = agent->GetName();
        chore->CreateInstance(priority, &names, controller.get());
        // A chore that a callback of its own start ended (a script hearing of the camera its camera row
        // shows) stays ended, as one finished by anyone else: the monitor lets its status go.
        if (controller->HasFlags(PlaybackController::eCtrl_Finished))
            return controller;
    }
    controller->SetFlags(PlaybackController::eCtrl_Looping);
    controller->FadeIn(kFadeInSeconds, PlaybackController::eFadeCurve_Linear);
    return controller;
}

void RunCallback(Status::Callback& callback, Status& status) {
    // Cleared before the call: each runs at most once, also when the call reaches the service again.
    const Status::Callback call = callback;
    callback = nullptr;
    if (call)
        call(status.GetController(), &status);
}

} // namespace

// The service's own access to the statuses it keeps.
struct ActingService {
    static void EnsureMonitor() {
        if (!MonitorSlot())
            MonitorSlot() = new ActingPaletteClass::PaletteClassMonitor();
    }

    // A new status of the request; a palette class's status plays its group's idle.
    static Ptr<Status> MakeStatus(int32_t slot, const String& agentName, bool refresh, int32_t dialogID,
                                  const AnimOrChore& resource, const Handle<StyleGuide>& guide = {},
                                  ActingPaletteClass* paletteClass = nullptr,
                                  ActingPaletteGroup* group = nullptr) {
        Ptr<Status> status(new Status());
        status->mAgentName = agentName;
        status->mSlot = slot;
        status->mbRefresh = refresh;
        status->mDialogID = dialogID;
        status->mResource = group ? group->mIdle : resource;
        status->mhStyleGuide = guide;
        status->mpPaletteClass = paletteClass;
        status->mpPaletteGroup = group;
        return status;
    }

    // The status joins the agent's list, after the one it ends, and plays.
    static void Start(SlotTable& table, const Ptr<Status>& status) {
        StatusList& list = table[Symbol(status->mAgentName)];
        const Ptr<Status> previous = list.empty() ? nullptr : list.back();
        list.push_back(status);
        EnsureMonitor();
        status->mpController = PlayOnAgent(Agent::FindAgent(Symbol(status->mAgentName)), status->mResource,
                                           kBasePriority + status->mSlot);
        RefreshAgent(status->mAgentName);
        if (previous)
            End(*previous);
    }

    // A playing status stops acting: its idle fades out, its stop callback runs. It stays listed.
    static void End(Status& status) {
        if (status.mState != Status::eState_Playing)
            return;
        status.mState = Status::eState_Ending;
        if (status.mpController && !IsFinished(status))
            status.mpController->FadeOut(FadeOutSeconds(), PlaybackController::eFadeCurve_Linear);
        RefreshAgent(status.mAgentName);
        RunCallback(status.mpStopCallback, status);
    }

    // The status leaves its table (ended first when it still played); its end callback runs.
    static void Remove(const Ptr<Status>& status) {
        End(*status);
        if (status->mState == Status::eState_Removed)
            return;
        status->mState = Status::eState_Removed;
        if (SlotTable* const table = TableOf(status->mSlot)) {
            const auto found = table->find(Symbol(status->mAgentName));
            if (found != table->end()) {
                StatusList& list = found->second;
                for (auto it = list.begin(); it != list.end(); ++it)
                    if (*it == status) {
                        list.erase(it);
                        break;
                    }
                if (list.empty())
                    table->erase(found);
            }
        }
        RefreshAgent(status->mAgentName);
        RunCallback(status->mpEndCallback, *status);
        // The fading controller plays out by itself; the frame step frees it.
        status->mpController = nullptr;
    }

    // The agent's keys follow the playing group of its highest slot (which plays over the lower ones);
    // with none, the keys the service wrote go again.
    static void RefreshAgent(const String& agentName) {
        const Symbol name(agentName);
        Agent* const agent = Agent::FindAgent(name);
        PropertySet* const props = agent ? agent->GetAgentProps().GetObject() : nullptr;
        if (!props)
            return;
        ActingPaletteGroup* group = nullptr;
        for (int32_t slot = kLastTableSlot; slot >= kFirstSlot && !group; --slot) {
            const SlotTable& table = *TableOf(slot);
            const auto found = table.find(name);
            if (found == table.end() || found->second.empty())
                continue;
            const Status& latest = *found->second.back();
            if (!latest.HasEnded())
                group = latest.mpPaletteGroup.get();
        }
        if (group) {
            props->SetKeyValue(Symbol(kActingKeyTalkingIdle), group->mIdle);
            props->SetKeyValue(Symbol(kActingKeyMumbleMouthAnimation), group->mMumbleMouthAnimation);
            AgentsWithKeys().insert(name);
        } else if (AgentsWithKeys().erase(name) > 0) {
            props->RemoveKey(Symbol(kActingKeyTalkingIdle));
            props->RemoveKey(Symbol(kActingKeyMumbleMouthAnimation));
        }
    }

    // Every status of every table, in slot and agent order.
    static std::vector<Ptr<Status>> Snapshot() {
        std::vector<Ptr<Status>> all;
        for (const SlotTable& table : Tables())
            for (const auto& [name, list] : table)
                all.insert(all.end(), list.begin(), list.end());
        return all;
    }

    // Reset and shutdown: every status goes without its callbacks (the agents it would act for are
    // going), its playback ends at once, and so does the monitor.
    static void DropAll() {
        // The tables are empty before any controller ends: what its end reaches finds no status.
        const std::vector<Ptr<Status>> dropped = Snapshot();
        for (SlotTable& table : Tables())
            table.clear();
        AgentsWithKeys().clear();
        delete MonitorSlot();
        MonitorSlot() = nullptr;
        for (const Ptr<Status>& status : dropped) {
            status->mState = Status::eState_Removed;
            status->mpStopCallback = nullptr;
            status->mpEndCallback = nullptr;
            if (const Ptr<PlaybackController> controller = status->mpController) {
                status->mpController = nullptr;
                controller->Kill();
            }
        }
    }

    // The status's controller has finished playing (its fade-out ended, or someone ended it).
    static bool IsFinished(const Status& status) {
        return status.mpController && status.mpController->HasFlags(PlaybackController::eCtrl_Finished);
    }
};

void ActingPaletteClass::PaletteClassMonitor::Update() {
    for (const Ptr<Status>& status : ActingService::Snapshot()) {
        if (status->GetState() == Status::eState_Removed)
            continue;
        // An ended status goes once its fade finished (at once without a controller); a playing one
        // when someone else finished its controller, and else (nothing could play) it waits for its
        // replacement.
        if (ActingService::IsFinished(*status) || (status->HasEnded() && !status->GetController()))
            ActingService::Remove(status);
    }
}

ActingPaletteClass::PaletteClassMonitor* ActingPaletteClass::PaletteClassMonitor::Get() {
    return MonitorSlot();
}

bool SetStyleIdlePaletteClass(int32_t slot, const String& agentName, const Handle<StyleGuide>& guide,
                              ActingPaletteClass* paletteClass, bool refresh, int32_t groupID,
                              int32_t dialogID) {
    if (slot == kUntabledSlot)
        return true;
    SlotTable* const table = TableOf(slot);
    if (!table)
        return false;
    const auto found = table->find(Symbol(agentName));
    const Ptr<Status> latest =
        found == table->end() || found->second.empty() ? nullptr : found->second.back();
    if (!paletteClass) {
        if (latest)
            ActingService::End(*latest);
        return true;
    }
    ActingPaletteGroup* group = nullptr;
    for (int32_t i = 0; i < paletteClass->mGroups.GetSize() && groupID != UID::Owner::kNoID && !group; ++i)
        if (paletteClass->mGroups[i]->miUniqueID == groupID)
            group = paletteClass->mGroups[i].get();
    if (!group)
        group = paletteClass->GetDefaultPaletteGroup();
    if (latest && !latest->HasEnded() && !refresh && latest->GetPaletteClass() == paletteClass &&
        latest->GetPaletteGroup() == group)
        return false;
    ActingService::Start(*table, ActingService::MakeStatus(slot, agentName, refresh, dialogID, AnimOrChore(),
                                                           guide, paletteClass, group));
    return true;
}

bool SetStyleIdleResource(int32_t slot, const String& agentName, const AnimOrChore& resource, bool refresh,
                          int32_t dialogID) {
    if (slot == kUntabledSlot)
        return true;
    SlotTable* const table = TableOf(slot);
    if (!table)
        return false;
    const auto found = table->find(Symbol(agentName));
    const Ptr<Status> latest =
        found == table->end() || found->second.empty() ? nullptr : found->second.back();
    if (resource.GetName().empty()) {
        if (latest)
            ActingService::End(*latest);
        return true;
    }
    if (latest && !latest->HasEnded() && !refresh && !latest->GetPaletteClass() &&
        latest->GetResource() == resource)
        return false;
    ActingService::Start(*table, ActingService::MakeStatus(slot, agentName, refresh, dialogID, resource));
    return true;
}

ActingPaletteClass::PaletteClassStatus* FindStyleIdleStatus(int32_t slot, const String& agentName) {
    const SlotTable* const table = TableOf(slot);
    if (!table)
        return nullptr;
    const auto found = table->find(Symbol(agentName));
    return found == table->end() || found->second.empty() ? nullptr : found->second.back().get();
}

void StopActingForDialog(int32_t dialogID) {
    if (dialogID == -1)
        return;
    for (const Ptr<Status>& status : ActingService::Snapshot())
        if (status->GetDialogID() == dialogID)
            ActingService::Remove(status);
}

int32_t CountStyleIdleStatuses(int32_t slot) {
    const SlotTable* const table = TableOf(slot);
    int32_t count = 0;
    if (table)
        for (const auto& [name, list] : *table)
            count += int32_t(list.size());
    return count;
}

namespace ActingMonitors {
void ResetAllMonitors() {
    ActingService::DropAll();
}
void ReleaseMonitors() {
    ActingService::DropAll();
}
} // namespace ActingMonitors
