// A full-screen quad: position and texture coordinates through.
vs_2_0
dcl_position v0
dcl_texcoord v1
mov oPos, v0
mov oT0.xy, v1
