// Position by the world-view-projection matrix the engine's view block sets: its rows in c0..c3, the
// position a row vector (x row 0 + y row 1 + z row 2 + w row 3).
vs_2_0
dcl_position v0
mul r0, v0.x, c0
mad r0, v0.y, c1, r0
mad r0, v0.z, c2, r0
mad oPos, v0.w, c3, r0
