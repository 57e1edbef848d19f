// Position as a row vector times the world-view-projection matrix whose rows are c0..c3 (the engine's
// matrices keep the translation in the fourth row), as the mesh pass places it; depth passed on in the
// first texture coordinates.
vs_2_0
dcl_position v0
mul r0, v0.x, c0
mad r0, v0.y, c1, r0
mad r0, v0.z, c2, r0
mad r0, v0.w, c3, r0
mov oPos, r0
mov oT0, r0.z
