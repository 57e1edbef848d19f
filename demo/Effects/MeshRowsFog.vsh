// As MeshRows.vsh, with the fog's share in the second texture coordinates: the view-space depth (the
// position dotted with the world-view matrix's third column, c5, negated) past the fog's start (c6.x)
// times its inverse range (c6.y), held within 0..1.
vs_2_0
def c4, 0, 0, 0, 1
dcl_position v0
dcl_texcoord v1
mul r0, c0, v0.x
mad r0, c1, v0.y, r0
mad r0, c2, v0.z, r0
add oPos, r0, c3
mov oT0.xy, v1
dp3 r1.x, v0, c5
add r1.x, r1.x, c5.w
add r1.x, -r1.x, -c6.x
mul r1.x, r1.x, c6.y
max r1.x, r1.x, c4.y
min oT1.x, r1.x, c4.w
