// Cursor drawing: rollover hand-over, texture fallback to the first cursor's, the position clamped to the
// screen, and one billboard per cursor.
#include "render/objects/CursorDraw.h"

#include <algorithm>

#include "app/input/AgentRef.h"
#include "app/input/Cursor.h"
#include "app/window/RenderSurfaceMetrics.h"
#include "foundation/Console.h"
#include "foundation/Rect.h"
#include "foundation/Vector.h"
#include "object/Handle.h"
#include "render/C3Texture.h"
#include "render/frame/FrameSeams.h"
#include "render/objects/DebugDraw.h"
#include "scene/SceneDrawLists.h"

namespace {

// Cursors never pass through the scene: no depth test or writes, blended over what is drawn.
C3RenderStateBlock CursorRenderStates() {
    C3RenderStateBlock states = C3RenderStateBlock::GetDefault();
    C3RenderStateBlock::SetPreset(states, eRSPreset_AlphaBlend);
    C3RenderStateBlock::SetField(states, eRS_CullMode, eCull_None);
    C3RenderStateBlock::SetField(states, eRS_DepthTest, 0);
    C3RenderStateBlock::SetField(states, eRS_DepthWrite, 0);
    C3RenderStateBlock::SetField(states, eRS_DepthCompare, eCompare_LessEqual);
    return states;
}

// The cursor leaves the agent it was over when another one (or none) is under it, and enters the new one.
void FollowAgentUnder(Cursor& cursor) {
    Agent* const under = Cursor::GetAgentUnder(cursor.GetIndex(), Cursor::kAgentPickFlag);
    if (under) {
        if (under != cursor.GetRolloverAgent()) {
            // The rolled-off function may delete the agent now under the cursor: it is not entered then.
            const AgentRef held(under);
            cursor.RollOff();
            if (Agent* const still = held.Get())
                cursor.RollOn(still);
        }
    } else {
        cursor.RollOff();
    }
}

C3Texture* TextureOf(const Cursor* cursor) {
    if (!cursor)
        return nullptr;
    const Handle<C3Texture> texture = cursor->GetTexture();
    return texture.GetObject();
}

// The count of cursor items last reported; -1 before the first report.
int32_t gReportedCursorItems = -1;

} // namespace

int32_t DrawCursors(SceneDrawLists& lists) {
    DebugDrawScreenObject object;
    object.mName = kCursorDrawName;
    GetRenderDeviceSize(object.mScreenWidth, object.mScreenHeight);
    object.mRenderStates = CursorRenderStates();
    if (object.mScreenWidth <= 0 || object.mScreenHeight <= 0)
        return 0;
    const float width = float(object.mScreenWidth);
    const float height = float(object.mScreenHeight);
    int32_t drawn = 0;
    for (int index = 0; index < Cursor::GetCount(); ++index) {
        Cursor* const cursor = Cursor::Get(index);
        if (!cursor || !cursor->IsVisible())
            continue;
        FollowAgentUnder(*cursor);
        C3Texture* texture = TextureOf(cursor);
        if (!texture)
            texture = TextureOf(Cursor::GetFirst());
        if (!texture)
            continue;
        const IntPoint point = cursor->GetViewportPos();
        const float x = std::min(std::max(float(point.x), 0.0f), width);
        const float y = std::min(std::max(float(point.y), 0.0f), height);
        const float size = cursor->GetSize();
        float offsetX = 0.0f, offsetY = 0.0f;
        cursor->GetOffset(offsetX, offsetY);
        object.mpTexture = texture;
        object.mColor = cursor->GetColor();
        if (DrawBillboad(lists, object, Vector2((x + offsetX) / width, (y - offsetY) / height),
                         Vector2(size, size)))
            ++drawn;
    }
    return drawn;
}

void DrawCursorsIntoOverlay(void* overlayContext) {
    const auto* const overlay = static_cast<const FrameOverlayContext*>(overlayContext);
    if (!overlay || !overlay->mpGameAreaLists)
        return;
    const int32_t drawn = DrawCursors(*static_cast<SceneDrawLists*>(overlay->mpGameAreaLists));
    if (drawn != gReportedCursorItems) {
        gReportedCursorItems = drawn;
        ConsoleLine(eConsoleInfo, "Render") << "cursors draw " << drawn << " billboard item(s)";
    }
}
