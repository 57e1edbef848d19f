// As MeshSkinnedRows.vsh, with the fog's share of the skinned position in the second texture
// coordinates: its view-space depth (dotted with the world-view matrix's third column, c5, negated) past
// the fog's start (c6.x) times its inverse range (c6.y), held within 0..1.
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
dp3 r2.x, r1, c5
add r2.x, r2.x, c5.w
add r2.x, -r2.x, -c6.x
mul r2.x, r2.x, c6.y
max r2.x, r2.x, c4.y
min oT1.x, r2.x, c4.w
