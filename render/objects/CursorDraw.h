// The mouse cursors drawn once per frame into the overlay draw lists of the play mode: each visible
// cursor first follows the agent under it (its rollover handling), then is drawn as a textured quad of
// its size and colour at its position (kept on the screen) plus its offset. Main thread only.
#pragma once
#include <cstdint>

class SceneDrawLists;

// The label of the cursors' screen object.
inline constexpr const char* kCursorDrawName = "DrawCursors";

// Queues one quad per visible cursor whose texture (or, failing that, the first cursor's) loads, and
// answers how many were queued.
int32_t DrawCursors(SceneDrawLists& lists);

// The renderer's cursor seam: the frame driver's overlay context, whose game-area lists receive the
// cursors. Reports on the console when the number of cursor items drawn changes.
void DrawCursorsIntoOverlay(void* overlayContext);
