// An item's memory between executions, kept in its state set: the current exchange, visibility, the
// used marks of a shuffle round, and the stepping of every playback mode with its random picks.
#include <algorithm>

#include "dialog/DialogDefaults.h"
#include "dialog/DialogExchange.h"
#include "dialog/DialogItem.h"
#include "dialog/DialogItemInstance.h"
#include "dialog/DialogResource.h"
#include "foundation/Console.h"
#include "foundation/EngineRandom.h"
#include "foundation/Symbol.h"
#include "game/logic/Rule.h"
#include "object/PropertySet.h"

namespace {

using Mode = DialogItem::EnumPlaybackMode;

// Callers pick among one candidate or more.
int32_t Pick(const DCArray<int32_t>& candidates) {
    return candidates[EngineRandomPick(candidates.GetSize())];
}

Symbol UsedKey(int32_t index) {
    return Symbol(String(kItemKeyShufflePlayedPrefix) + String(index));
}

bool IsShuffleMode(int32_t mode) {
    return mode == Mode::eShuffleRepeatAll || mode == Mode::eShuffleRepeatFinal ||
           mode == Mode::eShuffleDieOff;
}

} // namespace

int32_t DialogItemInstance::GetCurrentExchangeIndex() {
    if (!mpElem || mpElem->mExchanges.GetSize() == 0)
        return -1;
    int32_t index = 0;
    if (PropertySet* const state = GetRuntimeProps())
        state->GetKeyValue(Symbol(kItemKeyCurrentExchange), index, true);
    return index;
}

void DialogItemInstance::SetCurrentExchangeIndex(int32_t index) {
    if (PropertySet* const state = GetRuntimeProps())
        state->SetKeyValue(Symbol(kItemKeyCurrentExchange), index, true);
}

bool DialogItemInstance::IsVisible() {
    bool visible = true;
    if (PropertySet* const state = GetRuntimeProps())
        state->GetKeyValue(Symbol(kItemKeyVisible), visible, true);
    return visible;
}

void DialogItemInstance::SetVisible(bool visible) {
    if (PropertySet* const state = GetRuntimeProps())
        state->SetKeyValue(Symbol(kItemKeyVisible), visible, true);
}

bool DialogItemInstance::IsExchangeUsed(int32_t index) {
    bool used = false;
    if (PropertySet* const state = GetRuntimeProps())
        state->GetKeyValue(UsedKey(index), used, true);
    return used;
}

void DialogItemInstance::SetExchangeUsed(int32_t index) {
    if (PropertySet* const state = GetRuntimeProps())
        state->SetKeyValue(UsedKey(index), true, true);
}

void DialogItemInstance::CollectUnusedExchanges(int32_t first, int32_t last, DCArray<int32_t>& out) {
    out.Clear();
    for (int32_t i = first; i <= last; ++i)
        if (!IsExchangeUsed(i))
            out.PushBack(i);
}

bool DialogItemInstance::IsExchangeValid(int32_t index) {
    const Ptr<DialogExchange> exchange = mpElem ? mpElem->GetExchange(index) : nullptr;
    return exchange && exchange->IsAvailable();
}

int32_t DialogItemInstance::GetNumValidExchanges() {
    int32_t count = 0;
    for (int32_t i = 0, n = mpElem ? mpElem->mExchanges.GetSize() : 0; i < n; ++i)
        count += IsExchangeValid(i) ? 1 : 0;
    return count;
}

void DialogItemInstance::StartShuffleRound(int32_t avoid) {
    if (!mpElem)
        return;
    const int32_t mode = mpElem->mPlaybackMode.mVal;
    const int32_t n = mpElem->mExchanges.GetSize();
    if (!IsShuffleMode(mode) || n == 0)
        return;
    const int32_t count = GetNumValidExchanges();
    if (count <= 0)
        return;
    PropertySet* const state = GetRuntimeProps();
    if (!state)
        return;
    for (int32_t i = 0; i < n; ++i)
        state->SetKeyValue(UsedKey(i), false, true);
    DCArray<int32_t> candidates;
    int32_t pick = n - 1;
    if (mode == Mode::eShuffleRepeatFinal) {
        // The final exchange waits for the end of the round.
        for (int32_t i = 0; i < n - 1; ++i)
            if (IsExchangeValid(i))
                candidates.PushBack(i);
        if (candidates.GetSize() > 0)
            pick = Pick(candidates);
    } else {
        // With one valid exchange every index is a candidate, valid or not.
        for (int32_t i = 0; i < n; ++i)
            if (count == 1 || (i != avoid && IsExchangeValid(i)))
                candidates.PushBack(i);
        pick = Pick(candidates);
    }
    SetCurrentExchangeIndex(pick);
    SetExchangeUsed(pick);
}

bool DialogItemInstance::EnsureCurrentExchangeValid() {
    const int32_t n = mpElem ? mpElem->mExchanges.GetSize() : 0;
    const int32_t i = GetCurrentExchangeIndex();
    if (n <= 0 || i >= n)
        return false;
    return IsExchangeValid(i) || AdvanceExchange();
}

bool DialogItemInstance::AdvanceExchange() {
    const int32_t n = mpElem ? mpElem->mExchanges.GetSize() : 0;
    if (n <= 0)
        return false;
    const int32_t i = GetCurrentExchangeIndex();
    const int32_t mode = mpElem->mPlaybackMode.mVal;
    // A sequential step that meets an exchange the resource lacks stops there.
    const auto missing = [this](int32_t index) {
        if (mpElem->GetExchange(index))
            return false;
        ConsoleLine(eConsoleError, DialogResource::kChannel)
            << "Item " << mpElem->mName << " lists no exchange the resource holds at index " << index;
        return true;
    };
    // The shuffle loops end by themselves (every turn uses an index up, and a new round starts on a valid
    // exchange); the bound only guards against a rule whose answer changes between two questions.
    const int32_t maxTurns = 2 * n + 2;
    DCArray<int32_t> unused;
    switch (mode) {
    // The stored index is outside data (a save may carry any value): the steps after it are counted
    // wide, so the largest index steps on like any other past the end instead of overflowing.
    case Mode::eSequentialLooping:
        for (int32_t step = 1; step <= n; ++step) {
            const int32_t j = int32_t(((int64_t(i) + step) % n + n) % n);
            if (missing(j))
                return false;
            if (IsExchangeValid(j)) {
                SetCurrentExchangeIndex(j);
                return true;
            }
        }
        return false;
    case Mode::eSequentialRepeatFinal:
    case Mode::eSequentialDieOff:
        for (int32_t j = int32_t(std::clamp<int64_t>(int64_t(i) + 1, 0, n)); j < n; ++j) {
            SetCurrentExchangeIndex(j);
            if (missing(j))
                return false;
            if (IsExchangeValid(j))
                return true;
        }
        if (mode == Mode::eSequentialDieOff)
            SetVisible(false);
        return false;
    case Mode::eShuffleRepeatAll:
        if (GetNumValidExchanges() <= 0)
            return false;
        for (int32_t turn = 0; turn < maxTurns; ++turn) {
            CollectUnusedExchanges(0, n - 1, unused);
            if (unused.GetSize() > 0) {
                const int32_t pick = Pick(unused);
                SetCurrentExchangeIndex(pick);
                SetExchangeUsed(pick);
            } else {
                StartShuffleRound(i);
            }
            if (IsExchangeValid(GetCurrentExchangeIndex()))
                return true;
        }
        return false;
    case Mode::eShuffleRepeatFinal: {
        const int32_t last = n - 1;
        if (i != last && n != 1) {
            if (GetNumValidExchanges() <= 0)
                return false;
            for (int32_t turn = 0; turn < maxTurns; ++turn) {
                CollectUnusedExchanges(0, n - 2, unused);
                if (unused.GetSize() == 0)
                    break;
                const int32_t pick = Pick(unused);
                SetCurrentExchangeIndex(pick);
                SetExchangeUsed(pick);
                if (IsExchangeValid(pick))
                    return true;
            }
        }
        SetCurrentExchangeIndex(last);
        SetExchangeUsed(last);
        return IsExchangeValid(last);
    }
    case Mode::eShuffleDieOff:
        for (int32_t turn = 0; turn < maxTurns; ++turn) {
            CollectUnusedExchanges(0, n - 1, unused);
            if (unused.GetSize() == 0) {
                SetVisible(false);
                return false;
            }
            const int32_t pick = Pick(unused);
            SetCurrentExchangeIndex(pick);
            SetExchangeUsed(pick);
            if (IsExchangeValid(pick))
                return true;
        }
        return false;
    default:
        // first_then_shuffle_repeat_remaining and unknown values: the item keeps its current exchange.
        return false;
    }
}

bool DialogItemInstance::IsAvailable() {
    if (!mpElem)
        return false;
    const bool visible = IsVisible();
    // Asked even of an invisible item: the question may step the current exchange on.
    const bool valid = mpElem->mExchanges.GetSize() == 0 || EnsureCurrentExchangeValid();
    bool available = visible && valid && mpElem->TestDependentVisBranch();
    if (mpElem->HasRule())
        available = available && mpElem->mpRule->TestConditions();
    return available;
}
