// Position times the world-view-projection matrix whose rows the renderer puts in c0..c3 (a row vector
// times the matrix, as the engine's matrices are made); texture coordinates through.
vs_2_0
dcl_position v0
dcl_texcoord v1
mul r0, c0, v0.x
mad r0, c1, v0.y, r0
mad r0, c2, v0.z, r0
add oPos, r0, c3
mov oT0.xy, v1
