// Position into light space; depth passed on in the first texture coordinates.
vs_2_0
dcl_position v0
m4x4 r0, v0, c0
mov oPos, r0
mov oT0, r0.z
