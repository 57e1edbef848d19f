// Skinning by the vertex's one bone (three palette rows per bone from c8 on, each dotted with the
// position), then the position times the world-view-projection matrix whose rows are in c0..c3 (a row
// vector times the matrix, as the engine's matrices are made); texture coordinates through.
vs_2_0
def c4, 3, 0, 0, 1
dcl_position v0
dcl_blendindices v1
dcl_texcoord v3
mul r0.x, v1.x, c4.x
mova a0.x, r0.x
dp4 r1.x, v0, c[a0.x + 8]
dp4 r1.y, v0, c[a0.x + 9]
dp4 r1.z, v0, c[a0.x + 10]
mul r0, c0, r1.x
mad r0, c1, r1.y, r0
mad r0, c2, r1.z, r0
add oPos, r0, c3
mov oT0.xy, v3
