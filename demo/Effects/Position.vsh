// Screen-space position straight through.
vs_2_0
dcl_position v0
mov oPos, v0
