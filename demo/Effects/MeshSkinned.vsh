// Skinning by the first bone: three rows per bone from c8 on; then the world-view-projection matrix.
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
mov r1.w, c4.w
m4x4 oPos, r1, c0
mov oT0.xy, v3
