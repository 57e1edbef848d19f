// Position as a row vector times the world-view-projection matrix whose rows are c0..c3 (the engine's
// matrices keep the translation in the fourth row); texture coordinates through.
vs_2_0
dcl_position v0
dcl_texcoord v1
mul r0, v0.x, c0
mad r0, v0.y, c1, r0
mad r0, v0.z, c2, r0
mad oPos, v0.w, c3, r0
mov oT0.xy, v1
