// The cursor list, positions and rollover.
#include "app/input/Cursor.h"

#include "app/seams/SubsystemSeams.h"
#include "app/window/GameWindow.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Vector.h"
#include "object/PropertySet.h"
#include "script/ScriptManager.h"
#include "script/ScriptObjectFwd.h"

#include <memory>
#include <vector>

namespace {
struct CursorList {
    std::vector<std::unique_ptr<Cursor>> mCursors;
    bool mbMultipleEnabled = false;
};

CursorList& Cursors() {
    static CursorList list;
    return list;
}
} // namespace

Cursor::~Cursor() = default;

int Cursor::GetCount() {
    return int(Cursors().mCursors.size());
}

Cursor* Cursor::Get(int index) {
    const auto& cursors = Cursors().mCursors;
    return index >= 0 && index < int(cursors.size()) ? cursors[size_t(index)].get() : nullptr;
}

Cursor* Cursor::Create() {
    auto& cursors = Cursors().mCursors;
    // The size before the push becomes the cursor's index: the first gets 0, the next 1, so Get
    // finds a cursor at its own index. The vector holds pointers, so a Cursor* stays valid while
    // the list grows, until DestroyAll.
    cursors.push_back(std::unique_ptr<Cursor>(new Cursor(int(cursors.size()))));
    return cursors.back().get();
}

void Cursor::CreateDefault() {
    if (Cursors().mCursors.empty())
        Create();
}

void Cursor::DestroyAll() {
    Cursors().mCursors.clear();
}

void Cursor::ReleaseAllResources() {
    for (const auto& cursor : Cursors().mCursors) {
        cursor->mhBaseProperties.Clear();
        cursor->mhCurrentProperties.Clear();
        cursor->mhTexture.Clear();
    }
}

// Forgets the agents without a RollOff: no script function runs and the look on screen stays. A
// RollOff that follows finds neither a live agent nor a gone one, so it changes nothing.
void Cursor::ResetAllRollovers() {
    for (const auto& cursor : Cursors().mCursors)
        cursor->mRolloverAgent.Clear();
}

void Cursor::ClearAllRolloverCallbacks() {
    for (const auto& cursor : Cursors().mCursors) {
        cursor->mRolledOnFunction.clear();
        cursor->mRolledOffFunction.clear();
    }
}

void Cursor::SetMultipleEnabled(bool enabled) {
    Cursors().mbMultipleEnabled = enabled;
}

bool Cursor::IsMultipleEnabled() {
    return Cursors().mbMultipleEnabled;
}

// Without a cursor at that index, x and y are still overwritten, with a default point; the result
// tells that case from a real position.
bool Cursor::GetViewportPosByIndex(int index, int32_t& x, int32_t& y) {
    const Cursor* const cursor = Get(index);
    const IntPoint p = cursor ? cursor->GetViewportPos() : IntPoint{};
    x = p.x;
    y = p.y;
    return cursor != nullptr;
}

bool Cursor::GetNormalizedPosByIndex(int index, float& x, float& y) {
    const Cursor* const cursor = Get(index);
    const Vector2 p = cursor ? cursor->GetNormalizedPos() : Vector2();
    x = p.x;
    y = p.y;
    return cursor != nullptr;
}

void Cursor::SetViewportPosByIndex(int index, const IntPoint& point) {
    if (Cursor* const cursor = Get(index))
        cursor->SetViewportPos(point);
}

Agent* Cursor::GetAgentUnder(int index, int32_t pick) {
    const Cursor* const cursor = Get(index);
    if (!cursor)
        return nullptr;
    const IntPoint p = cursor->GetViewportPos();
    return GetAgentAtScreenPos(p.x, p.y, pick);
}

void Cursor::UpdateFromWindow() {
    GameWindow* const window = GameWindow::Get();
    if (!window)
        return;
    // The count is read again after each slot: a slot may come or go meanwhile.
    for (int i = 0; i < window->GetCursorCount(); ++i) {
        // The loop counts window slots, while the cursor is found by the id in the slot: if slot 0
        // holds id 2, cursor 2 takes the position of slot 0.
        Cursor* const cursor = Get(window->GetCursorId(i));
        if (!cursor || !cursor->mbEnabled)
            continue;
        const IntPoint p = window->GetCursorPosition(i);
        const IntPoint offset = GetRenderViewportOffset();
        // mX and mY include the viewport offset: a window x of 100 with an offset of 40 is stored
        // as 140, and GetViewportPos gives 100 again while the offset stays 40.
        cursor->mX = p.x + offset.x;
        cursor->mY = p.y + offset.y;
    }
}

void Cursor::SetViewportPos(const IntPoint& point) {
    // An unchanged position returns here, so the window is not asked to move its pointer.
    if (point == GetViewportPos())
        return;
    const IntPoint offset = GetRenderViewportOffset();
    mX = point.x + offset.x;
    mY = point.y + offset.y;
    if (GameWindow* const window = GameWindow::Get())
        window->SetCursorPosition(mIndex, point.x, point.y);
}

IntPoint Cursor::GetViewportPos() const {
    const IntPoint offset = GetRenderViewportOffset();
    return IntPoint{mX - offset.x, mY - offset.y};
}

Vector2 Cursor::GetNormalizedPos() const {
    return NormalizedFromPixel(GetViewportPos());
}

void Cursor::RollOn(Agent* agent) {
    Handle<PropertySet> rolloverProperties;
    // An agent without rollover cursor properties leaves here, before the remembered agent is
    // replaced, so an earlier one stays until RollOff or a reset.
    if (!agent || !gSceneSeams.GetAgentRolloverCursorProperties(agent, rolloverProperties))
        return;
    mRolloverAgent.Set(agent);
    // A rolled-on function takes the place of the look change: the agent's properties are not
    // applied here, even when they are loaded.
    if (!mRolledOnFunction.empty()) {
        ScriptManager::CallGlobalWithObjects(mRolledOnFunction, gSceneSeams.GetAgentScriptObject(agent));
        return;
    }
    if (ApplyIfLoaded(rolloverProperties))
        return;
    // The cursor's own look, applied: the look on screen may still be another's, which would stay while
    // the current properties say otherwise.
    ApplyOwnLook();
}

void Cursor::RollOff() {
    Agent* const agent = mRolloverAgent.Get();
    if (!agent) {
        // An agent deleted under the cursor would leave its look on screen until another agent passed
        // under it; nothing can be run on the deleted one, so the cursor's own look comes back.
        if (mRolloverAgent.IsGone())
            ApplyOwnLook();
        mRolloverAgent.Clear();
        return;
    }
    // The remembered agent is cleared after this step, so it is still set while the rolled-off
    // function is called.
    if (!mRolledOffFunction.empty())
        ScriptManager::CallGlobalWithObjects(mRolledOffFunction, gSceneSeams.GetAgentScriptObject(agent));
    else
        ApplyOwnLook();
    mRolloverAgent.Clear();
}

// Points the current properties at the base set's object info before applying, so both handles
// refer to the same set and the agent's look is dropped.
void Cursor::ApplyOwnLook() {
    mhCurrentProperties.SetObjectInfo(mhBaseProperties.GetHandleObjectInfo());
    ApplyProperties();
}
